// Every file dialog of the program: the patterns GTK is given, split the way
// GTK splits them, and the first filter kept when a dialog reopens on a
// remembered photo.
#include <functional>
#include <vector>

#include <wx/filefn.h>
#include <wx/tokenzr.h>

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
