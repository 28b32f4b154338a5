#include "dialogs/Batch.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/icon.h>
#include <wx/scopedptr.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "dialogs/Fitting.h"
#include "mainwindow/Czech.h"
#include "mainwindow/PairvexFrm.h"

wxBEGIN_EVENT_TABLE(Batch, wxDialog)
    EVT_CLOSE(Batch::OnClose)
    EVT_BUTTON(ID_WXBUTTON1, Batch::OnCancel)
wxEND_EVENT_TABLE()

Batch::Batch(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
             long style)
{
    wxDialog::Create(parent, id, title, pos, size, style, wxT("dialog"));
    CreateGUIControls();
}

Batch::~Batch()
{
}

void Batch::CreateGUIControls()
{
    auto text = [this](int id, const wxString& label, int x, int y, const wxString& name) {
        return new wxStaticText(this, id, label, wxPoint(x, y), wxDefaultSize, 0, name);
    };
    WxButton1 = new TextButton(this, ID_WXBUTTON1, wxT("Cancel"), wxPoint(100, 71), wxSize(132, 25),
                               wxT("WxButton1"));
    WxStaticText4 = text(ID_WXSTATICTEXT4, wxT("0"), 170, 43, wxT("WxStaticText4"));
    WxStaticText3 = text(ID_WXSTATICTEXT3, wxT("0"), 170, 12, wxT("WxStaticText3"));
    WxStaticText2 = text(ID_WXSTATICTEXT2, wxT("From (number of images):"), 7, 43, wxT("WxStaticText2"));
    WxStaticText1 = text(ID_WXSTATICTEXT1, wxT("Working on the image number:"), 6, 12, wxT("WxStaticText1"));

    SetTitle(wxT("Batch"));
    SetIcon(wxNullIcon);
    SetSize(8, 8, 320, 132, wxSIZE_AUTO);
    Centre(wxBOTH);

    SetTitle(Cz("Řada obrazů"));
    WxButton1->SetLabel(Cz("Zrušit"));
    WxStaticText1->SetLabel(Cz("Pracuji na obraze číslo:"));
    WxStaticText2->SetLabel(Cz("Z (počtu obrazů):"));

    Scale = FitDialogToFont(this);
    Centre(wxBOTH);
}

void Batch::SetText(int code, const wxString& text)
{
    if (code == TextCurrent)
        WxStaticText3->SetLabel(text);
    else if (code == TextTotal)
        WxStaticText4->SetLabel(text);
}

void Batch::ShowNow()
{
    bool painted = false;
    const auto onPaint = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    Bind(wxEVT_PAINT, onPaint);
    // The main window's own repaint waits for the batch's yield, as it
    // always did: each of its paints composes the preview anew.
    wxWindow* owner = GetParent();
    if (owner)
        owner->Freeze();
    Show(true);
    // The window manager maps the box in its own time; give up after a
    // while rather than hold the batch back.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    wxScopedPtr<wxEventLoopBase> ownLoop;
    if (!loop) {
        ownLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = ownLoop.get();
    }
    wxStopWatch waited;
    while (!painted && waited.Time() < 2000) {
        loop->YieldFor(wxEVT_CATEGORY_UI);
        if (!painted)
            wxMilliSleep(2);
    }
    if (owner)
        owner->Thaw();
    Unbind(wxEVT_PAINT, onPaint);
}

// Only asks; the batch loop tests the flag after each image.
void Batch::OnCancel(wxCommandEvent&)
{
    if (_PairvexFrm* frame = dynamic_cast<_PairvexFrm*>(GetParent()))
        frame->BatchCancel = true;
}

// The main window deletes the box when the batch ends, so a close request
// that reaches it (there is no close box) only hides it: the box stays valid
// for the rest of the batch and is deleted exactly once.
void Batch::OnClose(wxCloseEvent&)
{
    Hide();
}
