// Where the About box stands once shown under a window manager: centred over
// the main window, as the X server has both windows' frames, from the first
// box after the start on.
#include <functional>
#include <string>

#include "GtkTest.h"
#include "GuiTest.h"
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
// active and its frame has not moved for a while (5 s at most).
void Settle(wxTopLevelWindow* window)
{
    wxStopWatch sw;
    wxRect last;
    int still = 0;
    while (sw.Time() < 5000 && still < 15) {
        Pump(20);
        const wxRect now = FrameOnScreen(window);
        still = (window->IsActive() && now == last) ? still + 1 : 0;
        last = now;
    }
}

void WaitUntilMaximized(wxFrame* frame, bool maximized)
{
    wxStopWatch sw;
    while (frame->IsMaximized() != maximized && sw.Time() < 5000)
        Pump(20);
    Pump(300);
    ASSERT_EQ(frame->IsMaximized(), maximized);
}

// Shows the box the main window runs modal, waits until it stands, notes
// where it and the main window stand, and closes it with "OK".
class ShowAbout : public wxExpectModalBase<About, ShowAbout> {
public:
    ShowAbout(wxFrame* frame, wxRect& box, wxRect& main) : m_frame(frame), m_box(box), m_main(main) {}

protected:
    int OnInvoked(About* box) const override
    {
        box->Show();
        Settle(box);
        m_box = FrameOnScreen(box);
        m_main = FrameOnScreen(m_frame);
        Click(box->WxButton1);
        return wxID_OK;
    }

private:
    wxFrame* m_frame;
    wxRect& m_box;
    wxRect& m_main;
};

// Opens About from the menu and checks that the box stood centred over the
// main window. The box is centred the way GTK centres a dialog, by the two
// windows' areas inside their frames; the frames' decorations differ by a few
// pixels (a restored main window has a grip along its bottom edge).
void ExpectAboutCentred(wxFrame* frame, const std::string& when)
{
    SCOPED_TRACE(when);
    wxRect box, main;
    wxTEST_DIALOG(ChooseMenu(frame, 1073), ShowAbout(frame, box, main));
    Pump(100);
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
    ExpectAboutCentred(frame, "right after the start");

    ASSERT_NO_FATAL_FAILURE(WaitUntilMaximized(frame, true));
    for (int i = 1; i <= 4; ++i)
        ExpectAboutCentred(frame, "maximised, box " + std::to_string(i));

    // Over the main window, not the screen: a restored window off the
    // screen's centre.
    frame->Maximize(false);
    ASSERT_NO_FATAL_FAILURE(WaitUntilMaximized(frame, false));
    frame->Move(40, 60);
    Pump(300);
    ExpectAboutCentred(frame, "restored at the left");
    DestroyAllWindows();
}
