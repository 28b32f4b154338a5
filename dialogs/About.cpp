#include "dialogs/About.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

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
