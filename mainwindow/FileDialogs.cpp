#include "mainwindow/FileDialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>

wxString ImageOpenWildcard()
{
    return wxString::FromUTF8(
        "Obrazy (*.bmp, *.gif, *.jpg, *.png, *.jps, *.pns)|*.bmp;*.gif;*.jpg;*.png;*.jps;*.pns|"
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

wxString PatternsWithoutSpaces(const wxString& wildcard)
{
    // Descriptions and pattern lists alternate; only the lists are touched.
    wxString result;
    wxStringTokenizer fields(wildcard, wxT("|"), wxTOKEN_RET_EMPTY_ALL);
    for (size_t index = 0; fields.HasMoreTokens(); ++index) {
        const wxString field = fields.GetNextToken();
        if (index > 0)
            result += wxT('|');
        if (index % 2 == 0) {
            result += field;
            continue;
        }
        wxStringTokenizer patterns(field, wxT(";"), wxTOKEN_RET_EMPTY_ALL);
        for (bool first = true; patterns.HasMoreTokens(); first = false) {
            wxString pattern = patterns.GetNextToken();
            if (!first)
                result += wxT(';');
            result += pattern.Trim(true).Trim(false);
        }
    }
    return result;
}

wxString AskForFile(const wxString& title, const wxString& remembered, const wxString& defaultExtension,
                    const wxString& wildcard, int flags)
{
    // The native dialog takes a folder and a name, not a whole path.
    const wxFileName last(remembered);
    const wxString folder = remembered.empty() ? wxString() : last.GetPath();
    const wxString name = remembered.empty() ? wxString() : last.GetFullName();
    // GTK keeps a space around a pattern as part of it: "*.bmp; *.jpg" would
    // match nothing but BMP files.
    return wxFileSelector(title, folder, name, defaultExtension, PatternsWithoutSpaces(wildcard), flags, nullptr,
                          -1, -1);
}
