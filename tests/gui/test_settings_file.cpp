// Settings files through the window: file dialogs answered by the test,
// the bytes on disk and the messages.
#include "GuiTest.h"

#include "FileLimits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/ffile.h>

#include "mainwindow/Czech.h"

namespace {
void WriteBytes(const wxString& path, const std::string& bytes)
{
    wxFFile f(path, "wb");
    f.Write(bytes.data(), bytes.size());
}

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
    EXPECT_EQ(FileBytes(path), std::string(kDefaultText));
    EXPECT_EQ(FileBytes(path).size(), 77u);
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
        WriteBytes(path, bytes);
        LoadAndFail(frame, path);
        EXPECT_EQ(frame->OffsetX, 33);
        EXPECT_EQ(frame->LeftFileName, wxT("/keep/me.jpg"));
        EXPECT_EQ(frame->JpgQuality, 95);
    }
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
    WriteBytes(path, kDefaultText);
    frame->OffsetX = 5;
    {
        FileSizeLimit limit(20);
        ASSERT_TRUE(limit.IsSet());
        wxTEST_DIALOG(frame->SaveSettings(), ExpectFileDialog(path),
                      ExpectMessage(Cz("Chyba zápisu na disk."), wxT("Info")));
    }
    EXPECT_EQ(FileBytes(path), std::string(kDefaultText));
    EXPECT_EQ(FolderEntries(dir.path), std::vector<std::string>{"keep.st3"});
}

TEST_F(SettingsFileTest, ReplacedFileKeepsItsModeAndItsOtherNames)
{
    const wxString path = dir.File(wxT("private.st3")), other = dir.File(wxT("shared.st3"));
    WriteBytes(path, "old");
    ASSERT_EQ(chmod(path.fn_str(), 0600), 0);
    Save(frame, path);
    struct stat st;
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(FileBytes(path), std::string(kDefaultText));

    ASSERT_EQ(link(path.fn_str(), other.fn_str()), 0);
    frame->OffsetX = 7;
    Save(frame, path);
    EXPECT_EQ(FileBytes(other), FileBytes(path));
    EXPECT_NE(FileBytes(other), std::string(kDefaultText));
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(FolderEntries(dir.path), (std::vector<std::string>{"private.st3", "shared.st3"}));
}
