// The About box: opened modal by the main window, its texts and logo, and
// the two ways of closing it.
#include <functional>

#include <wx/image.h>

#include "GuiTest.h"
#include "dialogs/About.h"
#include "mainwindow/Czech.h"
#include "resources/Resources.h"

// Runs `act` on the box while it is "shown" modal and returns its result as
// the result of ShowModal.
template <>
class wxExpectModal<About> : public wxExpectModalBase<About> {
public:
    // The callback owns what the box does while it is shown modal; it is moved in, so the
    // expectation keeps its own copy of whatever the lambda captured.
    explicit wxExpectModal(std::function<int(About*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(About* dlg) const override { return m_act(dlg); }

private:
    std::function<int(About*)> m_act;
};

namespace {

// Menu command id that ChooseMenu sends to open the About box.
const int kAboutMenu = 1073;

// A box that was destroyed still counts until a Pump lets idle processing delete it, so callers
// pump before expecting zero.
int CountAboutBoxes()
{
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows)
        n += dynamic_cast<About*>(w) != nullptr;
    return n;
}

class AboutTest : public MainWindowTest {};

TEST_F(AboutTest, OpensModalWithItsTitleTextsAndLogo)
{
    // Stays null if the menu never runs a box modal, which the check after the dialog catches.
    About* seen = nullptr;
    wxTEST_DIALOG(ChooseMenu(frame, kAboutMenu), wxExpectModal<About>([&](About* d) {
                      seen = d;
                      EXPECT_EQ(d->GetParent(), frame);
                      EXPECT_EQ(d->GetId(), 1);
                      EXPECT_EQ(d->GetName(), wxT("dialog"));
                      EXPECT_EQ(d->GetTitle(), Cz("O programu"));
                      EXPECT_EQ(d->GetSize(), wxSize(376, 111));
                      EXPECT_EQ(d->WxStaticText1->GetLabel(), wxT("Pairvex Version 3.2"));
                      EXPECT_FALSE(d->WxStaticText2->GetLabel().empty());
                      EXPECT_FALSE(d->WxStaticText2->GetLabel().Contains(wxT("\n")));
                      EXPECT_EQ(d->WxButton1->GetLabel(), wxT("OK"));
                      EXPECT_EQ(d->staticBitmap->GetBitmap().GetSize(), wxSize(42, 42));
                      EXPECT_EQ(d->staticBitmap->GetBackgroundColour(), wxColour(255, 255, 255));
                      // Clicking OK from inside the hook runs the box's own handler as a user's
                      // click would; the returned wxID_OK is what ShowModal then reports.
                      Click(d->WxButton1);
                      return wxID_OK;
                  }));
    EXPECT_NE(seen, nullptr);
}

TEST_F(AboutTest, ControlsStandWhereTheyBelong)
{
    // Built directly rather than through the menu, so its layout is checked without a modal run;
    // it is destroyed and pumped at the end.
    About* box = new About(frame, 1, wxT("About"), wxDefaultPosition, wxDefaultSize,
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // The two texts have no size in their rows, so only their positions are checked, and the
    // second text's label is not checked.
    const ControlRow rows[] = {
        {1004, "WxStaticText2", nullptr, 79, 47},
        {1003, "WxStaticText1", "Pairvex Version 3.2", 80, 23},
        {1002, "WxButton1", "OK", 269, 21, 86, 25},
        {1001, "staticBitmap", nullptr, 11, 22, 42, 42},
    };
    ExpectControls(box, rows);
    EXPECT_EQ(box->WxButton1->GetSize(), wxSize(86, 25));
    EXPECT_EQ(box->staticBitmap->GetSize(), wxSize(42, 42));
    // Although built at wxDefaultPosition, the box must stand centred over the main window, within
    // a pixel.
    ExpectCentredOver(box, frame);
    box->Destroy();
    Pump();
}

TEST_F(AboutTest, OkAndTheCloseBoxEndItTheSameWayAndTouchNothing)
{
    // Both passes reset the watched settings first, so the second pass does not rely on what the
    // first left.
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "OK");
        frame->JpgQuality = 41;
        frame->ExtraToolsOpen = false;
        bool scheduled = false;
        wxTEST_DIALOG(ChooseMenu(frame, kAboutMenu), wxExpectModal<About>([&](About* d) {
                          if (closeBox)
                              EXPECT_TRUE(d->Close());
                          else
                              Click(d->WxButton1);
                          // Checked before any pump: either way of closing must only schedule the
                          // box for deletion, which the later Pump completes.
                          scheduled = wxTheApp->IsScheduledForDestruction(d);
                          // Both paths return wxID_CANCEL, so what is checked does not hinge on
                          // the result code.
                          return wxID_CANCEL;
                      }));
        EXPECT_TRUE(scheduled);
        // Closing the box must leave the main window's settings as they were set before it opened.
        EXPECT_EQ(frame->JpgQuality, 41);
        EXPECT_FALSE(frame->ExtraToolsOpen);
        Pump();
        EXPECT_EQ(CountAboutBoxes(), 0);
    }
}

TEST_F(AboutTest, OpeningAgainShowsAFreshBoxWithTheSameContent)
{
    wxString notice[2];
    for (int i = 0; i < 2; ++i) {
        wxTEST_DIALOG(ChooseMenu(frame, kAboutMenu), wxExpectModal<About>([&](About* d) {
                          // Just one box exists while shown, so the box of the previous pass was
                          // deleted by its Pump.
                          EXPECT_EQ(CountAboutBoxes(), 1);
                          EXPECT_EQ(d->GetTitle(), Cz("O programu"));
                          EXPECT_EQ(d->WxStaticText1->GetLabel(), wxT("Pairvex Version 3.2"));
                          notice[i] = d->WxStaticText2->GetLabel();
                          Click(d->WxButton1);
                          return wxID_OK;
                      }));
        Pump();
        EXPECT_EQ(CountAboutBoxes(), 0);
    }
    EXPECT_EQ(notice[0], notice[1]);
    EXPECT_FALSE(notice[0].empty());
}

TEST_F(AboutTest, LogoIs42By42WithTransparentParts)
{
    // Loaded straight from the resources, apart from the dialog that shows it.
    const wxImage logo(Resources::AboutLogo());
    ASSERT_TRUE(logo.IsOk());
    EXPECT_EQ(logo.GetSize(), wxSize(42, 42));
    ASSERT_TRUE(logo.HasMask() || logo.HasAlpha());
    int transparent = 0;
    // Counts transparent pixels over all 42 x 42 = 1764; more than 84 (two full rows) and fewer
    // than 1764 means the logo is neither solid nor blank.
    for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 42; ++x)
            transparent += logo.IsTransparent(x, y);
    // The whole top and bottom rows, and some of the rest.
    EXPECT_GT(transparent, 2 * 42);
    EXPECT_LT(transparent, 42 * 42);
    // Every pixel of the first and last rows, 0 and 41, must be transparent.
    for (int x = 0; x < 42; ++x) {
        EXPECT_TRUE(logo.IsTransparent(x, 0));
        EXPECT_TRUE(logo.IsTransparent(x, 41));
    }
}

} // namespace
