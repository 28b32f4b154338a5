// Every file dialog of the program: the patterns GTK is given, split the way
// GTK splits them, what GTK's filters let through, the first filter kept
// when a dialog reopens on a remembered photo, and the name a save dialog
// gives: the extension of the filter in force added to a bare name, and the
// question before that file is replaced.
#include <functional>
#include <vector>

#include <wx/filefn.h>
#include <wx/tokenzr.h>

#include "GtkTest.h"
#include "GuiTest.h"
#include "dialogs/Extra.h"
#include "mainwindow/Czech.h"
#include "mainwindow/FileDialogs.h"

namespace {

// A wildcard as the GTK file chooser gets it: one filter per description,
// each filter's pattern list cut at every ';' and nothing else.
struct GtkFilter {
    wxString description;
    std::vector<wxString> patterns;
};

std::vector<GtkFilter> AsGtkGetsIt(const wxString& wildcard)
{
    wxArrayString descriptions, lists;
    EXPECT_TRUE(wxParseCommonDialogsFilter(wildcard, descriptions, lists) > 0) << Utf8(wildcard);
    std::vector<GtkFilter> filters;
    for (size_t i = 0; i < lists.size(); ++i) {
        GtkFilter f{descriptions[i], {}};
        wxStringTokenizer patterns(lists[i], wxT(";"));
        while (patterns.HasMoreTokens())
            f.patterns.push_back(patterns.GetNextToken());
        filters.push_back(f);
    }
    return filters;
}

const char* const kOpenDescriptions[] = {
    "Obrazy (*.bmp, *.gif, *.jpg, *.png, *.jps, *.pns)", "BMP soubory (*.bmp)", "GIF soubory (*.gif)",
    "JPG soubory (*.jpg)", "PNG soubory (*.png)", "JPG stereo soubory (*.jps)", "PNG stereo soubory (*.pns)"};
const char* const kSaveDescriptions[] = {"BMP soubor (*.bmp)", "JPG soubor (*.jpg)", "PNG soubor (*.png)",
                                         "JPG stereo soubor (*.jps)", "PNG stereo soubor (*.pns)"};
const char* const kSettingsDescriptions[] = {"ST3 soubor (*.st3)"};

// GTK 3's GtkFileFilterInfo and the parts of it a pattern looks at.
struct GtkFileFilterInfo {
    int contains;
    const char* filename;
    const char* uri;
    const char* display_name;
    const char* mime_type;
};
const int kGtkFilterFilename = 1 << 0, kGtkFilterDisplayName = 1 << 2;

// Whether the filter GTK has in force in the dialog shows a file of that name.
bool GtkShows(wxFileDialog* dlg, const char* name)
{
    typedef void* (*GetFilter)(void*);
    typedef int (*Filter)(void*, const GtkFileFilterInfo*);
    static const GetFilter getFilter = GtkCall<GetFilter>("gtk_file_chooser_get_filter");
    static const Filter filter = GtkCall<Filter>("gtk_file_filter_filter");
    void* inForce = getFilter(dlg->GetHandle());
    EXPECT_NE(inForce, nullptr);
    const std::string path = "/tmp/" + std::string(name);
    const GtkFileFilterInfo info{kGtkFilterFilename | kGtkFilterDisplayName, path.c_str(), nullptr, name, nullptr};
    return inForce && filter(inForce, &info);
}

// Lets a test work with the dialog while it is open, then cancels it.
class WhileOpen : public wxExpectModalBase<wxFileDialog, WhileOpen> {
public:
    explicit WhileOpen(std::function<void(wxFileDialog*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override
    {
        m_act(dlg);
        return wxID_CANCEL;
    }

private:
    std::function<void(wxFileDialog*)> m_act;
};

// One file dialog: how it is opened, the descriptions it offers, and one
// name of its kind for each pattern of its first filter, in order.
struct DialogRow {
    const char* what;
    std::function<void(_PairvexFrm*, Extra*)> open;
    std::vector<const char*> descriptions;
    std::vector<const char*> firstFilterNames;
};

const std::vector<const char*> kPhotos = {"photo.bmp", "photo.gif", "photo.jpg", "photo.png", "pair.jps", "pair.pns"};

std::vector<DialogRow> EveryFileDialog()
{
    const std::vector<const char*> open(std::begin(kOpenDescriptions), std::end(kOpenDescriptions));
    const std::vector<const char*> save(std::begin(kSaveDescriptions), std::end(kSaveDescriptions));
    const std::vector<const char*> settings(std::begin(kSettingsDescriptions), std::end(kSettingsDescriptions));
    return {
        {"Open Left Image", [](_PairvexFrm* f, Extra*) { Click(f->WxButton1); }, open, kPhotos},
        {"Open Right Image", [](_PairvexFrm* f, Extra*) { Click(f->WxButton2); }, open, kPhotos},
        {"Save 3D Image",
         [](_PairvexFrm* f, Extra*) {
             f->Image3DCreated = true;
             Click(f->WxButton4);
         },
         save, {"picture.bmp"}},
        {"Browse First Left Image", [](_PairvexFrm*, Extra* d) { Click(d->WxButton6); }, open, kPhotos},
        {"Browse First Right Image", [](_PairvexFrm*, Extra* d) { Click(d->WxButton7); }, open, kPhotos},
        {"Browse First 3D Image", [](_PairvexFrm*, Extra* d) { Click(d->WxButton8); }, save, {"picture.bmp"}},
        {"Save Settings", [](_PairvexFrm*, Extra* d) { Click(d->WxButton11); }, settings, {"options.st3"}},
        {"Load Settings", [](_PairvexFrm*, Extra* d) { Click(d->WxButton10); }, settings, {"options.st3"}},
    };
}

// Waits for the chooser to select the name it was opened on, then reads
// which filter is in force. GTK drops the filter when the remembered file is
// one the filter hides; reading the index then trips a toolkit assertion.
class ExpectFilterAfterSelection : public wxExpectModalBase<wxFileDialog, ExpectFilterAfterSelection> {
public:
    ExpectFilterAfterSelection(const wxString& remembered, int* filterIndex)
        : m_remembered(remembered), m_filterIndex(filterIndex)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dlg) const override
    {
        wxStopWatch sw;
        while (dlg->GetPath() != m_remembered && sw.Time() < 5000) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        EXPECT_EQ(dlg->GetPath(), m_remembered);
        Pump(200);
        *m_filterIndex = dlg->GetFilterIndex();
        return wxID_CANCEL;
    }

private:
    wxString m_remembered;
    int* m_filterIndex;
};

} // namespace

TEST(PatternsWithoutSpaces, TrimsEveryPatternAndKeepsDescriptions)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"A (*.a, *.b)|*.a; *.b|B|*.b", "A (*.a, *.b)|*.a;*.b|B|*.b"},
        {"A| *.a ;\t*.b ", "A|*.a;*.b"},
        {"Only|*.st3", "Only|*.st3"},
        {"Spaced  description |*.x", "Spaced  description |*.x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(PatternsWithoutSpaces(wxString::FromUTF8(c.in))), c.out) << c.in;
}

TEST(AnyCasePattern, EveryLetterMatchesBothCasesAndTheRestStays)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"*.jpg", "*.[jJ][pP][gG]"},
        {"*.ST3", "*.[sS][tT]3"},
        {"IMG_?.*", "[iI][mM][gG]_?.*"},
        {"*", "*"},
        {"*.[jJ]pg", "*.[jJ][pP][gG]"},
        {"[]a]x", "[]a][xX]"},
        {"[!a-z]b", "[!a-z][bB]"},
        {"\\*a", "\\*[aA]"},
        {"a[bc", "[aA][bc"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(AnyCasePattern(wxString::FromUTF8(c.in))), c.out) << c.in;
}

TEST(SaveName, ABareNameGetsTheExtensionOfTheFilterInForce)
{
    const wxString images = ImageSaveWildcard();
    const struct {
        const char* wildcard;
        int index;
        const char* extension;
    } filters[] = {
        {"BMP soubor (*.bmp)|*.bmp|JPG soubor (*.jpg)|*.jpg", 0, "bmp"},
        {"BMP soubor (*.bmp)|*.bmp|JPG soubor (*.jpg)|*.jpg", 1, "jpg"},
        {"BMP soubor (*.bmp)|*.bmp|JPG soubor (*.jpg)|*.jpg", 2, ""},
        {"BMP soubor (*.bmp)|*.bmp|JPG soubor (*.jpg)|*.jpg", -1, ""},
        {"Obrazy|*.png;*.bmp", 0, "png"},
        {"Obrazy| *.png ; *.bmp", 0, "png"},
        {"Vše|*", 0, ""},
        {"Vše|*.*", 0, ""},
        {"Sady|*.st?", 0, ""},
        {"Archivy|*.tar.gz", 0, "tar.gz"},
        {"", 0, ""},
    };
    for (const auto& f : filters)
        EXPECT_EQ(Utf8(FilterExtension(wxString::FromUTF8(f.wildcard), f.index)), f.extension)
            << f.wildcard << " " << f.index;
    const char* const saved[] = {"bmp", "jpg", "png", "jps", "pns"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Utf8(FilterExtension(images, i)), saved[i]);
    EXPECT_EQ(Utf8(FilterExtension(SettingsWildcard(), 0)), "st3");

    const struct {
        const char* typed;
        const char* written;
    } names[] = {
        {"/d/test1", "/d/test1.jpg"},
        {"test1", "test1.jpg"},
        {"/d.x/test1", "/d.x/test1.jpg"},
        {"/d/photo.JPG", "/d/photo.JPG"},
        {"/d/a.b.c", "/d/a.b.c"},
        {"/d/x.xyz", "/d/x.xyz"},
        {"/d/.hidden", "/d/.hidden"},
        {"/d/name.", "/d/name."},
        {"/d/", "/d/"},
        {"", ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(Utf8(NameWithExtension(wxString::FromUTF8(n.typed), wxT("jpg"))), n.written) << n.typed;
    EXPECT_EQ(Utf8(NameWithExtension(wxT("/d/test1"), wxEmptyString)), "/d/test1");
}

class FileDialogsTest : public MainWindowTest {};

TEST_F(FileDialogsTest, EveryDialogGivesGtkPatternsWithoutSpacesThatMatchTheirKind)
{
    for (const DialogRow& row : EveryFileDialog()) {
        SCOPED_TRACE(row.what);
        Extra* extra = new Extra(frame, 1, wxT("Extra"));
        ExpectFileDialog::Last() = ExpectFileDialog::Seen();
        wxTEST_DIALOG(row.open(frame, extra), ExpectFileDialog(wxT("")));
        extra->Destroy();
        Pump();
        ASSERT_EQ(ExpectFileDialog::Last().count, 1);

        const std::vector<GtkFilter> filters = AsGtkGetsIt(ExpectFileDialog::Last().wildcard);
        ASSERT_EQ(filters.size(), row.descriptions.size());
        for (size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(Utf8(filters[i].description), row.descriptions[i]);
            ASSERT_FALSE(filters[i].patterns.empty());
            for (const wxString& pattern : filters[i].patterns) {
                EXPECT_FALSE(pattern.empty());
                EXPECT_EQ(pattern.find_first_of(wxT(" \t")), wxString::npos) << "\"" << Utf8(pattern) << "\"";
            }
        }

        // Each pattern of the filter in force when the dialog opens takes its
        // own kind of file, and none takes a text file.
        const std::vector<wxString>& first = filters.front().patterns;
        ASSERT_EQ(first.size(), row.firstFilterNames.size());
        for (size_t k = 0; k < first.size(); ++k)
            EXPECT_TRUE(wxMatchWild(first[k], row.firstFilterNames[k])) << Utf8(first[k]) << " " << row.firstFilterNames[k];
        for (const wxString& pattern : first)
            EXPECT_FALSE(wxMatchWild(pattern, wxT("notes.txt"))) << Utf8(pattern);
    }
}

TEST_F(FileDialogsTest, OpenDialogsReopenOnARememberedPhotoWithTheFirstFilter)
{
    TempDir dir;
    const wxString photo = dir.File(wxT("photo0001.jpg"));
    ASSERT_TRUE(TestPattern(8, 6, 1).SaveFile(photo, wxBITMAP_TYPE_JPEG));
    dir.File(wxT("notes.txt"), true);

    frame->LeftFileName = photo;
    frame->RightFileName = photo;
    for (wxButton* button : {frame->WxButton1, frame->WxButton2}) {
        SCOPED_TRACE(Utf8(button->GetLabel()));
        int index = -1;
        wxTEST_DIALOG(Click(button), ExpectFilterAfterSelection(photo, &index));
        EXPECT_EQ(index, 0);
    }

    Extra* extra = new Extra(frame, 1, wxT("Extra"));
    extra->WxEdit1->ChangeValue(photo);
    int index = -1;
    wxTEST_DIALOG(Click(extra->WxButton6), ExpectFilterAfterSelection(photo, &index));
    EXPECT_EQ(index, 0);
    extra->Destroy();
    Pump();
}

// ---------------------------------------------------------------------------
// What GTK's filters let through
// ---------------------------------------------------------------------------

TEST_F(FileDialogsTest, EveryFilterShowsItsKindWhateverTheCaseOfTheName)
{
    // Names as cameras, scanners and other systems write them, each with
    // the kind a filter must name to show it ("" for none of the program's).
    const struct {
        const char* name;
        const char* kind;
    } files[] = {
        {"IMG_0001.JPG", "jpg"}, {"DSC_0002.Jpg", "jpg"},  {"photo.jpg", "jpg"},     {"SCAN.PNG", "png"},
        {"old.BMP", "bmp"},      {"anim.GIF", "gif"},      {"PAIR.JPS", "jps"},      {"pair.Pns", "pns"},
        {"OPTIONS.ST3", "st3"},  {"notes.txt", ""},        {"photo.jpeg", ""},       {"IMG_0003.JPEG", ""},
        {"JPG", ""},             {"photo.jpg.txt", ""},    {"scan.pngx", ""},        {"x.JP", ""},
    };
    for (const DialogRow& row : EveryFileDialog()) {
        SCOPED_TRACE(row.what);
        Extra* extra = new Extra(frame, 1, wxT("Extra"));
        int opened = 0;
        wxTEST_DIALOG(row.open(frame, extra), WhileOpen([&](wxFileDialog* dlg) {
                          ++opened;
                          const std::vector<GtkFilter> filters = AsGtkGetsIt(dlg->GetWildcard());
                          ASSERT_EQ(filters.size(), row.descriptions.size());
                          for (size_t i = 0; i < filters.size(); ++i) {
                              SCOPED_TRACE(Utf8(filters[i].description));
                              dlg->SetFilterIndex(static_cast<int>(i));
                              // The filter in force is still the one the list names.
                              EXPECT_EQ(dlg->GetFilterIndex(), static_cast<int>(i));
                              for (const auto& file : files) {
                                  const wxString kind = wxString::FromUTF8(file.kind);
                                  bool named = false;
                                  for (const wxString& pattern : filters[i].patterns)
                                      named = named || (!kind.empty() && pattern == wxT("*.") + kind);
                                  EXPECT_EQ(GtkShows(dlg, file.name), named) << file.name;
                              }
                          }
                      }));
        extra->Destroy();
        Pump();
        EXPECT_EQ(opened, 1);
    }
}

// ---------------------------------------------------------------------------
// Save dialogs: the name written
// ---------------------------------------------------------------------------

namespace {

// One save dialog: how it is opened, the extensions of its filters in order,
// whether it asks before an existing file is replaced, whether it writes the
// file itself, and the name the program took from it.
struct SaveDialogRow {
    const char* what;
    std::function<void(_PairvexFrm*, Extra*)> open;
    std::vector<const char*> extensions;
    bool asksToReplace;
    bool writes;
    std::function<wxString(_PairvexFrm*, Extra*)> taken;
};

std::vector<SaveDialogRow> EverySaveDialog()
{
    const std::vector<const char*> images = {"bmp", "jpg", "png", "jps", "pns"};
    return {
        {"Save 3D Image", [](_PairvexFrm* f, Extra*) { Click(f->WxButton4); }, images, true, true,
         [](_PairvexFrm* f, Extra*) { return f->OutputFileName; }},
        {"Save Settings", [](_PairvexFrm*, Extra* d) { Click(d->WxButton11); }, {"st3"}, true, true,
         [](_PairvexFrm*, Extra*) { return wxString(); }},
        {"Browse First 3D Image", [](_PairvexFrm*, Extra* d) { Click(d->WxButton8); }, images, false, false,
         [](_PairvexFrm*, Extra* d) { return d->WxEdit3->GetValue(); }},
    };
}

// The kind a file's first bytes show.
std::string KindOfContent(const wxString& path)
{
    const std::string bytes = ReadFileBytes(path);
    if (bytes.compare(0, 2, "BM") == 0)
        return "bmp";
    if (bytes.compare(0, 2, "\xFF\xD8") == 0)
        return "jpg";
    if (bytes.compare(0, 4, "\x89PNG") == 0)
        return "png";
    if (bytes.compare(0, 5, "PVXdt") == 0)
        return "st3";
    return "?";
}

// The question before a file is replaced, answered with `answer`.
class ExpectReplaceQuestion : public wxExpectModal<wxMessageDialog> {
public:
    ExpectReplaceQuestion(const wxString& name, const wxString& folder, int answer)
        : wxExpectModal<wxMessageDialog>(answer), m_name(name), m_folder(folder), m_answer(answer)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        EXPECT_EQ(Utf8(dlg->GetMessage()),
                  Utf8(Cz("Soubor nazvaný „") + m_name + Cz("“ již existuje. Chcete jej nahradit?")));
        EXPECT_EQ(Utf8(dlg->GetExtendedMessage()),
                  Utf8(Cz("V „") + m_folder + Cz("“ již tento soubor existuje. Jeho nahrazením přepíšete celý jeho obsah.")));
        // GTK's own buttons, with GTK's mark of their access keys.
        EXPECT_EQ(Utf8(dlg->GetYesLabel()), "Na_hradit");
        EXPECT_EQ(Utf8(dlg->GetNoLabel()), Utf8(Cz("_Zrušit")));
        EXPECT_TRUE(dlg->GetMessageDialogStyle() & wxNO_DEFAULT);
        return m_answer;
    }

private:
    wxString m_name, m_folder;
    int m_answer;
};

// Answers a file dialog with `path`, and has the dialog on the screen before
// it closes, as a dialog the user answered was: GTK forgets its folder when
// the dialog hides. (The name is set before the dialog shows: on the screen,
// GTK would complete "test1" to an existing "test1.jpg" at once.)
class ExpectAnsweredOnScreen : public wxExpectModalBase<wxFileDialog, ExpectAnsweredOnScreen> {
public:
    ExpectAnsweredOnScreen(const wxString& path, int filter) : m_path(path), m_filter(filter) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override
    {
        dlg->SetFilterIndex(m_filter);
        dlg->SetPath(m_path);
        wxStopWatch sw;
        while (dlg->GetPath() != m_path && sw.Time() < 5000)
            Pump(5);
        dlg->Show();
        Pump(100);
        EXPECT_EQ(dlg->GetPath(), m_path);
        dlg->Hide();
        Pump();
        return wxID_OK;
    }

private:
    wxString m_path;
    int m_filter;
};

// Checks that a file dialog came back as the user left it: the same folder,
// the typed name and the same filter; then cancels it.
class ExpectReopened : public wxExpectModalBase<wxFileDialog, ExpectReopened> {
public:
    ExpectReopened(const wxString& folder, const char* name, int filter)
        : m_folder(folder), m_name(name), m_filter(filter)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dlg) const override
    {
        typedef char* (*GetText)(void*);
        typedef void (*Release)(void*);
        static const GetText getName = GtkCall<GetText>("gtk_file_chooser_get_current_name");
        static const GetText getFolder = GtkCall<GetText>("gtk_file_chooser_get_current_folder");
        static const Release release = GtkCall<Release>("g_free");
        // As the user sees it: on the screen. (The toolkit's GetDirectory()
        // tells what it was given, not what the chooser shows.)
        dlg->Show();
        Pump(100);
        char* name = getName(dlg->GetHandle());
        EXPECT_STREQ(name, m_name);
        release(name);
        EXPECT_EQ(dlg->GetFilterIndex(), m_filter);
        char* folder = getFolder(dlg->GetHandle());
        EXPECT_STREQ(folder, m_folder.utf8_str().data());
        release(folder);
        dlg->Hide();
        Pump();
        return wxID_CANCEL;
    }

private:
    wxString m_folder;
    const char* m_name;
    int m_filter;
};

} // namespace

// A main window with a 3D image to save.
class SaveDialogsTest : public Created3DImageTest {};

TEST_F(SaveDialogsTest, ABareNameGetsTheExtensionOfTheFilterInForce)
{
    for (const SaveDialogRow& row : EverySaveDialog()) {
        SCOPED_TRACE(row.what);
        for (size_t i = 0; i < row.extensions.size(); ++i) {
            const std::string ext = row.extensions[i];
            SCOPED_TRACE(ext);
            TempDir dir;
            Extra* extra = new Extra(frame, 1, wxT("Extra"));
            wxTEST_DIALOG(row.open(frame, extra), ExpectFileDialog(dir.File(wxT("test1")), static_cast<int>(i)));
            const wxString expected = dir.File(wxString::FromUTF8("test1." + ext));
            if (row.writes) {
                EXPECT_EQ(dir.Names(), std::vector<std::string>{"test1." + ext});
                // Written as the extension says: a stereo file is a JPEG or a PNG.
                const std::string kind = ext == "jps" ? "jpg" : ext == "pns" ? "png" : ext;
                EXPECT_EQ(KindOfContent(expected), kind);
            } else {
                EXPECT_EQ(dir.FileCount(), 0u);
            }
            const wxString taken = row.taken(frame, extra);
            if (!taken.empty() || !row.writes) {
                EXPECT_EQ(Utf8(taken), Utf8(expected));
            }
            extra->Destroy();
            Pump();
        }
    }
}

TEST_F(SaveDialogsTest, ANameWithAnExtensionIsWrittenAsTyped)
{
    for (const SaveDialogRow& row : EverySaveDialog()) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        // The last filter in force names another kind.
        const int filter = static_cast<int>(row.extensions.size()) - 1;
        Extra* extra = new Extra(frame, 1, wxT("Extra"));
        wxTEST_DIALOG(row.open(frame, extra), ExpectFileDialog(dir.File(wxT("photo.JPG")), filter));
        if (row.writes) {
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"photo.JPG"});
        }
        const wxString taken = row.taken(frame, extra);
        if (!taken.empty() || !row.writes) {
            EXPECT_EQ(Utf8(taken), Utf8(dir.File(wxT("photo.JPG"))));
        }
        extra->Destroy();
        Pump();
    }
    // The toolkit picks the writer by the extension whatever its case.
    EXPECT_EQ(frame->OutputFileName.AfterLast(wxT('/')), wxT("photo.JPG"));
}

TEST_F(SaveDialogsTest, ReplacingTheFileWrittenIsAskedAboutAndNoBringsTheDialogBack)
{
    for (const SaveDialogRow& row : EverySaveDialog()) {
        SCOPED_TRACE(row.what);
        const int filter = static_cast<int>(row.extensions.size()) > 1 ? 1 : 0;
        const wxString ext = wxString::FromUTF8(row.extensions[filter]);
        TempDir dir;
        const wxString existing = dir.File(wxT("test1.") + ext);
        ASSERT_TRUE(WriteFileBytes(existing, "old"));
        const wxString folder = dir.path.AfterLast(wxT('/'));
        frame->OutputFileName.clear();
        Extra* extra = new Extra(frame, 1, wxT("Extra"));

        if (!row.asksToReplace) {
            // No question at all: the name is taken, and nothing is written.
            wxTEST_DIALOG(row.open(frame, extra), ExpectFileDialog(dir.File(wxT("test1")), filter));
            EXPECT_EQ(row.taken(frame, extra), existing);
            EXPECT_EQ(ReadFileBytes(existing), "old");
            extra->Destroy();
            Pump();
            continue;
        }

        // "Zrušit": the dialog comes back with the name as typed; cancelling
        // it then leaves the old file alone.
        wxTEST_DIALOG(row.open(frame, extra), ExpectAnsweredOnScreen(dir.File(wxT("test1")), filter),
                      ExpectReplaceQuestion(wxT("test1.") + ext, folder, wxID_NO),
                      ExpectReopened(dir.path, "test1", filter));
        EXPECT_EQ(ReadFileBytes(existing), "old");
        EXPECT_EQ(dir.Names(), std::vector<std::string>{Utf8(wxT("test1.") + ext)});
        EXPECT_TRUE(frame->OutputFileName.empty());

        // "Nahradit": the file is replaced.
        wxTEST_DIALOG(row.open(frame, extra), ExpectFileDialog(dir.File(wxT("test1")), filter),
                      ExpectReplaceQuestion(wxT("test1.") + ext, folder, wxID_YES));
        EXPECT_NE(ReadFileBytes(existing), "old");
        EXPECT_EQ(KindOfContent(existing), Utf8(ext));
        EXPECT_EQ(dir.Names(), std::vector<std::string>{Utf8(wxT("test1.") + ext)});

        // Typed whole, the name is the one GTK itself asked about: no second
        // question.
        ASSERT_TRUE(WriteFileBytes(existing, "old"));
        wxTEST_DIALOG(row.open(frame, extra), ExpectFileDialog(existing, filter));
        EXPECT_EQ(KindOfContent(existing), Utf8(ext));
        extra->Destroy();
        Pump();
    }
}

TEST_F(SaveDialogsTest, GtkAsksAboutReplacingOnlyANameThatIsWrittenAsTyped)
{
    typedef void (*Emit)(void*, const char*, ...);
    const Emit emit = GtkCall<Emit>("g_signal_emit_by_name");
    // GtkFileChooserConfirmation: ask, or take the name without asking.
    const int kConfirm = 0, kAcceptFilename = 1;
    for (const SaveDialogRow& row : EverySaveDialog()) {
        if (!row.asksToReplace)
            continue;
        SCOPED_TRACE(row.what);
        TempDir dir;
        Extra* extra = new Extra(frame, 1, wxT("Extra"));
        int opened = 0;
        wxTEST_DIALOG(row.open(frame, extra), WhileOpen([&](wxFileDialog* dlg) {
                          ++opened;
                          const struct {
                              const char* typed;
                              int answer;
                          } cases[] = {{"test1", kAcceptFilename}, {"test1.jpg", kConfirm}, {"a.b.c", kConfirm}};
                          for (const auto& c : cases) {
                              SCOPED_TRACE(c.typed);
                              dlg->SetPath(dir.File(wxString::FromUTF8(c.typed)));
                              wxStopWatch sw;
                              while (dlg->GetPath().empty() && sw.Time() < 5000)
                                  Pump(2);
                              int answer = -1;
                              emit(dlg->GetHandle(), "confirm-overwrite", &answer);
                              EXPECT_EQ(answer, c.answer);
                          }
                      }));
        extra->Destroy();
        Pump();
        EXPECT_EQ(opened, 1);
    }
}
