// Waiting for what the window manager does in its own time, and the
// program's start under it.
#ifndef PAIRVEX_WMSTART_H
#define PAIRVEX_WMSTART_H

#include <functional>

#include <wx/display.h>

#include "GuiTest.h"

// Lets the toolkit work until `done` holds, for at most `milliseconds`;
// returns whether it holds. Under load (a sanitizer build with every test
// running at once) the window manager may take many seconds.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 30000)
{
    wxStopWatch sw;
    while (!done()) {
        if (sw.Time() > milliseconds)
            return false;
        Pump(20);
    }
    return true;
}

// Starts the program as the application object does, and waits until the
// window manager has maximised the main window over the work area and a
// paint has laid it out at that size. Null, with a failure saying where it
// stopped, if it never got there.
inline _PairvexFrm* StartMaximised()
{
    if (!wxGetApp().OnInit())
        return nullptr;
    _PairvexFrm* frame = dynamic_cast<_PairvexFrm*>(wxGetApp().GetTopWindow());
    if (!frame)
        return nullptr;
    const wxSize screen = wxDisplay(frame).GetClientArea().GetSize();
    // The state comes first, the size after it.
    if (!WaitFor([&] { return frame->IsMaximized() && frame->GetSize() == screen; })) {
        ADD_FAILURE() << "the window manager never maximised the main window over the work area ("
                      << frame->GetSize().x << "x" << frame->GetSize().y << ", maximised "
                      << frame->IsMaximized() << ", work area " << screen.x << "x" << screen.y << ")";
        return nullptr;
    }
    PaintCounter paints(frame);
    frame->Refresh();
    if (!WaitFor([&] { return paints.count > 0; })) {
        ADD_FAILURE() << "the maximised main window was never painted";
        return nullptr;
    }
    Pump(50);
    return frame;
}

#endif
