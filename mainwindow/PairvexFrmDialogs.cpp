// Opening the "Extra Tools" dialog and the About box.
#include "mainwindow/PairvexFrm.h"

void _PairvexFrm::OnExtraTools(wxCommandEvent&) {}
void _PairvexFrm::OnAbout(wxCommandEvent&) {}
