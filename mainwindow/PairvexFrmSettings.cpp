// Settings files: the file dialogs, the file itself and the messages. The
// text is made and read by the settings code.
#include "mainwindow/PairvexFrm.h"

#include <wx/filedlg.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "mainwindow/Czech.h"
#include "mainwindow/FileDialogs.h"
#include "mainwindow/SafeFile.h"
#include "mainwindow/Settings.h"

namespace {
void ShowInfo(wxWindow* parent, const char* message)
{
    wxMessageBox(Cz(message), wxT("Info"), wxOK | wxICON_INFORMATION, parent);
}

// The whole file, or false when it cannot be read or is larger than any
// settings file can be.
bool ReadSettingsFile(const wxString& name, std::string& bytes, bool& readError)
{
    readError = false;
    wxLogNull quiet;
    wxFile file;
    if (!file.Open(name, wxFile::read))
        return false;
    const wxFileOffset length = file.Length();
    if (length < 0 || static_cast<unsigned long long>(length) > kMaxSettingsFileSize)
        return false;
    bytes.resize(static_cast<size_t>(length));
    if (length > 0 && file.Read(&bytes[0], bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        readError = true;
        return false;
    }
    return true;
}
} // namespace

void _PairvexFrm::SaveSettings()
{
    const wxString name = AskForFile(Cz("Vyberte jméno souboru"), wxEmptyString, wxEmptyString, SettingsWildcard(),
                                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (name.empty())
        return;
    // A name holding '|' would read back shifted: such a file is not written.
    if (!SettingsNamesStorable(*this) || !WriteFileReplacing(name, SettingsText(*this)))
        ShowInfo(this, "Chyba zápisu na disk.");
}

void _PairvexFrm::LoadSettings()
{
    const wxString name =
        AskForFile(Cz("Vyberte soubor k otevření"), wxEmptyString, wxEmptyString, SettingsWildcard(), 0);
    if (name.empty())
        return;
    std::string bytes;
    bool readError;
    const bool read = ReadSettingsFile(name, bytes, readError);
    if (readError)
        return;
    // A damaged file changes nothing: the text is checked whole first.
    if (!read || !ReadSettingsText(bytes, *this))
        ShowInfo(this, "Chyba čtení dat z disku.");
}

wxString _PairvexFrm::GetSettingsField(wxString text, int index)
{
    return SettingsField(text, index);
}
