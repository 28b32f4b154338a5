// Where the About box stands once shown under a window manager: centred over
// the main window, as the X server has both windows' frames, from the first
// box after the start on; never moved by the placeholder area GTK gives a
// box before laying it out.
#include <functional>
#include <string>

#include "GtkTest.h"
#include "GuiTest.h"
#include "WmStart.h"
#include "dialogs/About.h"

namespace {

// A window's frame on screen, decorations included, as GDK reads it from the
// X server.
wxRect FrameOnScreen(wxWindow* window)
{
    struct GdkRect {
        int x, y, width, height;
    };
    using WidgetWindow = void* (*)(void*);
    using FrameExtents = void (*)(void*, GdkRect*);
    static const auto widgetWindow = GtkCall<WidgetWindow>("gtk_widget_get_window");
    static const auto frameExtents = GtkCall<FrameExtents>("gdk_window_get_frame_extents");
    if (!widgetWindow || !frameExtents)
        return wxRect();
    void* gdkWindow = widgetWindow(window->GetHandle());
    if (!gdkWindow)
        return wxRect();
    GdkRect r{};
    frameExtents(gdkWindow, &r);
    return wxRect(r.x, r.y, r.width, r.height);
}

// Lets the window manager and the window settle: pumps until `window` is
// active and its frame has stood still for 15 looks in a row. False if that
// never happens (WaitFor's limit: a loaded machine's window manager may take
// many seconds).
bool Settle(wxTopLevelWindow* window)
{
    wxRect last;
    int still = 0;
    return WaitFor([&] {
        const wxRect now = FrameOnScreen(window);
        still = (window->IsActive() && now == last) ? still + 1 : 0;
        last = now;
        return still >= 15;
    });
}

void WaitUntilMaximized(wxFrame* frame, bool maximized)
{
    ASSERT_TRUE(WaitFor([&] { return frame->IsMaximized() == maximized; }))
        << "the window manager never " << (maximized ? "maximised" : "restored") << " the main window";
    Pump(300);
}

// Shows the box the main window runs modal, waits until it stands, notes
// where it and the main window stand, and closes it with "OK".
class ShowAbout : public wxExpectModalBase<About, ShowAbout> {
public:
    ShowAbout(wxFrame* frame, wxRect& box, wxRect& main, bool& settled)
        : m_frame(frame), m_box(box), m_main(main), m_settled(settled)
    {
    }

protected:
    int OnInvoked(About* box) const override
    {
        box->Show();
        m_settled = Settle(box);
        m_box = FrameOnScreen(box);
        m_main = FrameOnScreen(m_frame);
        Click(box->WxButton1);
        return wxID_OK;
    }

private:
    wxFrame* m_frame;
    wxRect& m_box;
    wxRect& m_main;
    bool& m_settled;
};

// Runs `act` on the box the main window runs modal.
class ActOnAbout : public wxExpectModalBase<About, ActOnAbout> {
public:
    explicit ActOnAbout(std::function<void(About*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(About* box) const override
    {
        m_act(box);
        return wxID_OK;
    }

private:
    std::function<void(About*)> m_act;
};

// Opens About from the menu and checks that the box stood centred over the
// main window. The box is centred the way GTK centres a dialog, by the two
// windows' areas inside their frames; the frames' decorations differ by a few
// pixels (a restored main window has a grip along its bottom edge).
void ExpectAboutCentred(wxFrame* frame, const std::string& when)
{
    SCOPED_TRACE(when);
    wxRect box, main;
    bool settled = false;
    wxTEST_DIALOG(ChooseMenu(frame, 1073), ShowAbout(frame, box, main, settled));
    Pump(100);
    ASSERT_TRUE(settled) << "the box was never active and still; it stood at " << box.x << "," << box.y << " "
                         << box.width << "x" << box.height;
    ASSERT_FALSE(box.IsEmpty());
    ASSERT_FALSE(main.IsEmpty());
    EXPECT_NEAR(box.x + box.width / 2, main.x + main.width / 2, 3)
        << "box at " << box.x << "," << box.y << " " << box.width << "x" << box.height << ", main window at "
        << main.x << "," << main.y << " " << main.width << "x" << main.height;
    EXPECT_NEAR(box.y + box.height / 2, main.y + main.height / 2, 3)
        << "box at " << box.x << "," << box.y << " " << box.width << "x" << box.height << ", main window at "
        << main.x << "," << main.y << " " << main.width << "x" << main.height;
}

} // namespace

TEST(AboutPlacement, CentredOverTheMainWindowFromTheStartOn)
{
    // The start as the application object does it; the first box opens
    // before the main window has settled into its maximised size.
    ASSERT_TRUE(wxGetApp().OnInit());
    _PairvexFrm* frame = dynamic_cast<_PairvexFrm*>(wxGetApp().GetTopWindow());
    ASSERT_NE(frame, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectAboutCentred(frame, "right after the start"));

    ASSERT_NO_FATAL_FAILURE(WaitUntilMaximized(frame, true));
    for (int i = 1; i <= 4; ++i)
        ASSERT_NO_FATAL_FAILURE(ExpectAboutCentred(frame, "maximised, box " + std::to_string(i)));

    // Over the main window, not the screen: a restored window off the
    // screen's centre.
    frame->Maximize(false);
    ASSERT_NO_FATAL_FAILURE(WaitUntilMaximized(frame, false));
    // The program gives the restored window its size and centres it; the
    // move comes after that.
    ASSERT_TRUE(WaitFor([&] { return frame->GetSize() == wxSize(779, 431); }))
        << "the restored main window never took its size";
    Pump(300);
    frame->Move(40, 60);
    ASSERT_TRUE(WaitFor([&] { return FrameOnScreen(frame).GetTopLeft() == wxPoint(40, 60); }))
        << "the window manager never moved the main window to 40, 60";
    Pump(300);
    ASSERT_NO_FATAL_FAILURE(ExpectAboutCentred(frame, "restored at the left"));
    DestroyAllWindows();
}

// Before GTK has laid a shown box out, its area is a placeholder of a pixel
// or two at the box's corner; on a loaded machine the window manager can
// activate the box in that state. Centring that area put the box's corner
// on the main window's centre, and the box stayed there. Here the box is
// given such an area for real once it stands, and its placing started again:
// it must not move.
TEST(AboutPlacement, NotMovedByAnAreaTooSmallForItsButton)
{
    _PairvexFrm* frame = StartMaximised();
    ASSERT_NE(frame, nullptr);
    wxRect before, after;
    wxSize area;
    bool settled = false, shrunk = false;
    wxTEST_DIALOG(ChooseMenu(frame, 1073), ActOnAbout([&](About* box) {
                      box->Show();
                      settled = Settle(box);
                      box->SetClientSize(2, 1);
                      shrunk = WaitFor([&] { return box->GetClientSize() == wxSize(2, 1); }) && Settle(box);
                      area = box->GetClientSize();
                      before = FrameOnScreen(box);
                      wxShowEvent shown(box->GetId(), true);
                      shown.SetEventObject(box);
                      box->ProcessWindowEvent(shown);
                      // The placing looks every 15 ms and moves after two
                      // looks agree.
                      Pump(500);
                      after = FrameOnScreen(box);
                      Click(box->WxButton1);
                  }));
    ASSERT_TRUE(settled) << "the box was never active and still";
    ASSERT_TRUE(shrunk) << "the box never stood still at a client area of 2 x 1; it has " << area.x << " x "
                        << area.y;
    EXPECT_EQ(after.GetTopLeft(), before.GetTopLeft())
        << "box at " << before.x << "," << before.y << " moved to " << after.x << "," << after.y;
    DestroyAllWindows();
}
