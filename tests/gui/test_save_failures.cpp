// A save that fails says why: the 3D image, the settings file and the
// batch each show their first sentence with the warning icon and, below
// it, the system's own text for the call that failed or what the program
// found. Nothing is left behind in place of a good file; a file written in
// place whose old content could not be put back names the copy that keeps
// it.
#include "GtkTest.h"
#include "GuiTest.h"

#include "FileLimits.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/ffile.h>
#include <wx/timer.h>

#include "mainwindow/Czech.h"
#include "mainwindow/Language.h"
#include "mainwindow/SaveMessages.h"
#include "mainwindow/WarningBox.h"

namespace {
const char kSaveFailed[] = "3D obraz se nepodařilo uložit.";
const char kSettingsFailed[] = "Chyba zápisu na disk.";
const char kBatchFailed[] = "Chyba při ukládání 3D obrazu. Možná není dost místa na disku.";

wxString SystemSaid(const wxString& name, int error)
{
    return Cz("Při zápisu souboru „") + name + Cz("“ systém ohlásil: ") + SystemErrorText(error) + wxT(".");
}

void Picture(const wxString& path, int w, int h, int seed)
{
    ASSERT_TRUE(TestPattern(w, h, seed).SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}
} // namespace

class SaveFailureTest : public Created3DImageTest {
protected:
    void SaveAndExpect(const wxString& path, const wxString& reason)
    {
        wxTEST_DIALOG(Click(frame->WxButton4), ExpectFileDialog(path),
                      ExpectWarning(Cz(kSaveFailed), Cz("Varování"), reason));
    }
    TempDir dir;
};

TEST_F(SaveFailureTest, ExtensionWithoutAWriterIsNamed)
{
    const wxString path = dir.File(wxT("picture.xyz"));
    SaveAndExpect(path, Cz("Soubory s příponou „xyz“ program ukládat neumí; zvolte příponu bmp, jpg, png, jps nebo "
                           "pns."));
    EXPECT_FALSE(wxFileExists(path));
}

TEST_F(SaveFailureTest, FileSizeLimitGivesTheSystemsTextAndKeepsTheOldFile)
{
    const wxString path = dir.File(wxT("keep.bmp"));
    WriteFileBytes(path, "old bytes");
    {
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.IsSet());
        SaveAndExpect(path, SystemSaid(path, EFBIG));
    }
    EXPECT_EQ(ReadFileBytes(path), "old bytes");
    EXPECT_EQ(FolderEntries(dir.path), std::vector<std::string>{"keep.bmp"});
}

TEST_F(SaveFailureTest, FullDiskGivesTheSystemsText)
{
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    ASSERT_TRUE(disk.FillLeaving(4 * 1024));
    const wxString path = disk.File(wxT("full.bmp"));
    SaveAndExpect(path, SystemSaid(path, ENOSPC));
    EXPECT_FALSE(wxFileExists(path));
}

TEST_F(SaveFailureTest, FifoIsNoFileToSaveInto)
{
    const wxString path = dir.File(wxT("pipe.png"));
    ASSERT_EQ(mkfifo(path.fn_str(), 0644), 0);
    SaveAndExpect(path, Cz("„") + path + Cz("“ není soubor, ale složka, roura nebo zařízení; nelze do něj uložit."));
}

TEST_F(SaveFailureTest, SettingsFileSaysWhyUnderItsOwnCaption)
{
    const wxString path = dir.File(wxT("options.st3"));
    WriteFileBytes(path, "old settings");
    {
        FileSizeLimit limit(20);
        ASSERT_TRUE(limit.IsSet());
        wxTEST_DIALOG(frame->SaveSettings(), ExpectFileDialog(path),
                      ExpectWarning(Cz(kSettingsFailed), wxT("Info"), SystemSaid(path, EFBIG)));
    }
    EXPECT_EQ(ReadFileBytes(path), "old settings");

    // A name that would not read back is never written.
    frame->LeftFileName = wxT("/pics/a|b.jpg");
    wxTEST_DIALOG(frame->SaveSettings(), ExpectFileDialog(path),
                  ExpectWarning(Cz(kSettingsFailed), wxT("Info"), SettingsNamesFailureReason()));
    EXPECT_EQ(ReadFileBytes(path), "old settings");
}

TEST_F(SaveFailureTest, BatchNamesTheOutputThatFailedAndWhy)
{
    for (int n = 1; n <= 3; ++n) {
        Picture(dir.File(wxString::Format(wxT("left%d.png"), n)), 40, 30, n);
        Picture(dir.File(wxString::Format(wxT("right%d.png"), n)), 40, 30, 50 + n);
    }
    frame->LeftFileName = dir.File(wxT("left1.png"));
    frame->RightFileName = dir.File(wxT("right1.png"));
    // The second output is a folder: the first pass writes, the second
    // stops the batch.
    ASSERT_TRUE(wxMkdir(dir.File(wxT("out2.bmp"))));
    frame->OutputFileName = dir.File(wxT("out1.bmp"));
    frame->BatchCount = 3;
    frame->BatchRequested = true;
    const wxString failed = dir.File(wxT("out2.bmp"));
    wxTEST_DIALOG(frame->RunBatch(),
                  ExpectWarning(Cz(kBatchFailed), Cz("Varování"),
                                Cz("„") + failed + Cz("“ není soubor, ale složka, roura nebo zařízení; nelze do "
                                                       "něj uložit.")));
    EXPECT_TRUE(wxFileExists(dir.File(wxT("out1.bmp"))));
    EXPECT_FALSE(wxFileExists(dir.File(wxT("out3.bmp"))));
}

// ---------------------------------------------------------------------------
// Files written in place
// ---------------------------------------------------------------------------

namespace {
// Expects the warning of a failed 3D image save whose reason is `reason`,
// then the note naming the one copy of the old content that `folder` holds
// when the warning shows.
class ExpectWarningNamingTheCopy : public wxExpectModal<wxMessageDialog> {
public:
    ExpectWarningNamingTheCopy(const wxString& reason, const wxString& folder)
        : wxExpectModal<wxMessageDialog>(wxID_OK), m_reason(reason), m_folder(folder)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        EXPECT_EQ(dlg->GetMessage(), Cz(kSaveFailed));
        EXPECT_EQ(dlg->GetTitle(), Cz("Varování"));
        EXPECT_TRUE(dlg->GetMessageDialogStyle() & wxICON_WARNING);
        const std::vector<std::string> names = FolderEntries(m_folder);
        EXPECT_EQ(names.size(), 1u);
        const wxString copy = names.empty() ? wxString() : m_folder + wxT("/") + wxString::FromUTF8(names[0].c_str());
        EXPECT_EQ(dlg->GetExtendedMessage(),
                  m_reason + wxT(" ") +
                      Cz("Soubor se přepisoval na místě a jeho původní obsah se do něj nepodařilo vrátit: soubor teď "
                         "neobsahuje ani původní, ani celý nový obsah. Původní obsah zůstal uložen v souboru „") +
                      copy + Cz("“."));
        return wxID_OK;
    }

private:
    wxString m_reason;
    wxString m_folder;
};
} // namespace

TEST_F(SaveFailureTest, InPlaceWriteThatCannotPutTheOldContentBackNamesTheCopy)
{
    // The disk fails every write after its first 100 bytes: neither the new
    // picture (some hundred bytes of PNG) nor the old one can be written.
    TempDir temporary;
    TemporaryFilesIn temporaryFiles(temporary.path);
    DiskFaults faults;
    faults.writable = 100;
    const std::string old(30000, 'o');
    FailingDisk disk(old, faults);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    const wxString path = disk.File();
    wxTEST_DIALOG(Click(frame->WxButton4), ExpectFileDialog(path),
                  ExpectWarningNamingTheCopy(SystemSaid(path, EIO), temporary.path));
    const std::vector<std::string> kept = temporary.Names();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(ReadFileBytes(temporary.File(wxString::FromUTF8(kept[0].c_str()))) == old);
}

TEST_F(SaveFailureTest, InPlaceWriteWithNoRoomForACopyLeavesTheFileAndSaysWhy)
{
    // The file's folder takes no new file and the temporary files' disk is
    // full.
    SmallDisk full(256 * 1024);
    if (!full.IsMounted())
        GTEST_SKIP() << full.WhyNot();
    ASSERT_TRUE(full.FillLeaving(4096));
    TemporaryFilesIn temporaryFiles(full.path);
    const std::string old(30000, 'o');
    FailingDisk disk(old, DiskFaults());
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    const wxString path = disk.File();
    SaveAndExpect(path, Cz("Soubor „") + path +
                            Cz("“ lze přepsat jen na místě, ale kopii jeho původního obsahu se předem nepodařilo "
                               "vytvořit; soubor proto zůstal beze změny. Systém ohlásil: ") +
                            SystemErrorText(ENOSPC) + wxT("."));
    EXPECT_TRUE(disk.Content() == old);
    EXPECT_EQ(disk.BytesWritten(), 0u);
}

TEST_F(SaveFailureTest, InPlaceWriteOnAFullCopyOnWriteDiskLeavesTheFileAndSaysWhy)
{
    // A picture with a second name on a btrfs whose data and records share
    // one pool, filled to the last byte and freed by about 256 KB: every
    // overwritten block would need a new one, and so would putting the old
    // ones back.
    CopyOnWriteDisk disk(64 << 20, true);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    const wxString path = disk.File(wxT("picture.bmp"));
    const std::string old(1 << 20, 'o');
    ASSERT_TRUE(WriteFileBytes(path, old));
    ASSERT_EQ(link(path.fn_str(), disk.File(wxT("second.bmp")).fn_str()), 0);
    ASSERT_TRUE(disk.FillToTheLastByteThenFree(256 << 10));
    SaveAndExpect(path, Cz("Na disku není dost místa na to, aby se soubor „") + path +
                            Cz("“ dal bezpečně přepsat i s možností vrátit jeho původní obsah; soubor proto zůstal "
                               "beze změny."));
    EXPECT_TRUE(ReadFileBytes(path) == old);
    EXPECT_EQ(FolderEntries(disk.path), (std::vector<std::string>{"fillers", "picture.bmp", "second.bmp"}));
}

// ---------------------------------------------------------------------------
// The box as GTK shows it
// ---------------------------------------------------------------------------

namespace {
// The GTK message dialog on the screen, or null.
void* ShownMessageDialog()
{
    const auto toplevels = GtkCall<GList* (*)()>("gtk_window_list_toplevels");
    const auto freeList = GtkCall<void (*)(GList*)>("g_list_free");
    const auto messageType = GtkCall<unsigned long (*)()>("gtk_message_dialog_get_type");
    const auto isA = GtkCall<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    const auto visible = GtkCall<int (*)(void*)>("gtk_widget_get_mapped");
    void* found = nullptr;
    GList* windows = toplevels();
    for (GList* w = windows; w; w = w->next)
        if (isA(w->data, messageType()) && visible(w->data))
            found = w->data;
    freeList(windows);
    return found;
}
} // namespace

TEST_F(MainWindowTest, WarningBoxShowsTheWarningSign)
{
    // GTK 3 draws no sign for the kind of message by itself.
    const auto imageOf = GtkCall<void* (*)(void*)>("gtk_message_dialog_get_image");
    const auto iconName = GtkCall<void (*)(void*, const char**, int*)>("gtk_image_get_icon_name");
    const auto respond = GtkCall<void (*)(void*, int)>("gtk_dialog_response");
    ASSERT_TRUE(imageOf && iconName && respond);

    std::string sign = "(no dialog seen)";
    wxTimer look;
    int tries = 0;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        void* dialog = ShownMessageDialog();
        if (!dialog && ++tries < 250)
            return;
        look.Stop();
        if (!dialog)
            return;
        sign = "(no sign)";
        if (void* image = imageOf(dialog)) {
            const char* name = nullptr;
            int size = 0;
            iconName(image, &name, &size);
            sign = name ? name : "(a picture without a name)";
        }
        respond(dialog, -5); // GTK_RESPONSE_OK
    });
    look.Start(20);
    {
        RealDialogs real;
        ShowWarningBox(frame, Cz("Varování"), Cz(kSaveFailed), Cz("Důvod."));
    }
    look.Stop();
    EXPECT_EQ(sign, "dialog-warning");
}
