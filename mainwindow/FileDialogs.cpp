#include "mainwindow/FileDialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

wxString ImageOpenWildcard()
{
    return wxString::FromUTF8(
        "Obrazy (*.bmp, *.gif, *.jpg, *.png, *.jps, *.pns)|*.bmp; *.gif; *.jpg; *.png; *.jps; *.pns|"
        "BMP soubory (*.bmp)|*.bmp|GIF soubory (*.gif)|*.gif|JPG soubory (*.jpg)|*.jpg|"
        "PNG soubory (*.png)|*.png|JPG stereo soubory (*.jps)|*.jps|PNG stereo soubory (*.pns)|*.pns");
}

wxString ImageSaveWildcard()
{
    return wxString::FromUTF8("BMP soubor (*.bmp)|*.bmp|JPG soubor (*.jpg)|*.jpg|PNG soubor (*.png)|*.png|"
                              "JPG stereo soubor (*.jps)|*.jps|PNG stereo soubor (*.pns)|*.pns");
}

wxString SettingsWildcard()
{
    return wxT("ST3 soubor (*.st3)|*.st3");
}

wxString AskForFile(const wxString& title, const wxString& remembered, const wxString& defaultExtension,
                    const wxString& wildcard, int flags)
{
    // The native dialog takes a folder and a name, not a whole path.
    const wxFileName last(remembered);
    const wxString folder = remembered.empty() ? wxString() : last.GetPath();
    const wxString name = remembered.empty() ? wxString() : last.GetFullName();
    return wxFileSelector(title, folder, name, defaultExtension, wildcard, flags, nullptr, -1, -1);
}
