// Settings files: the file dialogs, the file itself and the messages. The
// text is made and read by the settings code.
#include "mainwindow/PairvexFrm.h"

#include <wx/filedlg.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "mainwindow/Czech.h"
#include "mainwindow/FileDialogs.h"
#include "mainwindow/RegularFile.h"
#include "mainwindow/SafeFile.h"
#include "mainwindow/SaveMessages.h"
#include "mainwindow/Settings.h"

namespace {
void ShowInfo(wxWindow* parent, const char* message)
{
    wxMessageBox(Cz(message), wxT("Info"), wxOK | wxICON_INFORMATION, parent);
}

// The whole file, or false when it cannot be opened or read (a failing
// disk) or is larger than any settings file can be. Only a regular file is
// read, so a FIFO never blocks the program.
bool ReadSettingsFile(const wxString& name, std::string& bytes)
{
    return ReadRegularFile(name, kMaxSettingsFileSize, bytes) == RegularFileOk;
}
} // namespace

void _PairvexFrm::SaveSettings()
{
    const wxString name = AskForFile(Cz("Vyberte jméno souboru"), wxEmptyString, wxEmptyString, SettingsWildcard(),
                                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (name.empty())
        return;
    // A name holding '|' would read back shifted: such a file is not written.
    if (!SettingsNamesStorable(*this)) {
        ShowSaveFailure(wxT("Info"), Cz("Chyba zápisu na disk."), SettingsNamesFailureReason());
        return;
    }
    const WriteResult written = WriteFileReplacing(name, SettingsText(*this));
    if (!written.Ok())
        ShowSaveFailure(wxT("Info"), Cz("Chyba zápisu na disk."), WriteFailureReason(written, name));
}

void _PairvexFrm::LoadSettings()
{
    const wxString name =
        AskForFile(Cz("Vyberte soubor k otevření"), wxEmptyString, wxEmptyString, SettingsWildcard(), 0);
    if (name.empty())
        return;
    // A file that cannot be read and a damaged one change nothing and say
    // so alike: the whole file is read, and its text checked whole, before
    // any member is assigned.
    std::string bytes;
    if (!ReadSettingsFile(name, bytes) || !ReadSettingsText(bytes, *this))
        ShowInfo(this, "Chyba čtení dat z disku.");
}

wxString _PairvexFrm::GetSettingsField(wxString text, int index)
{
    return SettingsField(text, index);
}
