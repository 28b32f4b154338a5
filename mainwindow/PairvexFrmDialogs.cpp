// Opening the "Extra Tools" dialog and the About box.
#include "mainwindow/PairvexFrm.h"

#include "dialogs/About.h"
#include "dialogs/Spextra.h"

void _PairvexFrm::OnExtraTools(wxCommandEvent&)
{
    // One at a time; the dialog clears the flag when it closes.
    if (ExtraToolsOpen)
        return;
    Spextra* tools = new Spextra(this, 1, wxT("Extra2"), wxDefaultPosition, wxDefaultSize,
                                 wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX);
    // Beside the main window's right edge, in screen coordinates; the
    // distances grow with the dialog when it was fitted to a larger font.
    tools->Move(GetSize().GetWidth() - ScaleLength(320, tools->Scale.x), ScaleLength(40, tools->Scale.y));
    tools->Show(true);
    ExtraToolsOpen = true;
}

void _PairvexFrm::OnAbout(wxCommandEvent&)
{
    // The box destroys itself when it is closed.
    About* about = new About(this, 1, wxT("About"), wxDefaultPosition, wxDefaultSize,
                             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    about->ShowModal();
}
