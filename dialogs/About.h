// The About box: the logo, the product line, a notice line and "OK".
#ifndef PAIRVEX_ABOUT_H
#define PAIRVEX_ABOUT_H

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "mainwindow/Layout.h"

class About : public wxDialog {
public:
    About(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize, long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~About() override;

    enum {
        ID_STATICBITMAP = 1001,
        ID_WXBUTTON1 = 1002,
        ID_WXSTATICTEXT1 = 1003,
        ID_WXSTATICTEXT2 = 1004,
    };

    wxStaticText* WxStaticText2 = nullptr;
    wxStaticText* WxStaticText1 = nullptr;
    wxButton* WxButton1 = nullptr;
    wxStaticBitmap* staticBitmap = nullptr;
    // How the drawn geometry was scaled to the font (dialogs/Fitting.h).
    LayoutScale Scale;

    void CreateGUIControls();

    void OnOK(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    // Centring the box over its parent once the window manager has taken it
    // on (see About.cpp).
    void OnShown(wxShowEvent& event);
    void OnPlacingTick(wxTimerEvent& event);
    wxTimer m_placing;
    int m_placingTicks = 0;
    int m_placingMoves = 0;
    wxRect m_seen;
    wxPoint m_seenPosition;
    bool m_moveAwaited = false;

    wxDECLARE_EVENT_TABLE();
};

#endif
