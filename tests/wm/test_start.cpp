// The program's start as the application object does it, under a window
// manager so that maximising is real.
#include <cstdlib>

#include "GuiTest.h"
#include "WmStart.h"

TEST(Start, OpensMaximisedWithTitleAndDefaults)
{
    ASSERT_TRUE(wxGetApp().OnInit());
    _PairvexFrm* frame = wxDynamicCast(wxGetApp().GetTopWindow(), _PairvexFrm);
    ASSERT_NE(frame, nullptr);
    const wxRect screen = wxDisplay(0u).GetClientArea();
    // The window manager maximises in its own time: the state comes first,
    // then the size, then the paint that lays the window out by that size.
    const auto laidOutMaximised = [&] {
        return frame->IsMaximized() && frame->GetSize().GetWidth() > screen.width * 9 / 10 &&
               frame->PreviewWidth == static_cast<int>(frame->GetSize().GetWidth() * 0.75) - 3;
    };
    WaitFor(laidOutMaximised);
    EXPECT_TRUE(frame->IsMaximized());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), wxT("Pairvex"));
    EXPECT_EQ(frame->OwnerApp, &wxGetApp());
    EXPECT_GT(frame->GetSize().GetWidth(), screen.width * 9 / 10);
    EXPECT_FALSE(frame->LeftLoaded || frame->Image3DCreated);
    EXPECT_EQ(frame->JpgQuality, 95);
    EXPECT_EQ(frame->PreviewFraction, 0.75f);
    // The first paint laid the window out by its maximised size.
    EXPECT_EQ(frame->PreviewWidth, static_cast<int>(frame->GetSize().GetWidth() * 0.75) - 3);

    // Restoring gives the 779 x 431 window, centred.
    frame->Maximize(false);
    const auto centred = [&] {
        const wxRect r = frame->GetRect();
        return std::abs(r.x + r.width / 2 - (screen.x + screen.width / 2)) <= 30;
    };
    WaitFor([&] { return !frame->IsMaximized() && frame->GetSize() == wxSize(779, 431) && centred(); });
    EXPECT_EQ(frame->GetSize(), wxSize(779, 431));
    const wxRect r = frame->GetRect();
    EXPECT_NEAR(r.x + r.width / 2, screen.x + screen.width / 2, 30);
    DestroyAllWindows();
}
