// Shifts at the ends of the int range, where a settings file can put them:
// the shift buttons and drag-to-align stop at the limit, and the preview
// composes and draws the pair with such values and with extreme crops.
#include "GuiTest.h"

#include <climits>

#include <wx/dcmemory.h>
#include <wx/ffile.h>

#include "mainwindow/Czech.h"

namespace {
void Press(wxWindow* panel, int x, int y)
{
    wxMouseEvent event(wxEVT_LEFT_DOWN);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(panel);
    panel->ProcessWindowEvent(event);
}

// Draws the preview through the window's own code.
void DrawPreview(_PairvexFrm* frame)
{
    wxBitmap bitmap(200, 150, 24);
    wxMemoryDC dc(bitmap);
    frame->DrawPreview(dc);
}

// A created 3D image of a small pair, so that every step repaints and
// composes.
void CreatedPair(_PairvexFrm* frame)
{
    frame->LeftImage = TestPattern(40, 30, 1);
    frame->RightImage = TestPattern(40, 30, 2);
    frame->LeftLoaded = frame->RightLoaded = true;
    frame->Image3DCreated = true;
}
} // namespace

TEST_F(MainWindowTest, ShiftButtonsStopAtTheEndsOfTheRange)
{
    CreatedPair(frame);
    struct Case {
        wxBitmapButton* _PairvexFrm::*button;
        int before;
        int after;
    };
    const Case vertical[] = {
        {&_PairvexFrm::WxBitmapButton2, INT_MIN, INT_MIN},       // up, thick
        {&_PairvexFrm::WxBitmapButton2, INT_MIN + 3, INT_MIN},
        {&_PairvexFrm::WxBitmapButton2, INT_MIN + 5, INT_MIN},
        {&_PairvexFrm::WxBitmapButton2, INT_MAX, INT_MAX - 5},
        {&_PairvexFrm::WxBitmapButton1, INT_MIN, INT_MIN},       // up, thin
        {&_PairvexFrm::WxBitmapButton11, INT_MAX, INT_MAX},      // down, thin
        {&_PairvexFrm::WxBitmapButton12, INT_MAX, INT_MAX},      // down, thick
        {&_PairvexFrm::WxBitmapButton12, INT_MAX - 2, INT_MAX},
        {&_PairvexFrm::WxBitmapButton12, INT_MIN, INT_MIN + 5},
    };
    const Case horizontal[] = {
        {&_PairvexFrm::WxBitmapButton8, INT_MIN, INT_MIN},       // left, thick
        {&_PairvexFrm::WxBitmapButton8, INT_MIN + 9, INT_MIN},
        {&_PairvexFrm::WxBitmapButton7, INT_MIN, INT_MIN},       // left, thin
        {&_PairvexFrm::WxBitmapButton9, INT_MAX, INT_MAX},       // right, thin
        {&_PairvexFrm::WxBitmapButton10, INT_MAX, INT_MAX},      // right, thick
        {&_PairvexFrm::WxBitmapButton10, INT_MAX - 10, INT_MAX},
        {&_PairvexFrm::WxBitmapButton10, INT_MAX - 11, INT_MAX - 1},
    };
    for (const Case& c : vertical) {
        SCOPED_TRACE(testing::Message() << (frame->*(c.button))->GetName() << " from " << c.before);
        frame->OffsetX = 7;
        frame->OffsetY = c.before;
        Click(frame->*(c.button));
        EXPECT_EQ(frame->OffsetY, c.after);
        EXPECT_EQ(frame->OffsetX, 7);
        DrawPreview(frame);
    }
    for (const Case& c : horizontal) {
        SCOPED_TRACE(testing::Message() << (frame->*(c.button))->GetName() << " from " << c.before);
        frame->OffsetY = 7;
        frame->OffsetX = c.before;
        Click(frame->*(c.button));
        EXPECT_EQ(frame->OffsetX, c.after);
        EXPECT_EQ(frame->OffsetY, 7);
        DrawPreview(frame);
    }
    Pump(50);
}

TEST_F(MainWindowTest, ShiftFromALoadedSettingsFileStopsAtTheLimit)
{
    TempDir dir;
    const wxString path = dir.File(wxT("limit.st3"));
    {
        wxFFile f(path, "wb");
        const char text[] =
            "PVXdt|T|-2147483648|2147483647|0.000000|1.000000|0|0|0|0||||F|F|1|2|2|95|1|0|F|F|F|0|0|F|F|F|FNL";
        ASSERT_TRUE(f.Write(text, sizeof text - 1) == sizeof text - 1);
    }
    wxTEST_DIALOG(frame->LoadSettings(), ExpectFileDialog(path));
    ASSERT_EQ(frame->OffsetY, INT_MIN);
    ASSERT_EQ(frame->OffsetX, INT_MAX);
    CreatedPair(frame);
    Click(frame->WxBitmapButton2);  // up, thick
    Click(frame->WxBitmapButton10); // right, thick
    EXPECT_EQ(frame->OffsetY, INT_MIN);
    EXPECT_EQ(frame->OffsetX, INT_MAX);
    Pump(50);
}

TEST_F(MainWindowTest, DragToAlignStopsAtTheEndsOfTheRange)
{
    struct Case {
        double scale;
        int before;
        int from, to;
        int after;
    };
    const Case cases[] = {
        {0.25, INT_MAX - 5, 20, 30, INT_MAX},
        {0.25, INT_MAX - 40, 20, 30, INT_MAX},
        {0.25, INT_MAX - 41, 20, 30, INT_MAX - 1},
        {0.25, INT_MIN + 5, 30, 20, INT_MIN},
        {0.25, INT_MIN, 20, 30, INT_MIN + 40},
        {1.0, INT_MAX, 20, 21, INT_MAX},
        {1.0, INT_MIN, 21, 20, INT_MIN},
        // A scale near zero turns one pixel into more than any int holds.
        {1e-300, 0, 20, 21, INT_MAX},
        {1e-300, 0, 21, 20, INT_MIN},
        {4.9e-324, 5, 21, 20, INT_MIN},
        {1e-300, 5, 20, 20, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " from " << c.before << " by " << c.to - c.from);
        for (bool vertical : {false, true}) {
            frame->Image3DCreated = false; // no composition: the scale stays as set
            frame->PreviewScale = c.scale;
            frame->OffsetX = vertical ? 3 : c.before;
            frame->OffsetY = vertical ? c.before : 3;
            Click(frame->WxBitmapButton21);
            if (vertical) {
                Press(frame->PreviewPanel, 10, c.from);
                Press(frame->PreviewPanel, 10, c.to);
            } else {
                Press(frame->PreviewPanel, c.from, 10);
                Press(frame->PreviewPanel, c.to, 10);
            }
            EXPECT_EQ(frame->DragState, 0);
            EXPECT_EQ(vertical ? frame->OffsetY : frame->OffsetX, c.after) << (vertical ? "vertical" : "horizontal");
            EXPECT_EQ(vertical ? frame->OffsetX : frame->OffsetY, 3);
        }
    }
}

TEST_F(MainWindowTest, PreviewDrawsCropsAndShiftsAtTheLimits)
{
    CreatedPair(frame);
    const int values[] = {INT_MIN, INT_MIN + 1, -1, 1, INT_MAX - 1, INT_MAX};
    for (bool actualSize : {false, true}) {
        frame->ActualSizeView = actualSize;
        for (const int v : values) {
            SCOPED_TRACE(testing::Message() << "value " << v << " 1:1 " << actualSize);
            frame->OffsetX = frame->OffsetY = v;
            frame->CropLeft = frame->CropTop = v;
            frame->CropRight = frame->CropBottom = v == INT_MIN ? INT_MAX : INT_MIN;
            frame->PanX = frame->PanY = -5;
            frame->CropPhase = CropIdle;
            DrawPreview(frame);
            // A right press pages the 1:1 view; the pan stays within the picture.
            frame->MouseX = frame->MouseY = 150;
            frame->MouseAction = 2;
            DrawPreview(frame);
            EXPECT_LE(frame->PanX, 0);
            // A corner picked while the pan lies far out.
            frame->CropPhase = CropAwaitFirst;
            frame->MouseAction = 1;
            DrawPreview(frame);
        }
    }
}
