// The program's file dialogs: the kinds of file they offer, and the one way
// every dialog asks for a name. The toolkit's GTK dialog is made to behave
// as desktop users expect: its filters ignore the case of names, a save
// dialog gives a bare name the extension of the filter in force, and the
// question before a file is replaced is about the file actually written.
#include "mainwindow/FileDialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/strconv.h>
#include <wx/tokenzr.h>

#include "mainwindow/Czech.h"
#include "mainwindow/GtkCall.h"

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

wxString AnyCasePattern(const wxString& pattern)
{
    wxString result;
    const size_t n = pattern.length();
    for (size_t i = 0; i < n; ++i) {
        const wxUniChar c = pattern[i];
        if (c == wxT('\\') && i + 1 < n) {
            // An escaped character means itself: kept with its escape.
            result << c << pattern[i + 1];
            ++i;
        } else if (c == wxT('[')) {
            // A set the pattern gives itself is kept whole. Its closing ']'
            // may not stand first ("[]a]" is a set of ']' and 'a').
            size_t end = i + 1;
            if (end < n && (pattern[end] == wxT('!') || pattern[end] == wxT('^')))
                ++end;
            if (end < n && pattern[end] == wxT(']'))
                ++end;
            while (end < n && pattern[end] != wxT(']'))
                ++end;
            if (end >= n) {
                // Never closed: the rest is left for the matcher as it is.
                result << pattern.substr(i);
                break;
            }
            result << pattern.substr(i, end - i + 1);
            i = end;
        } else if ((c >= wxT('a') && c <= wxT('z')) || (c >= wxT('A') && c <= wxT('Z'))) {
            const wxUniChar lower = c >= wxT('a') ? c : wxUniChar(c.GetValue() + ('a' - 'A'));
            const wxUniChar upper = c >= wxT('a') ? wxUniChar(c.GetValue() - ('a' - 'A')) : c;
            result << wxT('[') << lower << upper << wxT(']');
        } else {
            result << c;
        }
    }
    return result;
}

wxString FilterExtension(const wxString& wildcard, int index)
{
    wxArrayString descriptions, lists;
    if (index < 0 || wildcard.empty() || index >= wxParseCommonDialogsFilter(wildcard, descriptions, lists))
        return wxString();
    wxStringTokenizer patterns(lists[index], wxT(";"));
    wxString first = patterns.GetNextToken();
    first.Trim(true).Trim(false);
    wxString extension;
    if (!first.StartsWith(wxT("*."), &extension) || extension.empty() ||
        extension.find_first_of(wxT("*?[]\\/")) != wxString::npos)
        return wxString();
    return extension;
}

wxString NameWithExtension(const wxString& typed, const wxString& extension)
{
    const size_t slash = typed.find_last_of(wxT('/'));
    const wxString name = slash == wxString::npos ? typed : typed.substr(slash + 1);
    if (extension.empty() || name.empty() || name.find(wxT('.')) != wxString::npos)
        return typed;
    return typed + wxT('.') + extension;
}

// ---------------------------------------------------------------------------
// The native chooser
// ---------------------------------------------------------------------------

namespace {

// GTK's own functions, found in the process: the toolkit links GTK, but no
// GTK headers are there to build against. When one is missing, what needs it
// is left out and the dialog stays as the toolkit makes it.
struct GSList {
    void* data;
    GSList* next;
};

struct GtkCalls {
    char* (*getFilename)(void*);
    void (*release)(void*);
    GSList* (*listFilters)(void*);
    void (*freeList)(GSList*);
    void* (*getFilter)(void*);
    void (*addPattern)(void*, const char*);
    int (*setFolder)(void*, const char*);
    unsigned long (*connect)(void*, const char*, void (*)(), void*, void*, int);
};

const GtkCalls& Gtk()
{
    static const GtkCalls calls = [] {
        GtkCalls c;
        FindGtkCall(c.getFilename, "gtk_file_chooser_get_filename");
        FindGtkCall(c.release, "g_free");
        FindGtkCall(c.listFilters, "gtk_file_chooser_list_filters");
        FindGtkCall(c.freeList, "g_slist_free");
        FindGtkCall(c.getFilter, "gtk_file_chooser_get_filter");
        FindGtkCall(c.addPattern, "gtk_file_filter_add_pattern");
        FindGtkCall(c.setFolder, "gtk_file_chooser_set_current_folder");
        FindGtkCall(c.connect, "g_signal_connect_data");
        return c;
    }();
    return calls;
}

// The path the chooser holds, from its own bytes. The toolkit's GTK dialog
// hands its choice over as UTF-8 text, so a name that is not UTF-8 (a file
// named in Latin-1 on an older system) comes back empty, as if the dialog
// had been cancelled. The chooser's own bytes, through the toolkit's
// file-name conversion, give the name that every file call then opens.
wxString ChooserPath(void* chooser)
{
    const GtkCalls& gtk = Gtk();
    if (!gtk.getFilename || !gtk.release || !chooser)
        return wxString();
    char* bytes = gtk.getFilename(chooser);
    if (!bytes)
        return wxString();
    const wxString path(bytes, *wxConvFileName);
    gtk.release(bytes);
    return path;
}

// The position of the chooser's filter in force in its list; -1 when it has
// none (GTK drops it when it opens on a file the filter hides). The
// toolkit's own GetFilterIndex() asserts in that case.
int FilterInForce(void* chooser)
{
    const GtkCalls& gtk = Gtk();
    if (!gtk.getFilter || !gtk.listFilters || !gtk.freeList || !chooser)
        return -1;
    void* inForce = gtk.getFilter(chooser);
    GSList* filters = gtk.listFilters(chooser);
    int found = -1, index = 0;
    for (GSList* f = filters; f && inForce; f = f->next, ++index) {
        if (f->data == inForce) {
            found = index;
            break;
        }
    }
    gtk.freeList(filters);
    return found;
}

// Adds to each GtkFileFilter the toolkit made from `wildcard` a pattern
// that ignores case beside each of its own, so that "*.jpg" also shows
// IMG_0001.JPG. The wildcard, the descriptions and the filters' order stay
// the toolkit's.
void MatchAnyCase(wxFileDialog& dialog, const wxString& wildcard)
{
    const GtkCalls& gtk = Gtk();
    if (!gtk.listFilters || !gtk.freeList || !gtk.addPattern || !dialog.GetHandle() || wildcard.empty())
        return;
    // Split as the toolkit splits it: one filter per description, one
    // pattern per ';'-separated part.
    wxArrayString descriptions, lists;
    const int count = wxParseCommonDialogsFilter(wildcard, descriptions, lists);
    GSList* filters = gtk.listFilters(dialog.GetHandle());
    int index = 0;
    for (GSList* f = filters; f && index < count; f = f->next, ++index) {
        wxStringTokenizer patterns(lists[index], wxT(";"));
        while (patterns.HasMoreTokens()) {
            const wxString pattern = patterns.GetNextToken();
            const wxString anyCase = AnyCasePattern(pattern);
            if (anyCase != pattern)
                gtk.addPattern(f->data, anyCase.utf8_str());
        }
    }
    gtk.freeList(filters);
}

// GtkFileChooserConfirmation: GTK asks as usual, or takes the name without
// asking.
const int kGtkConfirm = 0, kGtkAcceptFilename = 1;

// GTK asks before a typed name that exists is replaced. When that name is
// to get an extension, it is not the file written: GTK takes it without
// asking, and AskForFile asks about the name it writes.
int OnConfirmOverwrite(void* chooser, void* wildcard)
{
    const wxString typed = ChooserPath(chooser);
    const wxString written =
        NameWithExtension(typed, FilterExtension(*static_cast<const wxString*>(wildcard), FilterInForce(chooser)));
    return written != typed ? kGtkAcceptFilename : kGtkConfirm;
}

void AskAboutTheNameWritten(wxFileDialog& dialog, const wxString* wildcard)
{
    const GtkCalls& gtk = Gtk();
    if (gtk.connect && dialog.GetHandle())
        gtk.connect(dialog.GetHandle(), "confirm-overwrite", reinterpret_cast<void (*)()>(&OnConfirmOverwrite),
                    const_cast<wxString*>(wildcard), nullptr, 0);
}

// The question GTK asks before a file is replaced, in its own Czech words
// and with its buttons; "Zrušit" is the default.
bool ReplaceConfirmed(wxWindow* parent, const wxString& title, const wxString& path)
{
    const wxFileName file(path);
    wxString folder = file.GetPath().AfterLast(wxT('/'));
    if (folder.empty())
        folder = wxT("/");
    wxMessageDialog question(parent,
                             Cz("Soubor nazvaný „") + file.GetFullName() + Cz("“ již existuje. Chcete jej nahradit?"),
                             title, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    question.SetExtendedMessage(Cz("V „") + folder +
                                Cz("“ již tento soubor existuje. Jeho nahrazením přepíšete celý jeho obsah."));
    question.SetYesNoLabels(Cz("Na&hradit"), Cz("&Zrušit"));
    return question.ShowModal() == wxID_YES;
}

// Brings the dialog back as the user left it: in the folder of `path`, with
// its name typed. GTK forgets the folder when the dialog hides and would
// show the working folder instead; the folder goes back as its own bytes.
void ReturnTo(wxFileDialog& dialog, const wxString& path)
{
    const wxFileName file(path);
    const wxString folder = file.GetPath().empty() ? wxString(wxT("/")) : file.GetPath();
    const GtkCalls& gtk = Gtk();
    if (gtk.setFolder && dialog.GetHandle())
        gtk.setFolder(dialog.GetHandle(), folder.fn_str());
    dialog.SetFilename(file.GetFullName());
}

} // namespace

// ---------------------------------------------------------------------------
// Asking
// ---------------------------------------------------------------------------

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
    MatchAnyCase(dialog, filter);
    dialog.SetFilterIndexFromExt(defaultExtension);
    const bool saving = (flags & wxFD_SAVE) != 0;
    const bool askToReplace = saving && (flags & wxFD_OVERWRITE_PROMPT) != 0;
    if (askToReplace)
        AskAboutTheNameWritten(dialog, &filter);

    for (;;) {
        if (dialog.ShowModal() != wxID_OK)
            return wxString();
        wxString path = dialog.GetPath();
        if (path.empty())
            path = ChooserPath(dialog.GetHandle());
        if (!saving)
            return path;
        const wxString written =
            NameWithExtension(path, FilterExtension(filter, FilterInForce(dialog.GetHandle())));
        if (written == path || !askToReplace || !wxFileName::Exists(written) ||
            ReplaceConfirmed(dialog.GetParent(), title, written))
            return written;
        // Not to be replaced: the user chooses again.
        ReturnTo(dialog, path);
    }
}
