// Settings files through the window: file dialogs answered by the test,
// the bytes on disk and the messages.
#include "GtkTest.h"
#include "GuiTest.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "FileLimits.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/strconv.h>

#include "ExpectExtra.h"
#include "mainwindow/Czech.h"
#include "mainwindow/Settings.h"

namespace {
void Save(_PairvexFrm* frame, const wxString& path)
{
    wxTEST_DIALOG(frame->SaveSettings(), ExpectFileDialog(path));
}

void Load(_PairvexFrm* frame, const wxString& path)
{
    wxTEST_DIALOG(frame->LoadSettings(), ExpectFileDialog(path));
}

void LoadAndFail(_PairvexFrm* frame, const wxString& path)
{
    wxTEST_DIALOG(frame->LoadSettings(), ExpectFileDialog(path),
                  ExpectMessage(Cz("Chyba čtení dat z disku."), wxT("Info")));
}

// Answers the next file dialog with a file given by the bytes of its name.
// The toolkit's SetPath takes UTF-8 text only, so the name goes to the
// native chooser itself, as a click on that file in the list would put it.
class ExpectNativeChoice : public wxExpectModalBase<wxFileDialog, ExpectNativeChoice> {
public:
    explicit ExpectNativeChoice(const std::string& bytes) : m_bytes(bytes) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override
    {
        typedef int (*SetFilename)(void*, const char*);
        typedef char* (*GetFilename)(void*);
        typedef void (*Release)(void*);
        const SetFilename set = GtkCall<SetFilename>("gtk_file_chooser_set_filename");
        const GetFilename get = GtkCall<GetFilename>("gtk_file_chooser_get_filename");
        const Release release = GtkCall<Release>("g_free");
        if (!set || !get || !release) {
            ADD_FAILURE() << "no GTK file chooser in the process";
            return wxID_CANCEL;
        }
        EXPECT_TRUE(set(dlg->GetHandle(), m_bytes.c_str()));
        wxStopWatch sw;
        for (;;) {
            char* chosen = get(dlg->GetHandle());
            if (chosen) {
                EXPECT_EQ(std::string(chosen), m_bytes);
                release(chosen);
                break;
            }
            if (sw.Time() > 5000) {
                ADD_FAILURE() << "the chooser did not take the name";
                break;
            }
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
        return wxID_OK;
    }

private:
    std::string m_bytes;
};

const char kDefaultText[] = "PVXdt|F|0|0|0.000000|1.000000|0|0|0|0||||F|F|1|2|2|95|1|0|F|F|F|0|0|F|F|F|FNL";
} // namespace

class SettingsFileTest : public MainWindowTest {
protected:
    TempDir dir;
};

TEST_F(SettingsFileTest, DefaultsGiveTheSeventySevenByteFile)
{
    const wxString path = dir.File(wxT("default.st3"));
    Save(frame, path);
    EXPECT_EQ(ReadFileBytes(path), std::string(kDefaultText));
    EXPECT_EQ(ReadFileBytes(path).size(), 77u);
}

TEST_F(SettingsFileTest, WrittenFileReadsBackEveryMember)
{
    frame->OffsetX = -12;
    frame->OffsetY = 7;
    frame->RotationAngle = 0.03;
    frame->SizeFactor = 1.025;
    frame->CropLeft = 1;
    frame->CropRight = 2;
    frame->CropTop = 3;
    frame->CropBottom = 4;
    frame->LeftFileName = dir.File(Cz("levý obraz 0001.jpg"));
    frame->RightFileName = dir.File(wxString(wxT('x'), 1500) + wxT(".jpg")); // beyond 1024 bytes
    frame->OutputFileName = dir.File(wxT("out0001.jpg"));
    frame->LeftLoaded = true;
    frame->RedSource = -1;
    frame->ColorReduction = 200;
    frame->JpgQuality = 80;
    frame->BatchCount = 12;
    frame->SwapLeftRight = frame->LiveColorsPlus = frame->SmartResize = true;
    frame->ResizeWidth = 1920;
    frame->ResizeHeight = 1080;
    frame->Image3DCreated = true;
    const wxString path = dir.File(wxT("all.st3"));
    Save(frame, path);

    PairvexState saved = *frame; // what was written
    frame->ResetOptions(1);
    Load(frame, path);
    EXPECT_EQ(frame->OffsetX, -12);
    EXPECT_EQ(frame->OffsetY, 7);
    EXPECT_EQ(frame->RotationAngle, 0.03);
    EXPECT_EQ(frame->SizeFactor, 1.025);
    EXPECT_EQ(frame->CropBottom, 4);
    EXPECT_EQ(frame->LeftFileName, saved.LeftFileName);
    EXPECT_EQ(frame->RightFileName, saved.RightFileName);
    EXPECT_EQ(frame->OutputFileName, saved.OutputFileName);
    EXPECT_TRUE(frame->LeftLoaded);
    EXPECT_FALSE(frame->RightLoaded);
    EXPECT_EQ(frame->RedSource, -1);
    EXPECT_EQ(frame->ColorReduction, 200);
    EXPECT_EQ(frame->JpgQuality, 80);
    EXPECT_EQ(frame->BatchCount, 12);
    EXPECT_TRUE(frame->SwapLeftRight && frame->LiveColorsPlus && frame->SmartResize);
    EXPECT_FALSE(frame->LiveColors);
    EXPECT_EQ(frame->ResizeWidth, 1920);
    EXPECT_TRUE(frame->Image3DCreated);
}

TEST_F(SettingsFileTest, DamagedFilesChangeNothingAndSaySo)
{
    const std::string cases[] = {
        "PVXdt|T|5",                                       // cut
        "pvxdt|F|0|0|0.000000|1.000000|0|0|0|0||||F|F|1|2|2|95|1|0|F|F|F|0|0|F|F|F|FNL", // magic in lower case
        "\xEF\xBB\xBF" + std::string(kDefaultText),        // a Unicode signature
        "",                                                // empty
        std::string(kDefaultText) + std::string((1 << 20), 'x'), // longer than any settings file
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 20));
        frame->OffsetX = 33;
        frame->LeftFileName = wxT("/keep/me.jpg");
        const wxString path = dir.File(wxT("bad.st3"));
        WriteFileBytes(path, bytes);
        LoadAndFail(frame, path);
        EXPECT_EQ(frame->OffsetX, 33);
        EXPECT_EQ(frame->LeftFileName, wxT("/keep/me.jpg"));
        EXPECT_EQ(frame->JpgQuality, 95);
    }
}

TEST_F(SettingsFileTest, AFileWhoseReadFailsChangesNothingAndSaysSo)
{
    // A read that fails on the disk: the process's own memory opens as a
    // regular file, and reading it from offset 0 (never mapped) fails with
    // an I/O error. Chosen with "Load" in "Extra Functions", as a user does.
    const wxString path = dir.File(wxT("mem.st3"));
    ASSERT_EQ(symlink("/proc/self/mem", path.fn_str()), 0);
    frame->OffsetX = 33;
    frame->JpgQuality = 60;
    frame->LeftFileName = wxT("/keep/me.jpg");
    frame->LeftLoaded = false;
    const std::string before = SettingsText(*frame);
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([&](Extra* dlg) {
                      wxTEST_DIALOG(Click(dlg->FindWindow(Extra::ID_WXBUTTON10)), ExpectFileDialog(path),
                                    ExpectMessage(Cz("Chyba čtení dat z disku."), wxT("Info")));
                      EXPECT_EQ(dlg->WxEdit1->GetValue(), wxT("/keep/me.jpg"));
                  }));
    EXPECT_EQ(SettingsText(*frame), before);
    EXPECT_EQ(frame->OffsetX, 33);
    EXPECT_EQ(frame->JpgQuality, 60);
}

TEST_F(SettingsFileTest, NameWithABarIsNotWritten)
{
    frame->LeftFileName = wxT("/pics/a|b.jpg");
    const wxString path = dir.File(wxT("bar.st3"));
    wxTEST_DIALOG(frame->SaveSettings(), ExpectFileDialog(path),
                  ExpectMessage(Cz("Chyba zápisu na disk."), wxT("Info")));
    EXPECT_FALSE(wxFileExists(path));
}

TEST_F(SettingsFileTest, CancelledDialogsDoNothing)
{
    frame->OffsetX = 4;
    Save(frame, wxString());
    Load(frame, wxString());
    EXPECT_EQ(frame->OffsetX, 4);
    wxArrayString files;
    EXPECT_EQ(wxDir::GetAllFiles(dir.path, &files), 0u);
}

TEST_F(SettingsFileTest, FullDiskKeepsTheOldFileAndSaysSo)
{
    // A settings file goes the same way as a picture: the write past the
    // limit fails (and ends nothing), and the old file stays whole.
    const wxString path = dir.File(wxT("keep.st3"));
    WriteFileBytes(path, kDefaultText);
    frame->OffsetX = 5;
    {
        FileSizeLimit limit(20);
        ASSERT_TRUE(limit.IsSet());
        wxTEST_DIALOG(frame->SaveSettings(), ExpectFileDialog(path),
                      ExpectMessage(Cz("Chyba zápisu na disk."), wxT("Info")));
    }
    EXPECT_EQ(ReadFileBytes(path), std::string(kDefaultText));
    EXPECT_EQ(FolderEntries(dir.path), std::vector<std::string>{"keep.st3"});
}

TEST_F(SettingsFileTest, ReplacedFileKeepsItsModeAndItsOtherNames)
{
    const wxString path = dir.File(wxT("private.st3")), other = dir.File(wxT("shared.st3"));
    WriteFileBytes(path, "old");
    ASSERT_EQ(chmod(path.fn_str(), 0600), 0);
    Save(frame, path);
    struct stat st;
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFileBytes(path), std::string(kDefaultText));

    ASSERT_EQ(link(path.fn_str(), other.fn_str()), 0);
    frame->OffsetX = 7;
    Save(frame, path);
    EXPECT_EQ(ReadFileBytes(other), ReadFileBytes(path));
    EXPECT_NE(ReadFileBytes(other), std::string(kDefaultText));
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(FolderEntries(dir.path), (std::vector<std::string>{"private.st3", "shared.st3"}));
}

TEST_F(SettingsFileTest, ANameThatIsNotUtf8KeepsNamingItsFile)
{
    // The program's file-name conversion keeps a byte that is not UTF-8 as a
    // stand-in character, which turns back into the same byte.
    const wxString standIn("caf\xE9.png", *wxConvFileName);
    ASSERT_EQ(standIn, wxString("caf") + wxUniChar(0x1000E9) + ".png");

    // A picture under a Latin-1 name.
    const std::string leftBytes = std::string(dir.path.fn_str()) + "/caf\xE9.png";
    ASSERT_TRUE(TestPattern(20, 10, 3).SaveFile(dir.File(wxT("plain.png")), wxBITMAP_TYPE_PNG));
    ASSERT_EQ(std::rename(dir.File(wxT("plain.png")).fn_str(), leftBytes.c_str()), 0);
    const wxString left(leftBytes.c_str(), *wxConvFileName);

    // Chosen in the open dialog and saved: the file holds the name's bytes.
    wxTEST_DIALOG(Click(frame->WxButton1), ExpectNativeChoice(leftBytes));
    ASSERT_EQ(frame->LeftFileName, left);
    ASSERT_TRUE(frame->LeftLoaded);
    EXPECT_TRUE(SameBytes(frame->LeftImage, TestPattern(20, 10, 3)));
    const wxString saved = dir.File(wxT("saved.st3"));
    Save(frame, saved);
    EXPECT_NE(ReadFileBytes(saved).find("|" + leftBytes + "|"), std::string::npos);

    // A settings file holding those bytes gives back the name of that file.
    const std::string text = "PVXdt|F|0|0|0.000000|1.000000|0|0|0|0|" + leftBytes +
                             "|||T|F|1|2|2|95|1|0|F|F|F|0|0|F|F|F|FNL";
    const wxString written = dir.File(wxT("written.st3"));
    WriteFileBytes(written, text);
    frame->ResetOptions(1);
    frame->LeftImage = wxImage();
    Load(frame, written);
    EXPECT_EQ(frame->LeftFileName, left);
    EXPECT_TRUE(wxFileExists(frame->LeftFileName));
    EXPECT_TRUE(frame->LeftLoaded);

    // Through the "Extra Functions" fields unchanged: "OK" stores the field,
    // and the window reloads the picture from it.
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([&](Extra* dlg) {
                      EXPECT_EQ(dlg->WxEdit1->GetValue(), left);
                      Click(dlg->FindWindow(Extra::ID_WXBUTTON4));
                  }));
    EXPECT_EQ(frame->LeftFileName, left);
    EXPECT_TRUE(SameBytes(frame->LeftImage, TestPattern(20, 10, 3)));

    // Saved again, byte for byte the file that was read.
    const wxString again = dir.File(wxT("again.st3"));
    Save(frame, again);
    EXPECT_EQ(ReadFileBytes(again), text);
}
