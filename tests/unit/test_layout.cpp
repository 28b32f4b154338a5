// Proportional layout and the aspect fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwindow/Layout.h"
#include "mainwindow/PairvexState.h"

namespace {
const LayoutPlacement& Find(const MainLayout& l, int id)
{
    for (const LayoutPlacement& p : l.items)
        if (p.id == id)
            return p;
    static LayoutPlacement none{};
    ADD_FAILURE() << "no placement for id " << id;
    return none;
}

// Where a control stands and how large it is.
struct Where {
    int id, x, y, w, h;
};

// Checks that each control stands where `expected` says, at its size.
void ExpectPlaced(const MainLayout& l, const std::vector<Where>& expected)
{
    for (const Where& e : expected) {
        SCOPED_TRACE(e.id);
        const LayoutPlacement& p = Find(l, e.id);
        EXPECT_EQ(p.x, e.x);
        EXPECT_EQ(p.y, e.y);
        EXPECT_TRUE(p.sized);
        EXPECT_EQ(p.width, e.w);
        EXPECT_EQ(p.height, e.h);
    }
}
} // namespace

struct LayoutCase {
    int W, H;
    float fraction;
    int P, previewW, previewH, thumbW, thumbH;
};

TEST(Layout, ValuesFollowOuterSizeAndFraction)
{
    const LayoutCase cases[] = {
        {1000, 700, 0.75f, 750, 747, 647, 237, 165},
        {1000, 700, static_cast<float>(0.75 + 0.05), 800, 797, 647, 187, 130},
        {1052, 700, 0.75f, 789, 786, 647, 250, 174},
        // A tiny window: negative values are stored and applied unchanged.
        {40, 40, 0.75f, 30, 27, -13, -3, -2},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " at " << c.fraction);
        const MainLayout l = ComputeMainLayout(c.W, c.H, c.fraction);
        EXPECT_EQ(l.P, c.P);
        EXPECT_EQ(l.PreviewWidth, c.previewW);
        EXPECT_EQ(l.PreviewHeight, c.previewH);
        EXPECT_EQ(l.ThumbWidth, c.thumbW);
        EXPECT_EQ(l.ThumbHeight, c.thumbH);
        const LayoutPlacement& preview = Find(l, 1043);
        EXPECT_EQ(preview.width, c.previewW);
        EXPECT_EQ(preview.height, c.previewH);
        EXPECT_EQ(Find(l, 1041).width, c.thumbW);
        EXPECT_EQ(Find(l, 1041).height, c.thumbH);
    }
}

TEST(Layout, PlacesEveryControlOfThe1000x700Window)
{
    const MainLayout l = ComputeMainLayout(1000, 700, 0.75f);
    const std::vector<Where> expected = {
        {1043, 3, 3, 747, 647},   {1041, 753, 3, 237, 165},  {1035, 753, 171, 237, 20},
        {1042, 753, 194, 237, 165}, {1036, 753, 362, 237, 20}, {1037, 753, 385, 237, 20},
        {1062, 753, 546, 237, 20}, {1045, 799, 408, 20, 20},  {1044, 799, 431, 20, 20},
        {1055, 799, 477, 20, 20},  {1056, 799, 500, 20, 20},  {1052, 753, 454, 20, 20},
        {1050, 776, 454, 20, 20},  {1083, 799, 454, 20, 20},  {1053, 822, 454, 20, 20},
        {1054, 845, 454, 20, 20},  {1047, 753, 408, 20, 20},  {1046, 776, 431, 20, 20},
        {1048, 822, 431, 20, 20},  {1049, 845, 408, 20, 20},  {1058, 799, 523, 20, 20},
        {1059, 822, 523, 20, 20},  {1060, 845, 523, 20, 20},  {1061, 868, 523, 20, 20},
        {1074, 902, 523, 20, 20},  {1075, 902, 500, 20, 20},  {1077, 902, 477, 20, 20},
        {1084, 879, 408, 20, 20},  {1085, 902, 408, 20, 20},  {1057, 970, 408, 20, 112},
    };
    ExpectPlaced(l, expected);
    const LayoutPlacement& label = Find(l, 1078);
    EXPECT_EQ(label.x, 753);
    EXPECT_EQ(label.y, 529);
    EXPECT_FALSE(label.sized);
}

TEST(Layout, ScaledColumnStepsKeepTheGridAndTheShares)
{
    // Steps across scaled by 1.25, heights as drawn: the window's shares and
    // the text buttons stay, the picture grid and the tall button widen.
    const MainLayout l = ComputeMainLayout(1000, 700, 0.75f, {1.25, 1.0});
    EXPECT_EQ(l.PreviewWidth, 747);
    EXPECT_EQ(l.ThumbWidth, 237);
    EXPECT_EQ(l.ThumbHeight, 165);
    const std::vector<Where> expected = {
        {1043, 3, 3, 747, 647},    {1041, 753, 3, 237, 165},  {1035, 753, 171, 237, 20},
        {1062, 753, 546, 237, 20}, {1052, 753, 454, 25, 20},  {1050, 782, 454, 25, 20},
        {1083, 811, 454, 25, 20},  {1053, 839, 454, 25, 20},  {1054, 868, 454, 25, 20},
        {1058, 811, 523, 25, 20},  {1061, 897, 523, 25, 20},  {1084, 911, 408, 25, 20},
        {1085, 939, 408, 25, 20},  {1074, 939, 523, 25, 20},  {1057, 962, 408, 25, 112},
    };
    ExpectPlaced(l, expected);
    // The label keeps its place; its room left of the size row grew.
    EXPECT_EQ(Find(l, 1078).x, 753);
    EXPECT_EQ(Find(l, 1058).x - Find(l, 1078).x, ScaleLength(kMainLabelRoomWidth, 1.25));
}

TEST(Layout, ScaledHeightsMoveTheRowsBelowTheThumbnails)
{
    const MainLayout l = ComputeMainLayout(1000, 700, 0.75f, {1.0, 1.5});
    const int M = 165;
    EXPECT_EQ(Find(l, 1035).y, M + 9);
    EXPECT_EQ(Find(l, 1035).height, 30);
    EXPECT_EQ(Find(l, 1042).y, M + 44); // right thumbnail: 29 x 1.5 rounds up
    EXPECT_EQ(Find(l, 1042).height, M);
    EXPECT_EQ(Find(l, 1045).y, 2 * M + 117);
    EXPECT_EQ(Find(l, 1062).y, 2 * M + 324);
    EXPECT_EQ(Find(l, 1057).height, 168);
    EXPECT_EQ(Find(l, 1078).y, 2 * M + 299); // 199 x 1.5 rounds half up
}

TEST(FitToFont, ScaleRectKeepsTouchingNeighboursTouching)
{
    const LayoutScale s{1.35, 1.3};
    const PixelRect a{18, 90, 75, 25}, b{93, 90, 10, 25}, c{18, 115, 75, 25};
    const PixelRect sa = ScaleRect(a, s), sb = ScaleRect(b, s), sc = ScaleRect(c, s);
    EXPECT_EQ(sa.x + sa.width, sb.x);
    EXPECT_EQ(sa.y + sa.height, sc.y);
    EXPECT_EQ(sa, (PixelRect{24, 117, 102, 33}));
    EXPECT_EQ(ScaleRect(a, LayoutScale()), a);
}

TEST(FitToFont, AxisKeepsItsGeometryWhenEveryTextFits)
{
    EXPECT_EQ(AxisFactor({}), 1.0);
    EXPECT_EQ(AxisFactor({{14, 90, 90}, {0, 20, 19}}), 1.0);
}

TEST(FitToFont, AxisGrowsByTheLeastFactorAtWhichEveryTextFits)
{
    const struct {
        std::vector<TextRoom> rooms;
        double atLeast;
    } cases[] = {
        {{{0, 46, 56}}, 56.0 / 46},                    // the main window's label
        {{{103, 81, 109}, {172, 54, 73}}, 73.0 / 54},  // the widest overflow decides
        {{{14, 90, 80}, {161, 118, 162}}, 162.0 / 118}, // one text fits, the other does not
        {{{1, 7, 10}, {3, 7, 10}}, 10.0 / 7},          // both edges of each room rounded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atLeast);
        const double f = AxisFactor(c.rooms);
        EXPECT_NEAR(f, c.atLeast, 1e-9);
        EXPECT_TRUE(RoomsFit(c.rooms, f));
        EXPECT_FALSE(RoomsFit(c.rooms, c.atLeast * 0.9));
    }
}

TEST(FitToFont, AxisGivesUpOnATextThatCanNeverFit)
{
    // A room of no length grows to nothing: the search stops.
    const double f = AxisFactor({{10, 0, 5}});
    EXPECT_GE(f, 8.0);
    EXPECT_LT(f, 8.01);
}

TEST(FitToFont, InsertRowsMovesWhatStandsBelowAndGrowsTheBoxAround)
{
    // The slider of a box grows by 8 from its bottom edge at 230.
    std::vector<PixelRect> rects = {
        {24, 204, 319, 26},  // the slider itself: stands above the line
        {31, 237, 49, 17},   // a label under it
        {7, 174, 338, 89},   // the box around both
        {7, 277, 720, 176},  // the next box, below
        {500, 100, 80, 200}, // a control beside, reaching across the line
        {7, 7, 300, 100},    // a box above
        {40, 230, 10, 10},   // exactly on the line
    };
    const std::vector<bool> frames = {false, false, true, true, false, true, false};
    ASSERT_EQ(frames.size(), rects.size());
    InsertRows(rects, frames, 230, 8);
    EXPECT_EQ(rects[0], (PixelRect{24, 204, 319, 26}));
    EXPECT_EQ(rects[1], (PixelRect{31, 245, 49, 17}));
    EXPECT_EQ(rects[2], (PixelRect{7, 174, 338, 97}));
    EXPECT_EQ(rects[3], (PixelRect{7, 285, 720, 176}));
    EXPECT_EQ(rects[4], (PixelRect{500, 100, 80, 200}));
    EXPECT_EQ(rects[5], (PixelRect{7, 7, 300, 100}));
    EXPECT_EQ(rects[6], (PixelRect{40, 238, 10, 10}));
}

TEST(FitToFont, MakeRoomDownGrowsWhatIsShortAndMovesTheRowsBelow)
{
    using K = RoomItem;
    std::vector<RoomItem> items = {
        {K::Control, {24, 204, 319, 26}, 34},  // a slider, 8 short
        {K::Text, {31, 237, 49, 17}, 0},       // its label, below
        {K::Frame, {7, 174, 338, 89}, 0},      // the box around both
        {K::Control, {400, 210, 80, 20}, 25},  // beside, 5 short on the same line
        {K::Control, {400, 300, 80, 20}, 20},  // lower down, as tall as it needs
        {K::Control, {500, 100, 80, 200}, 0},  // reaching across the line
    };
    EXPECT_EQ(MakeRoomDown(items, 500), 508);
    EXPECT_EQ(items[0].rect, (PixelRect{24, 204, 319, 34}));
    EXPECT_EQ(items[1].rect, (PixelRect{31, 245, 49, 17}));
    EXPECT_EQ(items[2].rect, (PixelRect{7, 174, 338, 97}));
    EXPECT_EQ(items[3].rect, (PixelRect{400, 210, 80, 25})); // grows by its own lack only
    EXPECT_EQ(items[4].rect, (PixelRect{400, 308, 80, 20}));
    EXPECT_EQ(items[5].rect, (PixelRect{500, 100, 80, 200}));
}

TEST(FitToFont, MakeRoomDownMovesWhatStandsInATextsWay)
{
    using K = RoomItem;
    std::vector<RoomItem> items = {
        {K::Frame, {0, 0, 300, 100}, 0},     // a box around the text: no obstacle
        {K::Text, {10, 20, 60, 17}, 0},      // needs down to 37
        {K::Control, {10, 30, 60, 20}, 0},   // under it, 7 too high
        {K::Control, {200, 30, 60, 20}, 0},  // out of the text's band, but on the line
        {K::Text, {10, 120, 60, 17}, 0},     // nothing below: the client grows
    };
    EXPECT_EQ(MakeRoomDown(items, 130), 144);
    EXPECT_EQ(items[0].rect, (PixelRect{0, 0, 300, 107}));
    EXPECT_EQ(items[1].rect, (PixelRect{10, 20, 60, 17}));
    EXPECT_EQ(items[2].rect, (PixelRect{10, 37, 60, 20}));
    EXPECT_EQ(items[3].rect, (PixelRect{200, 37, 60, 20}));
    EXPECT_EQ(items[4].rect, (PixelRect{10, 127, 60, 17}));
}

TEST(FitToFont, MakeRoomDownSettlesTheTopmostLineFirst)
{
    // The upper control's growth moves the lower one, which then grows from
    // its new place; a control already long enough stays as it is.
    using K = RoomItem;
    std::vector<RoomItem> items = {
        {K::Control, {0, 0, 50, 20}, 27},
        {K::Control, {0, 25, 50, 20}, 27},
        {K::Control, {60, 0, 50, 40}, 27},
    };
    EXPECT_EQ(MakeRoomDown(items, 50), 64);
    EXPECT_EQ(items[0].rect, (PixelRect{0, 0, 50, 27}));
    EXPECT_EQ(items[1].rect, (PixelRect{0, 32, 50, 27}));
    EXPECT_EQ(items[2].rect, (PixelRect{60, 0, 50, 40}));
    // Nothing short: nothing moves.
    EXPECT_EQ(MakeRoomDown(items, 64), 64);
    EXPECT_EQ(items[1].rect, (PixelRect{0, 32, 50, 27}));
}

TEST(FitToFont, TransposedSwapsTheAxes)
{
    EXPECT_EQ(Transposed({1, 2, 3, 4}), (PixelRect{2, 1, 4, 3}));
}

// ---------------------------------------------------------------------------
// The main window's layout fitted to its client area
// ---------------------------------------------------------------------------

namespace {
bool Overlap(const LayoutPlacement& a, const LayoutPlacement& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Why a layout does not hold in a client area ("" when it does): a sized
// control outside it or empty, or two sized controls on each other.
std::string Trouble(const MainLayout& l, int clientW, int clientH, bool withPreview = true)
{
    for (const LayoutPlacement& p : l.items) {
        if (!p.sized || (p.id == 1043 && !withPreview))
            continue;
        if (p.width < 1 || p.height < 1 || p.x < 0 || p.y < 0 || p.x + p.width > clientW ||
            p.y + p.height > clientH)
            return "outside or empty: " + std::to_string(p.id);
        for (const LayoutPlacement& q : l.items) {
            if (&q != &p && q.sized && (q.id != 1043 || withPreview) && Overlap(p, q))
                return std::to_string(p.id) + " on " + std::to_string(q.id);
        }
    }
    return "";
}

bool SameLayout(const MainLayout& a, const MainLayout& b)
{
    if (a.P != b.P || a.PreviewWidth != b.PreviewWidth || a.PreviewHeight != b.PreviewHeight ||
        a.ThumbWidth != b.ThumbWidth || a.ThumbHeight != b.ThumbHeight)
        return false;
    for (int i = 0; i < MainLayout::kCount; ++i) {
        const LayoutPlacement& p = a.items[i];
        const LayoutPlacement& q = b.items[i];
        if (p.id != q.id || p.x != q.x || p.y != q.y || p.width != q.width || p.height != q.height ||
            p.sized != q.sized)
            return false;
    }
    return true;
}

// The client areas of maximised windows under a window manager: the outer
// size is the screen, the client area loses the title and the menu bar,
// which grow with the text.
struct Screen {
    int W, H, clientH;
};
const Screen kMaximised[] = {
    {1366, 768, 724}, {1366, 768, 719}, {1366, 768, 721}, {1366, 768, 717},
    {1920, 1080, 1036}, {1920, 1080, 1029}, {1024, 768, 724}, {1280, 720, 676},
};
// The factors of the column's steps: the drawn ones, GTK's default font
// (the label needs more room across), and enlarged text.
const LayoutScale kScales[] = {
    {1.0, 1.0}, {1.2174, 1.0}, {1.3, 1.3}, {1.5, 1.5}, {1.6304, 1.2941}, {1.5652, 1.1765}, {1.8478, 1.4118},
};
const float kFractions[] = {0.75f, static_cast<float>(0.75 + 0.05)};
} // namespace

TEST(FitMainLayout, LeavesTheLayoutAloneWhereItAlreadyHolds)
{
    // Maximised on the common screens with GTK's default font: exactly the
    // layout of the outer size.
    for (const Screen& s : {Screen{1366, 768, 724}, Screen{1920, 1080, 1036}}) {
        for (float f : kFractions) {
            for (const LayoutScale& scale : {LayoutScale{1.0, 1.0}, LayoutScale{1.2174, 1.0}}) {
                SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " at " << f << " scale " << scale.x);
                ClientRoom room;
                room.width = s.W;
                room.height = s.clientH;
                room.textButtonWidth = 135;
                EXPECT_TRUE(SameLayout(FitMainLayout(s.W, s.H, f, scale, room), ComputeMainLayout(s.W, s.H, f, scale)));
            }
        }
    }
}

TEST(FitMainLayout, EnlargedTextStillFitsWhereTheDrawnLayoutDoes)
{
    for (const Screen& s : kMaximised) {
        for (float f : kFractions) {
            // The window has room: the drawn column holds in its client area.
            const MainLayout drawn = ComputeMainLayout(s.W, s.H, f);
            ASSERT_EQ(Trouble(drawn, s.W, s.clientH, false), "") << s.W << "x" << s.H << " at " << f;
            for (const LayoutScale& scale : kScales) {
                SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " client " << s.clientH << " at " << f
                                                << " scale " << scale.x << " x " << scale.y);
                ClientRoom room;
                room.width = s.W;
                room.height = s.clientH;
                room.textButtonWidth = ScaleLength(135, scale.y);
                const MainLayout l = FitMainLayout(s.W, s.H, f, scale, room);
                EXPECT_EQ(Trouble(l, s.W, s.clientH), "");
                EXPECT_GE(l.ThumbWidth, room.textButtonWidth);
                // The preview gives up the room: the column only widens.
                const MainLayout plain = ComputeMainLayout(s.W, s.H, f, scale);
                EXPECT_LE(l.PreviewWidth, plain.PreviewWidth);
                EXPECT_GE(l.ThumbWidth, plain.ThumbWidth);
                EXPECT_EQ(l.P + l.ThumbWidth, plain.P + plain.ThumbWidth);
                // The column keeps its scaled steps: every control stands where
                // it stands in the plain layout, measured from the column's
                // left edge and from the bottom of the right thumbnail; the
                // tall button keeps its place at the right edge.
                const int dx = l.P - plain.P;
                const int dy = 2 * l.ThumbHeight - 2 * plain.ThumbHeight;
                for (int i = 0; i < MainLayout::kCount; ++i) {
                    const LayoutPlacement& p = l.items[i];
                    const LayoutPlacement& q = plain.items[i];
                    SCOPED_TRACE(p.id);
                    if (p.id == 1043 || p.id == 1041 || p.id == 1035 || p.id == 1042)
                        continue; // the preview, and the thumbnails with the button between them
                    EXPECT_EQ(p.x, q.x + (p.id == 1057 ? 0 : dx));
                    EXPECT_EQ(p.y, q.y + dy);
                }
            }
        }
    }
}

TEST(FitMainLayout, ColumnWidensAndThumbnailsShrinkByTheRule)
{
    // 1366 x 768 maximised with the text at one and a half: the labels ask
    // for 1.8478 across and 1.4118 down.
    ClientRoom room;
    room.width = 1366;
    room.height = 717;
    room.textButtonWidth = 189;
    const MainLayout l = FitMainLayout(1366, 768, 0.75f, {1.8478, 1.4118}, room);
    // Across: 275 + 37 (the last picture button) + 6 (a gap) + 55 (the tall
    // button's distance from the edge) - 10 (the column's from the edge).
    EXPECT_EQ(l.ThumbWidth, 363);
    EXPECT_EQ(l.P, 990);
    EXPECT_EQ(l.PreviewWidth, 987);
    // Down: "Save 3D Image" ends 3 above the bottom, at 714: 2M + 305 + 28.
    EXPECT_EQ(l.ThumbHeight, 190);
    EXPECT_EQ(l.PreviewHeight, 711);
    const std::vector<Where> expected = {
        {1043, 3, 3, 987, 711},   {1041, 993, 3, 363, 190},   {1035, 993, 198, 363, 28},
        {1042, 993, 231, 363, 190}, {1062, 993, 685, 363, 28}, {1085, 1268, 490, 37, 28},
        {1074, 1268, 652, 37, 28}, {1057, 1311, 490, 37, 158},
    };
    ExpectPlaced(l, expected);

    // Labels wider than the column: it widens to hold them.
    room.textButtonWidth = 400;
    EXPECT_EQ(FitMainLayout(1366, 768, 0.75f, {1.8478, 1.4118}, room).ThumbWidth, 400);
}

TEST(FitMainLayout, KeepsTheDrawnLayoutWhereEvenThatDoesNotHold)
{
    struct Case {
        int W, H, clientW, clientH;
        LayoutScale scale;
    } cases[] = {
        {779, 431, 779, 387, {1.2174, 1.0}},   // the restored window: the column runs past the bottom
        {779, 431, 779, 377, {1.8478, 1.4118}},
        {1000, 560, 1000, 516, {1.5, 1.5}},    // too low at 0.75; at 0.8 the grid reaches the tall button
        {1366, 768, 1366, 717, {4.0, 4.0}},    // text too large for any column
    };
    for (const Case& c : cases) {
        for (float f : kFractions) {
            SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " at " << f << " scale " << c.scale.x);
            ClientRoom room;
            room.width = c.clientW;
            room.height = c.clientH;
            room.textButtonWidth = 135;
            EXPECT_TRUE(SameLayout(FitMainLayout(c.W, c.H, f, c.scale, room),
                                   ComputeMainLayout(c.W, c.H, f, c.scale)));
        }
    }
    EXPECT_NE(Trouble(ComputeMainLayout(779, 431, 0.75f), 779, 387, false), "");
}

TEST(Layout, ThumbHeightIsTheExactProductWithSevenTenths)
{
    const int cases[][2] = {{250, 174}, {237, 165}, {10, 6}, {1, 0}, {0, 0}, {-3, -2}, {-10, -6}, {187, 130}};
    for (const auto& c : cases)
        EXPECT_EQ(ThumbHeightFor(c[0]), c[1]) << c[0];
}

struct FitCase {
    int iw, ih, bw, bh;
    int w, h;
    double scale;
};

TEST(Fit, KeepsProportionsAndNeverEnlarges)
{
    const FitCase cases[] = {
        {4000, 3000, 237, 165, 220, 165, 0.055},
        {4000, 1000, 237, 165, 237, 59, 0.05925},
        {4000, 3000, 747, 647, 747, 560, 0.18675},
        {3000, 4000, 237, 165, 123, 165, 0.041}, // the truncated width, not 165/4000
        {200, 100, 237, 165, 200, 100, 1.0},
        {200, 300, 237, 165, 110, 165, 0.55},
        {300, 100, 237, 165, 237, 79, 0.79},
        {474, 330, 237, 165, 237, 165, 0.5},     // equal ratios: height-bound
        {237, 165, 237, 165, 237, 165, 1.0},
        {0, 0, 237, 165, 0, 0, 0.0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iw << "x" << c.ih << " into " << c.bw << "x" << c.bh);
        int w = c.bw, h = c.bh;
        const double scale = FitSizeToBox(c.iw, c.ih, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_DOUBLE_EQ(scale, c.scale);
    }
}

TEST(Fit, KindChoosesImageAndBox)
{
    PairvexState s;
    s.LeftImage = wxImage(4000, 3000);
    s.RightImage = wxImage(3000, 4000);
    s.ThumbWidth = 237;
    s.ThumbHeight = 165;
    s.PreviewWidth = 747;
    s.PreviewHeight = 647;
    struct {
        bool swap;
        int which, w, h;
    } cases[] = {
        {false, 1, 220, 165}, {false, 2, 123, 165}, {true, 1, 220, 165}, {true, 2, 123, 165},
        {false, 3, 485, 647}, {true, 3, 747, 560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "swap " << c.swap << " kind " << c.which);
        s.SwapLeftRight = c.swap;
        int w = -1, h = -1; // ignored: the box is written first
        s.FitImageToBox(c.which, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    s.SwapLeftRight = true;
    int w, h;
    EXPECT_DOUBLE_EQ(s.FitImageToBox(3, &w, &h), 0.18675);
}
