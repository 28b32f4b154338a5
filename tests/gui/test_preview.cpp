// The preview on screen: drag-to-align, crop picking through real mouse
// events and what the panel shows.
#include "GuiTest.h"

#include <wx/dcmemory.h>

namespace {
void Press(wxWindow* panel, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(panel);
    panel->ProcessWindowEvent(event);
}

wxImage Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(w, h, false);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    return image;
}

// The preview as the window draws it, on a grey ground.
wxImage DrawnPreview(_PairvexFrm* frame, int w, int h)
{
    wxBitmap bitmap(w, h, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
        dc.Clear();
        frame->DrawPreview(dc);
    }
    return bitmap.ConvertToImage();
}
} // namespace

struct DragCase {
    double scale;
    int offsetBefore;
    int from, to;
    int want;
};

TEST_F(MainWindowTest, DragToAlignMovesByThePointedVectorInSourcePixels)
{
    const DragCase cases[] = {
        {0.25, 0, 20, 30, 40},
        {0.25, 5, 30, 20, -35},
        {0.3, 0, 20, 21, 3},   // truncated toward zero
        {0.3, 0, 21, 20, -3},
        {1.0, 2, 50, 57, 9},   // the 1:1 view moves by the pixel distance
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " from " << c.from << " to " << c.to);
        frame->Image3DCreated = false; // no composition: the scale stays as set
        frame->PreviewScale = c.scale;
        frame->OffsetX = c.offsetBefore;
        frame->OffsetY = 0;
        Click(frame->WxBitmapButton21);
        EXPECT_EQ(frame->DragState, 1);
        Press(frame->PreviewPanel, wxEVT_LEFT_DOWN, c.from, 10);
        EXPECT_EQ(frame->DragState, 2);
        EXPECT_EQ(frame->MouseAction, 0);
        Press(frame->PreviewPanel, wxEVT_LEFT_DOWN, c.to, 10);
        EXPECT_EQ(frame->DragState, 0);
        EXPECT_EQ(frame->OffsetX, c.want);
        EXPECT_EQ(frame->OffsetY, 0);
    }
}

TEST_F(MainWindowTest, DragWithoutAScaleMovesNothing)
{
    frame->PreviewScale = 0.0;
    Click(frame->WxBitmapButton21);
    Press(frame->PreviewPanel, wxEVT_LEFT_DOWN, 5, 5);
    Press(frame->PreviewPanel, wxEVT_LEFT_DOWN, 50, 50);
    EXPECT_EQ(frame->OffsetX, 0);
    EXPECT_EQ(frame->DragState, 0);
}

TEST_F(MainWindowTest, CropIsPickedThroughThePhasesAtTheNextPaints)
{
    frame->LeftImage = Solid(400, 300, 200, 0, 0);
    frame->RightImage = Solid(400, 300, 0, 100, 100);
    frame->LeftLoaded = frame->RightLoaded = true;
    Click(frame->WxButton3);
    Pump(100);
    frame->PreviewWidth = 200; // a preview box that halves the picture
    frame->PreviewHeight = 200;

    Click(frame->WxBitmapButton19);
    EXPECT_EQ(frame->CropPhase, 2);
    Press(frame->PreviewPanel, wxEVT_LEFT_DOWN, 10, 20);
    DrawnPreview(frame, 200, 200);
    EXPECT_EQ(frame->CropPhase, 1);
    EXPECT_EQ(frame->CropLeft, 20);
    EXPECT_EQ(frame->CropTop, 40);
    Press(frame->PreviewPanel, wxEVT_LEFT_DOWN, 100, 120);
    const wxImage drawn = DrawnPreview(frame, 200, 200);
    EXPECT_EQ(frame->CropPhase, 0);
    EXPECT_EQ(frame->CropRight, 200);
    EXPECT_EQ(frame->CropBottom, 240);

    // The composite fills the fitted 200 x 150 box; the rectangle's edges are
    // black-and-white dashes over it.
    EXPECT_EQ(drawn.GetRed(150, 50), 200);
    EXPECT_EQ(drawn.GetGreen(150, 50), 100);
    EXPECT_EQ(drawn.GetRed(150, 160), 128); // below the picture: the ground
    // Every pixel of the left edge is white, black or a grey where a dash ends.
    int black = 0, white = 0;
    for (int y = 21; y < 119; ++y) {
        const int r = drawn.GetRed(10, y), g = drawn.GetGreen(10, y), b = drawn.GetBlue(10, y);
        EXPECT_TRUE(r == g && g == b) << y << ": " << r << "," << g << "," << b;
        black += r < 64;
        white += r == 255;
    }
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 10);
    EXPECT_EQ(drawn.GetRed(11, 60), 200); // inside the rectangle: the picture

    // A double click at the press position takes back the second corner.
    Press(frame->PreviewPanel, wxEVT_LEFT_DCLICK, 100, 120);
    EXPECT_EQ(frame->MouseAction, 3);
    DrawnPreview(frame, 200, 200);
    EXPECT_EQ(frame->CropPhase, 1);
    EXPECT_EQ(frame->CropRight, 0);
    EXPECT_EQ(frame->CropLeft, 20);
    EXPECT_EQ(frame->MouseAction, 0);
}

TEST_F(MainWindowTest, ActualSizeViewPagesWithTheRightButton)
{
    frame->LeftImage = Solid(1000, 800, 200, 0, 0);
    frame->RightImage = Solid(1000, 800, 0, 100, 100);
    frame->LeftLoaded = frame->RightLoaded = true;
    Click(frame->WxButton3);
    Click(frame->WxBitmapButton18);
    EXPECT_TRUE(frame->ActualSizeView);
    Pump(100);
    frame->PreviewWidth = 200;
    frame->PreviewHeight = 200;
    Press(frame->PreviewPanel, wxEVT_RIGHT_DOWN, 190, 150);
    DrawnPreview(frame, 200, 200);
    // The picture fits the box as 200 x 160: half a page is 100 x 80.
    EXPECT_EQ(frame->PanX, -100);
    EXPECT_EQ(frame->PanY, -80);
    EXPECT_EQ(frame->PreviewScale, 1.0);
    Click(frame->WxBitmapButton18);
    EXPECT_FALSE(frame->ActualSizeView);
    EXPECT_EQ(frame->PanX, -100); // kept until the next reset
}

TEST_F(MainWindowTest, NothingIsComposedBeforeCreate)
{
    frame->LeftImage = Solid(40, 30, 200, 0, 0);
    frame->RightImage = Solid(40, 30, 0, 100, 100);
    frame->LeftLoaded = frame->RightLoaded = true;
    frame->PreviewWidth = frame->PreviewHeight = 100;
    const wxImage drawn = DrawnPreview(frame, 100, 100);
    EXPECT_EQ(drawn.GetRed(5, 5), 128);
}
