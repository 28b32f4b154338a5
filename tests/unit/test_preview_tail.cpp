// Crop picking, paging in the 1:1 view and the crop overlay.
#include <gtest/gtest.h>

#include "mainwindow/PreviewTail.h"

namespace {
PairvexState Fitted()
{
    PairvexState s;
    s.PreviewWidth = 100;
    s.PreviewHeight = 80;
    return s;
}

struct Line {
    int x1, y1, x2, y2;
    OverlayPen pen;
    bool operator==(const OverlayLine& o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && pen == o.pen;
    }
};

void ExpectLines(const std::vector<OverlayLine>& got, std::initializer_list<Line> want)
{
    ASSERT_EQ(got.size(), want.size());
    size_t i = 0;
    for (const Line& l : want) {
        EXPECT_TRUE(l == got[i]) << "line " << i << ": " << got[i].x1 << "," << got[i].y1 << " - " << got[i].x2
                                 << "," << got[i].y2 << " pen " << got[i].pen;
        ++i;
    }
}
} // namespace

TEST(CropPicking, TwoPressesSetBothCornersInSourcePixels)
{
    PairvexState s = Fitted();
    s.CropPhase = CropAwaitFirst;
    s.MouseX = 10;
    s.MouseY = 7;
    s.MouseAction = 1;
    RunPreviewTail(s, 100, 80, 0.25);
    EXPECT_EQ(s.CropLeft, 40);
    EXPECT_EQ(s.CropTop, 28);
    EXPECT_EQ(s.CropPhase, CropAwaitSecond);
    EXPECT_EQ(s.MouseAction, 0);

    s.MouseX = 33;
    s.MouseY = 21;
    s.MouseAction = 1;
    const PreviewPlan plan = RunPreviewTail(s, 100, 80, 0.3);
    EXPECT_EQ(s.CropRight, 110); // trunc(33 / 0.3): 109.99... in double, 110 in extended precision
    EXPECT_EQ(s.CropBottom, 70);
    EXPECT_EQ(s.CropPhase, CropIdle);
    EXPECT_EQ(s.MouseAction, 0);
    // The finished rectangle: white edges with black dashes over them. The
    // corners are scaled back with the double nearest to 0.3, a hair below
    // it: 40 x 0.3 truncates to 11 and 110 x 0.3 to 32.
    ExpectLines(plan.lines, {{11, 8, 11, 20, PenSolidWhite},
                             {11, 8, 32, 8, PenSolidWhite},
                             {11, 8, 11, 20, PenBlackDashed},
                             {11, 8, 32, 8, PenBlackDashed},
                             {32, 8, 32, 20, PenSolidWhite},
                             {11, 20, 32, 20, PenSolidWhite},
                             {32, 8, 32, 20, PenBlackDashed},
                             {11, 20, 32, 20, PenBlackDashed}});
}

TEST(CropPicking, FirstCornerAloneDrawsTwoLinesToThePictureEdges)
{
    PairvexState s = Fitted();
    s.CropPhase = CropAwaitSecond;
    s.CropLeft = 20;
    s.CropTop = 10;
    const PreviewPlan plan = RunPreviewTail(s, 90, 60, 0.5);
    ExpectLines(plan.lines, {{10, 5, 10, 60, PenSolidWhite},
                             {10, 5, 90, 5, PenSolidWhite},
                             {10, 5, 10, 60, PenBlackDashed},
                             {10, 5, 90, 5, PenBlackDashed}});
}

TEST(CropPicking, IdlePressInTheFittedViewStaysPending)
{
    PairvexState s = Fitted();
    s.MouseAction = 1;
    const PreviewPlan plan = RunPreviewTail(s, 90, 60, 0.5);
    EXPECT_EQ(s.MouseAction, 1);
    EXPECT_EQ(s.CropLeft + s.CropRight, 0);
    EXPECT_TRUE(plan.lines.empty());
}

struct DoubleClickCase {
    int phaseBefore;
    int phaseAfter;
    bool firstCorner; // which corner the double click set (and then cleared)
};

TEST(CropPicking, DoubleClickSetsACornerDrawsItGreenAndTakesItBack)
{
    const DoubleClickCase cases[] = {{CropIdle, CropAwaitSecond, false},
                                     {CropAwaitSecond, CropAwaitFirst, true},
                                     {CropAwaitFirst, CropAwaitFirst, true}};
    for (const DoubleClickCase& c : cases) {
        SCOPED_TRACE(c.phaseBefore);
        PairvexState s = Fitted();
        s.CropPhase = c.phaseBefore;
        s.CropLeft = 4;
        s.CropTop = 6;
        s.CropRight = 50;
        s.CropBottom = 40;
        s.MouseX = 30;
        s.MouseY = 20;
        s.MouseAction = 3;
        const PreviewPlan plan = RunPreviewTail(s, 90, 60, 1.0);
        EXPECT_EQ(s.CropPhase, c.phaseAfter);
        EXPECT_EQ(s.MouseAction, 0);
        ASSERT_FALSE(plan.lines.empty());
        EXPECT_EQ(plan.lines[0].pen, PenSolidGreen);
        if (c.firstCorner) {
            EXPECT_EQ(plan.lines[0].x1, 30); // drawn at the new corner...
            EXPECT_EQ(s.CropLeft, 0);        // ...then cleared
            EXPECT_EQ(s.CropTop, 0);
            EXPECT_EQ(s.CropRight, 50);
        } else {
            EXPECT_EQ(plan.lines[1].x2, 30);
            EXPECT_EQ(s.CropRight, 0);
            EXPECT_EQ(s.CropBottom, 0);
            EXPECT_EQ(s.CropLeft, 4);
        }
    }
}

struct PageCase {
    int panX, panY;
    int mouseX, mouseY;
    int action, cropPhase;
    int wantPanX, wantPanY;
};

TEST(ActualSizeView, PagesByHalfTheFittedBoxWithinTheBounds)
{
    // A 400 x 300 base image in a 100 x 80 preview fits as 100 x 75: half a
    // page is 50 x 37; the pan stays between (100 - 400, 75 - 300) and 0.
    const PageCase cases[] = {
        {0, 0, 80, 60, 2, CropIdle, -50, -37},       // right press in the lower right: further on
        {0, 0, 10, 10, 2, CropIdle, 0, 0},           // at the start, going back stays at 0
        {-290, -220, 90, 70, 1, CropIdle, -300, -225}, // left press pages too, clamped at the far edge
        {-100, -100, 10, 10, 1, CropIdle, -50, -63},
        {-100, -100, 90, 70, 1, CropAwaitFirst, -100, -100}, // a corner is awaited: no paging
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.panX << "," << c.panY << " click " << c.mouseX << "," << c.mouseY);
        PairvexState s;
        s.PreviewWidth = 100;
        s.PreviewHeight = 80;
        s.RightImage = wxImage(400, 300);
        s.ActualSizeView = true;
        s.PanX = c.panX;
        s.PanY = c.panY;
        s.MouseX = c.mouseX;
        s.MouseY = c.mouseY;
        s.MouseAction = c.action;
        s.CropPhase = c.cropPhase;
        const PreviewPlan plan = RunPreviewTail(s, 400, 300, 1.0);
        EXPECT_EQ(s.PanX, c.wantPanX);
        EXPECT_EQ(s.PanY, c.wantPanY);
        EXPECT_EQ(plan.drawX, s.PanX);
        EXPECT_EQ(plan.drawY, s.PanY);
    }
}

TEST(ActualSizeView, SmallPictureNeverMoves)
{
    PairvexState s;
    s.PreviewWidth = 100;
    s.PreviewHeight = 80;
    s.RightImage = wxImage(60, 40);
    s.ActualSizeView = true;
    s.MouseX = 90;
    s.MouseY = 70;
    s.MouseAction = 2;
    RunPreviewTail(s, 60, 40, 1.0);
    EXPECT_EQ(s.PanX, 0);
    EXPECT_EQ(s.PanY, 0);
}

TEST(ActualSizeView, PickedCornerCountsThePan)
{
    PairvexState s;
    s.PreviewWidth = 100;
    s.PreviewHeight = 80;
    s.ActualSizeView = true;
    s.PanX = -50;
    s.PanY = -20;
    s.CropPhase = CropAwaitFirst;
    s.MouseX = 5;
    s.MouseY = 6;
    s.MouseAction = 1;
    RunPreviewTail(s, 400, 300, 1.0);
    EXPECT_EQ(s.CropLeft, 55);
    EXPECT_EQ(s.CropTop, 26);
}

struct ClipCase {
    int left, top, right, bottom;
    std::initializer_list<Line> lines;
};

TEST(ActualSizeView, OverlayIsClippedToThePreviewArea)
{
    // Preview 100 x 80, no pan.
    const ClipCase cases[] = {
        // Only the first corner: lines to the preview area's right and bottom edges.
        {10, 20, 0, 0,
         {{10, 20, 10, 80, PenSolidWhite}, {10, 20, 100, 20, PenSolidWhite},
          {10, 20, 10, 80, PenBlackDashed}, {10, 20, 100, 20, PenBlackDashed}}},
        // Right and bottom beyond the area: those edges are cut off.
        {10, 20, 150, 120,
         {{10, 20, 10, 80, PenSolidWhite}, {10, 20, 100, 20, PenSolidWhite},
          {10, 20, 10, 80, PenBlackDashed}, {10, 20, 100, 20, PenBlackDashed}}},
        // Partly left of the visible part: top and bottom from x = 0, no left edge.
        {-30, 20, 40, 50,
         {{0, 20, 40, 20, PenSolidWhite}, {0, 20, 40, 20, PenBlackDashed},
          {40, 20, 40, 50, PenSolidWhite}, {0, 50, 40, 50, PenSolidWhite},
          {40, 20, 40, 50, PenBlackDashed}, {0, 50, 40, 50, PenBlackDashed}}},
        // Wholly left of it: nothing.
        {-30, 20, -10, 50, {}},
        // Below it: nothing.
        {10, 90, 40, 95, {}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.right << "," << c.bottom);
        PairvexState s;
        s.PreviewWidth = 100;
        s.PreviewHeight = 80;
        s.ActualSizeView = true;
        // The corners are given relative to the view; a pan of 0 keeps them.
        s.CropLeft = c.left;
        s.CropTop = c.top;
        s.CropRight = c.right;
        s.CropBottom = c.bottom;
        const PreviewPlan plan = RunPreviewTail(s, 400, 300, 1.0);
        ExpectLines(plan.lines, c.lines);
    }
}
