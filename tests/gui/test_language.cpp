// The user's language for the texts GTK and the system write: the file
// chooser's buttons and places in Czech, the system's error texts in Czech
// UTF-8, and only the messages category taken from the locale, so settings
// keep '.' as their decimal point. Each test names cs_CZ.UTF-8 in the
// environment itself, as a Czech desktop does.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "GtkTest.h"
#include "GuiTest.h"
#include "mainwindow/Language.h"

namespace {

// The text of every GtkLabel inside a GTK widget, the widget included.
void CollectLabels(void* widget, std::vector<std::string>& labels)
{
    typedef unsigned long (*TypeOf)();
    typedef int (*IsA)(void*, unsigned long);
    typedef GList* (*Children)(void*);
    typedef void (*FreeList)(GList*);
    typedef const char* (*LabelText)(void*);
    static const TypeOf containerType = GtkCall<TypeOf>("gtk_container_get_type");
    static const TypeOf labelType = GtkCall<TypeOf>("gtk_label_get_type");
    static const IsA isA = GtkCall<IsA>("g_type_check_instance_is_a");
    static const Children children = GtkCall<Children>("gtk_container_get_children");
    static const FreeList freeList = GtkCall<FreeList>("g_list_free");
    static const LabelText labelText = GtkCall<LabelText>("gtk_label_get_label");
    if (isA(widget, labelType()))
        labels.push_back(labelText(widget));
    if (!isA(widget, containerType()))
        return;
    GList* list = children(widget);
    for (GList* l = list; l; l = l->next)
        CollectLabels(l->data, labels);
    freeList(list);
}

// The labels of the chooser's button for a GTK response.
std::vector<std::string> ButtonLabels(wxFileDialog* dlg, int response)
{
    typedef void* (*ForResponse)(void*, int);
    static const ForResponse forResponse = GtkCall<ForResponse>("gtk_dialog_get_widget_for_response");
    std::vector<std::string> labels;
    void* button = forResponse(dlg->GetHandle(), response);
    EXPECT_NE(button, nullptr) << response;
    if (button)
        CollectLabels(button, labels);
    return labels;
}

const int kGtkResponseAccept = -3, kGtkResponseCancel = -6;

// What a file dialog shows, read while it is open; the dialog is then
// cancelled.
struct ChooserTexts {
    std::vector<std::string> cancel, accept, all;
};

class ReadChooser : public wxExpectModalBase<wxFileDialog, ReadChooser> {
public:
    explicit ReadChooser(ChooserTexts* texts) : m_texts(texts) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override
    {
        dlg->Show();
        Pump(100);
        m_texts->cancel = ButtonLabels(dlg, kGtkResponseCancel);
        m_texts->accept = ButtonLabels(dlg, kGtkResponseAccept);
        CollectLabels(dlg->GetHandle(), m_texts->all);
        dlg->Hide();
        return wxID_CANCEL;
    }

private:
    ChooserTexts* m_texts;
};

bool Holds(const std::vector<std::string>& labels, const char* text)
{
    for (const std::string& l : labels)
        if (l == text)
            return true;
    return false;
}

std::string Category(int category)
{
    const char* name = std::setlocale(category, nullptr);
    return name ? name : "";
}

// The environment of a Czech desktop for the life of the object; the
// variables and the process's messages category are put back afterwards.
class CzechDesktop {
public:
    CzechDesktop() : m_messages(Category(LC_MESSAGES))
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(value != nullptr, value ? value : "");
        }
        setenv("LC_ALL", "cs_CZ.UTF-8", 1);
        unsetenv("LANGUAGE");
    }
    ~CzechDesktop()
    {
        for (size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i].first)
                setenv(kNames[i], m_saved[i].second.c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
        std::setlocale(LC_MESSAGES, m_messages.c_str());
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LANGUAGE"};
    std::string m_messages;
    std::vector<std::pair<bool, std::string>> m_saved;
};

// The program's language, taken as it starts on a Czech desktop.
void TakeCzech()
{
    UseDesktopLanguage();
    ASSERT_EQ(Category(LC_MESSAGES), "cs_CZ.UTF-8") << "the cs_CZ.UTF-8 locale is not installed (locale-gen)";
}

// Fixture: the program's language taken on a Czech desktop.
class CzechMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { TakeCzech(); }
    CzechDesktop desktop;
};

} // namespace

// The same with a main window, made after the language was taken.
class LanguageTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TakeCzech());
        MainWindowTest::SetUp();
    }
    CzechDesktop desktop;
};

TEST_F(LanguageTest, TheFileChooserSpeaksCzech)
{
    const struct {
        const char* what;
        std::function<void()> open;
        const char* accept;
    } dialogs[] = {
        {"Open Left Image", [this] { Click(frame->WxButton1); }, "_Otevřít"},
        {"Save Settings", [this] { frame->SaveSettings(); }, "_Uložit"},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        ChooserTexts texts;
        wxTEST_DIALOG(d.open(), ReadChooser(&texts));
        EXPECT_EQ(texts.cancel, std::vector<std::string>{"_Zrušit"});
        EXPECT_EQ(texts.accept, std::vector<std::string>{d.accept});
        // The places beside the folder.
        EXPECT_TRUE(Holds(texts.all, "Další umístění"));
        EXPECT_FALSE(Holds(texts.all, "Other Locations"));
    }
}

TEST_F(CzechMessagesTest, SystemErrorTextsAreTheSystemsCzechInUtf8)
{
    // Twice, with the process's own texts asked for in between: each keeps
    // its own character set.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Utf8(SystemErrorText(ENOSPC)), "Na zařízení není volné místo");
        EXPECT_EQ(Utf8(SystemErrorText(EACCES)), "Operace zamítnuta");
        EXPECT_EQ(Utf8(SystemErrorText(99999)), "Neznámá chyba 99999");
        EXPECT_STREQ(std::strerror(ENOSPC), "No space left on device");
    }
}

TEST_F(CzechMessagesTest, TheToolkitsAndGLibsErrorTextsStayReadable)
{
    // The toolkit reads the system's text through the C locale, GLib from
    // the locale's character set: in Czech without that set they would come
    // out empty, broken or with a '?' for each accented letter.
    EXPECT_EQ(Utf8(wxSysErrorMsgStr(ENOSPC)), "No space left on device");
    typedef const char* (*GStrerror)(int);
    const GStrerror gStrerror = GtkCall<GStrerror>("g_strerror");
    EXPECT_STREQ(gStrerror(EACCES), "Permission denied");
    SystemErrorText(EACCES);
    EXPECT_STREQ(gStrerror(ENOENT), "No such file or directory");
    EXPECT_EQ(Utf8(wxSysErrorMsgStr(EACCES)), "Permission denied");
}

TEST(Language, TheProgramsStartTakesOnlyTheMessagesCategory)
{
    // The start on a Czech desktop, in a process whose messages are in the
    // "C" locale.
    CzechDesktop desktop;
    std::setlocale(LC_MESSAGES, "C");
    ASSERT_TRUE(wxGetApp().OnInit());
    EXPECT_EQ(Category(LC_MESSAGES), "cs_CZ.UTF-8");
    for (int category : {LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY})
        EXPECT_EQ(Category(category), "C") << category;
    char number[32];
    std::snprintf(number, sizeof number, "%f", 0.03);
    EXPECT_STREQ(number, "0.030000");

    // A settings file written now keeps '.' and reads back.
    _PairvexFrm* frame = wxDynamicCast(wxGetApp().GetTopWindow(), _PairvexFrm);
    ASSERT_NE(frame, nullptr);
    TempDir dir;
    const wxString path = dir.File(wxT("options.st3"));
    frame->RotationAngle = 0.03;
    frame->SizeFactor = 1.025;
    wxTEST_DIALOG(frame->SaveSettings(), ExpectFileDialog(path));
    EXPECT_NE(ReadFileBytes(path).find("|0.030000|1.025000|"), std::string::npos) << ReadFileBytes(path);
    frame->ResetOptions(1);
    wxTEST_DIALOG(frame->LoadSettings(), ExpectFileDialog(path));
    EXPECT_EQ(frame->RotationAngle, 0.03);
    EXPECT_EQ(frame->SizeFactor, 1.025);

    // And the chooser it opens speaks Czech.
    ChooserTexts texts;
    wxTEST_DIALOG(Click(frame->WxButton1), ReadChooser(&texts));
    EXPECT_EQ(texts.cancel, std::vector<std::string>{"_Zrušit"});
    DestroyAllWindows();
}
