// Settings files: the window's side (file dialogs and messages).
#include "mainwindow/PairvexFrm.h"

void _PairvexFrm::SaveSettings() {}
void _PairvexFrm::LoadSettings() {}
wxString _PairvexFrm::GetSettingsField(wxString, int)
{
    return wxString();
}
