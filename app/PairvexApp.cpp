#include "app/PairvexApp.h"

#include "mainwindow/Language.h"
#include "mainwindow/PairvexFrm.h"

bool _PairvexFrmApp::OnInit()
{
    // GTK's own texts, such as the file chooser's, in the user's language.
    UseDesktopLanguage();
    // The command line is not read: the base class's parsing is not called.
    _PairvexFrm* frame = new _PairvexFrm(nullptr, 1, wxT("Pairvex"), wxDefaultPosition, wxDefaultSize,
                                         wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX |
                                             wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    SetTopWindow(frame);
    frame->Show(true);
    frame->OwnerApp = this;
    return true;
}

int _PairvexFrmApp::OnExit()
{
    return 0;
}
