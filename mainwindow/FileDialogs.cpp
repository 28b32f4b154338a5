#include "mainwindow/FileDialogs.h"

#include <dlfcn.h>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/strconv.h>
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

namespace {
// The chosen path as the native chooser holds it. The toolkit's GTK dialog
// hands its choice over as UTF-8 text, so a name that is not UTF-8 (a file
// named in Latin-1 on an older system) comes back empty, as if the dialog
// had been cancelled. The chooser's own bytes, through the toolkit's
// file-name conversion, give the name that every file call then opens.
wxString NativeChoice(wxFileDialog& dialog)
{
#ifdef __WXGTK__
    typedef char* (*GetFilename)(void*);
    typedef void (*Release)(void*);
    static const GetFilename getFilename =
        reinterpret_cast<GetFilename>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filename"));
    static const Release release = reinterpret_cast<Release>(dlsym(RTLD_DEFAULT, "g_free"));
    if (!getFilename || !release || !dialog.GetHandle())
        return wxString();
    char* bytes = getFilename(dialog.GetHandle());
    if (!bytes)
        return wxString();
    const wxString path(bytes, *wxConvFileName);
    release(bytes);
    return path;
#else
    (void)dialog;
    return wxString();
#endif
}
} // namespace

wxString AskForFile(const wxString& title, const wxString& remembered, const wxString& defaultExtension,
                    const wxString& wildcard, int flags)
{
    // The native dialog takes a folder and a name, not a whole path.
    const wxFileName last(remembered);
    const wxString folder = remembered.empty() ? wxString() : last.GetPath();
    const wxString name = remembered.empty() ? wxString() : last.GetFullName();
    // As wxFileSelector asks, keeping hold of the dialog to read its choice.
    // GTK keeps a space around a pattern as part of it: "*.bmp; *.jpg" would
    // match nothing but BMP files.
    const wxString patterns = PatternsWithoutSpaces(wildcard);
    const wxString filter =
        patterns.empty() && !defaultExtension.empty() ? wxT("*.") + defaultExtension : patterns;
    wxFileDialog dialog(nullptr, title, folder, name, filter, flags);
    dialog.SetFilterIndexFromExt(defaultExtension);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    const wxString path = dialog.GetPath();
    return path.empty() ? NativeChoice(dialog) : path;
}
