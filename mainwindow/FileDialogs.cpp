#include "mainwindow/FileDialogs.h"

#include <dlfcn.h>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/strconv.h>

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
    const wxString filter = wildcard.empty() && !defaultExtension.empty() ? wxT("*.") + defaultExtension : wildcard;
    wxFileDialog dialog(nullptr, title, folder, name, filter, flags);
    dialog.SetFilterIndexFromExt(defaultExtension);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    const wxString path = dialog.GetPath();
    return path.empty() ? NativeChoice(dialog) : path;
}
