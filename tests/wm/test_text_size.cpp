// The main window and the dialogs with the desktop's text at its size, under
// a window manager. The suite runs again with a 1366 x 768 screen and with
// enlarged text (a 13-point desktop font, "Large Text", one and a half), and
// the dialogs on a screen scaled by two (see tests/CMakeLists.txt).
#include <wx/display.h>

#include "ExpectExtra.h"
#include "ExtraTools.h"
#include "GuiTest.h"
#include "TextFit.h"
#include "WmStart.h"
#include "dialogs/About.h"
#include "dialogs/Batch.h"
#include "dialogs/Spextra.h"

namespace {

bool Overlap(const LayoutPlacement& a, const LayoutPlacement& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Whether the column as drawn, unscaled, holds in the window's client area:
// a window with that much room must hold the column in any text size.
bool DrawnColumnHolds(_PairvexFrm* frame)
{
    const wxSize outer = frame->GetSize();
    const wxSize client = frame->GetClientSize();
    const MainLayout l = ComputeMainLayout(outer.x, outer.y, frame->PreviewFraction);
    for (const LayoutPlacement& p : l.items) {
        if (!p.sized || p.id == 1043)
            continue;
        if (p.x < 0 || p.y < 0 || p.x + p.width > client.x || p.y + p.height > client.y)
            return false;
        for (const LayoutPlacement& q : l.items)
            if (&q != &p && q.sized && q.id != 1043 && Overlap(p, q))
                return false;
    }
    return true;
}

// Checks a shown dialog: on its display's work area, and every text whole.
void ExpectOnScreenAndWhole(wxDialog* dialog)
{
    ExpectEveryTextReadsWhole(dialog);
    const wxRect area = wxDisplay(dialog).GetClientArea();
    const wxRect r = dialog->GetScreenRect();
    EXPECT_TRUE(area.Contains(r)) << Utf8(dialog->GetTitle()) << " at " << r.x << "," << r.y << " " << r.width
                                  << "x" << r.height << " on " << area.width << "x" << area.height;
}

} // namespace

TEST(TextSize, MainWindowHoldsEveryControl)
{
    _PairvexFrm* frame = StartMaximised();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->IsMaximized());
    for (bool wide : {false, true}) {
        if (wide) {
            ChooseMenu(frame, 1081);
            Pump(200);
        }
        SCOPED_TRACE(wide ? "wide preview" : "preview at three quarters");
        ASSERT_TRUE(DrawnColumnHolds(frame));
        ExpectEveryTextReadsWhole(frame);
        // The preview's panel stays the preview's size.
        EXPECT_EQ(frame->PreviewPanel->GetSize(), wxSize(frame->PreviewWidth, frame->PreviewHeight));
        EXPECT_EQ(frame->LeftThumbPanel->GetSize(), wxSize(frame->ThumbWidth, frame->ThumbHeight));
    }
    DestroyAllWindows();
}

TEST(TextSize, DialogsLieWhollyOnTheScreen)
{
    _PairvexFrm* frame = StartMaximised();
    ASSERT_NE(frame, nullptr);

    // "Extra Functions", shown while it stands in for the modal loop.
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([](Extra* d) {
                      d->Show();
                      Pump(300);
                      SCOPED_TRACE("Extra Functions");
                      ExpectOnScreenAndWhole(d);
                      Click(d->WxButton5);
                  }));
    Pump(100);

    // "Extra Tools", where the main window puts it.
    ChooseMenu(frame, 1079);
    Pump(300);
    Spextra* tools = OpenExtraTools(frame);
    ASSERT_NE(tools, nullptr);
    {
        SCOPED_TRACE("Extra Tools");
        ExpectOnScreenAndWhole(tools);
    }
    Click(tools->WxButton5);
    Pump(100);

    // About, as the main window makes it.
    About* about = new About(frame, 1, wxT("About"), wxDefaultPosition, wxDefaultSize,
                             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    about->Show();
    Pump(300);
    {
        SCOPED_TRACE("About");
        ExpectOnScreenAndWhole(about);
    }
    about->Destroy();
    Pump(100);

    // The batch's progress box with the longest numbers.
    Batch* box = new Batch(frame, 1, wxT("Batch"), wxDefaultPosition, wxDefaultSize, wxCAPTION);
    box->SetText(4, wxT("99999"));
    box->SetText(3, wxT("99999"));
    box->Show();
    Pump(300);
    {
        SCOPED_TRACE("batch");
        ExpectOnScreenAndWhole(box);
    }
    delete box;
    DestroyAllWindows();
}
