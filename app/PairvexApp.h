// The application object: creates the main window and runs the event loop.
#ifndef PAIRVEX_APP_H
#define PAIRVEX_APP_H

#include <wx/app.h>

class _PairvexFrmApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

wxDECLARE_APP(_PairvexFrmApp);

#endif
