#include "dialogs/About.h"

#include <algorithm>
#include <cstdlib>

#include <wx/bitmap.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "dialogs/Fitting.h"
#include "mainwindow/Czech.h"
#include "resources/Resources.h"

wxBEGIN_EVENT_TABLE(About, wxDialog)
    EVT_CLOSE(About::OnClose)
    EVT_BUTTON(ID_WXBUTTON1, About::OnOK)
wxEND_EVENT_TABLE()

About::About(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
             long style)
{
    wxDialog::Create(parent, id, title, pos, size, style, wxT("dialog"));
    CreateGUIControls();
    m_placing.SetOwner(this);
    Bind(wxEVT_SHOW, &About::OnShown, this);
    Bind(wxEVT_TIMER, &About::OnPlacingTick, this);
}

About::~About()
{
}

void About::CreateGUIControls()
{
    // The toolkit keeps one handler per type, so a second call adds nothing.
    wxInitAllImageHandlers();

    WxStaticText2 = new wxStaticText(this, ID_WXSTATICTEXT2, Cz("3D obraz ze stereo dvojice fotografií."),
                                     wxPoint(79, 47), wxDefaultSize, 0, wxT("WxStaticText2"));
    WxStaticText1 = new wxStaticText(this, ID_WXSTATICTEXT1, wxT("Pairvex Version 3.2"), wxPoint(80, 23),
                                     wxDefaultSize, 0, wxT("WxStaticText1"));
    WxButton1 = new TextButton(this, ID_WXBUTTON1, wxT("OK"), wxPoint(269, 21), wxSize(86, 25),
                               wxT("WxButton1"));
    {
        wxBitmap logo(Resources::AboutLogo());
        staticBitmap = new wxStaticBitmap(this, ID_STATICBITMAP, logo, wxPoint(11, 22), wxSize(42, 42), 0,
                                          wxT("staticBitmap"));
    }
    // The logo's transparent parts stand on white.
    staticBitmap->SetBackgroundColour(wxColour(wxT("WHITE")));

    SetTitle(wxT("About"));
    SetIcon(wxNullIcon);
    SetSize(8, 8, 376, 111, wxSIZE_AUTO);
    Centre(wxBOTH);

    SetTitle(Cz("O programu"));

    Scale = FitDialogToFont(this);
    Centre(wxBOTH);
}

void About::OnOK(wxCommandEvent&)
{
    Destroy();
}

void About::OnClose(wxCloseEvent&)
{
    Destroy();
}

// ---------------------------------------------------------------------------
// Centring over the main window as it stands on screen
// ---------------------------------------------------------------------------
//
// Centre() in CreateGUIControls places the box by the toolkit's idea of the
// main window's rectangle, and GTK should hand that place to the window
// manager when it maps the box. Under a window manager (openbox) neither
// holds:
// - A top-level window whose client size was never set (the box fits its
//   font as drawn) is shown only once the window manager has told the
//   toolkit the size of its frame: the toolkit realizes it at 0, 0, asks for
//   the frame extents and waits. Openbox also answers with a synthetic
//   ConfigureNotify; when GTK has taken that in before the box is shown, it
//   holds it for the answer to a configure request of its own and puts off
//   the request that carries the box's position. The box is then mapped
//   where it was created, marked as placed by the program, and stays at the
//   screen's top-left corner, over the main window's menu bar. The two
//   answers come in either order, so this happens most times, not always.
// - The toolkit's rectangle of the maximised main window is off by about the
//   height of its title bar.
// So once the window manager has given the box the focus and the box has
// stood still for a tick, the box is moved by what the X server reports: its
// own area centred over the main window's area with the menu bar, the way
// GTK centres a dialog over its parent. Decorations aside, that centres the
// box's frame over the main window's. Without a window manager the box is
// never activated and keeps the place Centre() gave it, which is right there.

namespace {
// A top-level window's own area on screen, without the window manager's
// frame: its client area and, for a frame, its menu bar above it.
wxRect AreaOnScreen(wxWindow* window)
{
    wxRect area(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
    if (wxFrame* frame = dynamic_cast<wxFrame*>(window))
        if (wxMenuBar* bar = frame->GetMenuBar())
            area.Union(bar->GetScreenRect());
    return area;
}

const int kPlacingTickMs = 15;
const int kPlacingTicks = 200; // three seconds, for a busy machine
const int kPlacingMoves = 3;
} // namespace

void About::OnShown(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown()) {
        m_placing.Stop();
        return;
    }
    m_placingTicks = kPlacingTicks;
    m_placingMoves = kPlacingMoves;
    m_seen = wxRect();
    m_moveAwaited = false;
    m_placing.Start(kPlacingTickMs);
}

void About::OnPlacingTick(wxTimerEvent&)
{
    wxWindow* parent = GetParent();
    if (--m_placingTicks < 0 || m_placingMoves <= 0 || !parent || !IsShownOnScreen()) {
        m_placing.Stop();
        return;
    }
    if (!IsActive())
        return;
    const wxRect own = AreaOnScreen(this);
    // Until GTK has laid the box out, its area is a placeholder of a pixel or
    // two, and on a busy machine the window manager may activate the box
    // before that: centring the placeholder would put the box's corner on
    // the main window's centre. An area that cannot hold the box's button is
    // not the box yet.
    const wxSize button = WxButton1->GetSize();
    if (own.width < button.x || own.height < button.y)
        return;
    // After a move, the window manager's answer comes first; until then the
    // X server still has the old place.
    if (m_moveAwaited && own == m_seen)
        return;
    m_moveAwaited = false;
    if (own != m_seen || GetPosition() != m_seenPosition) {
        m_seen = own;
        m_seenPosition = GetPosition();
        return;
    }
    const wxRect over = AreaOnScreen(parent);
    const wxPoint target(over.x + (over.width - own.width) / 2, over.y + (over.height - own.height) / 2);
    const wxPoint by = target - own.GetTopLeft();
    if (std::abs(by.x) <= 1 && std::abs(by.y) <= 1) {
        m_placing.Stop();
        return;
    }
    // Like Centre(), never past the screen's working area.
    const int display = wxDisplay::GetFromWindow(parent);
    const wxRect screen = wxDisplay(static_cast<unsigned>(std::max(0, display))).GetClientArea();
    wxRect moved = GetRect();
    moved.Offset(by);
    moved.x = std::max(std::min(moved.x, screen.GetRight() + 1 - moved.width), screen.x);
    moved.y = std::max(std::min(moved.y, screen.GetBottom() + 1 - moved.height), screen.y);
    --m_placingMoves;
    m_moveAwaited = true;
    Move(moved.GetTopLeft());
}
