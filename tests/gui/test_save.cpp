// "Save 3D Image" end to end: the command, the file dialog answered by the
// test, and the file written.
#include "GuiTest.h"

#include "FileLimits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/ffile.h>

#include "mainwindow/Compose.h"
#include "mainwindow/Czech.h"

namespace {
// Clicks the save button and answers the file dialog that follows with path; wxTEST_DIALOG fails
// the test if that dialog does not appear or if any other modal dialog shows during the click.
void SaveAs(_PairvexFrm* frame, const wxString& path)
{
    wxTEST_DIALOG(Click(frame->WxButton4), ExpectFileDialog(path));
}

// Like SaveAs, but the save must also end in the Czech warning box with this text and caption, so
// a save that fails without saying so fails the test.
void SaveAsAndFail(_PairvexFrm* frame, const wxString& path)
{
    wxTEST_DIALOG(Click(frame->WxButton4), ExpectFileDialog(path),
                  ExpectMessage(Cz("3D obraz se nepodařilo uložit."), Cz("Varování")));
}

// Names in the folder, to see that no temporary file stays behind.
size_t FileCount(const TempDir& dir)
{
    wxArrayString files;
    // GetAllFiles with its default flags also counts files in subfolders and hidden files, so a
    // leftover temporary file whose name starts with a dot is still counted.
    wxDir::GetAllFiles(dir.path, &files);
    return files.size();
}
} // namespace

// Each test starts from a created 3D image and gets its own temporary folder for the files it
// writes; the assertions below expect each picture of the pair to be 100 by 50.
class SaveTest : public Created3DImageTest {
protected:
    TempDir dir;
};

TEST_F(SaveTest, RefusesBeforeA3DImageExists)
{
    // With the flag cleared, menu command 1069 must refuse with the warning, and the output name
    // must stay unset.
    frame->Image3DCreated = false;
    wxTEST_DIALOG(ChooseMenu(frame, 1069),
                  ExpectMessage(Cz("Nejdříve 3D obraz vytvořte, pak ho můžete uložit."), Cz("Varování")));
    EXPECT_TRUE(frame->OutputFileName.empty());
}

TEST_F(SaveTest, CancelledDialogWritesNothing)
{
    SaveAs(frame, wxString());
    // A cancelled dialog must leave both the output name and the folder empty.
    EXPECT_TRUE(frame->OutputFileName.empty());
    EXPECT_EQ(FileCount(dir), 0u);
}

TEST_F(SaveTest, JpegIsCroppedResizedAndWrittenAtTheSetQuality)
{
    // Quality, crop and resize all go into the written file; the size check below covers the
    // resize, and the byte comparison covers the rest.
    frame->JpgQuality = 40;
    frame->CropLeft = 10;
    frame->CropTop = 5;
    frame->CropRight = 90;
    frame->CropBottom = 45;
    frame->ResizeWidth = 32;
    frame->ResizeHeight = 20;
    const wxString path = dir.File(wxT("out.jpg"));
    SaveAs(frame, path);
    EXPECT_EQ(frame->OutputFileName, path);

    // The same picture written by the toolkit at quality 40 gives the same bytes.
    Composition c = ComposePipeline(*frame, ModeSave, StereoNone);
    wxImage expected;
    ASSERT_TRUE(BuildSaveImage(*frame, c, StereoNone, expected));
    EXPECT_EQ(expected.GetSize(), wxSize(32, 20));
    expected.SetOption(wxIMAGE_OPTION_QUALITY, 40);
    const wxString reference = dir.File(wxT("reference.jpg"));
    ASSERT_TRUE(expected.SaveFile(reference, wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(reference));
    // Two files: the output and the reference, so the save left no temporary file behind.
    EXPECT_EQ(FileCount(dir), 2u);
}

TEST_F(SaveTest, StereoFileHasTheBaseLeftAndTheMovingImageRight)
{
    const wxString path = dir.File(wxT("pair.pns"));
    SaveAs(frame, path);
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(path, wxBITMAP_TYPE_PNG));
    // Two 100 by 50 pictures side by side give 200 by 50, written as PNG under the .pns name with
    // no alpha and no mask; the left half must equal RightImage and the right half LeftImage.
    EXPECT_EQ(saved.GetSize(), wxSize(200, 50));
    EXPECT_FALSE(saved.HasAlpha());
    EXPECT_FALSE(saved.HasMask());
    EXPECT_TRUE(SameBytes(saved.GetSubImage(wxRect(0, 0, 100, 50)), frame->RightImage));
    EXPECT_TRUE(SameBytes(saved.GetSubImage(wxRect(100, 0, 100, 50)), frame->LeftImage));

    // Opened again, the stereo file gives back the same pair.
    const wxImage left = frame->LeftImage.Copy();
    // Opening the stereo file with the open button must split it back so that LeftImage holds the
    // same bytes as before.
    wxTEST_DIALOG(Click(frame->WxButton1), ExpectFileDialog(path));
    EXPECT_TRUE(SameBytes(frame->LeftImage, left));
}

TEST_F(SaveTest, ShiftedStereoFileHasBlackFirstColumnsOnTheRight)
{
    // With OffsetX 10, the right half's first 10 columns (x 100 to 109) are black, and column 110
    // holds the moving picture's column 0.
    frame->OffsetX = 10;
    const wxString path = dir.File(wxT("shifted.pns"));
    SaveAs(frame, path);
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(path, wxBITMAP_TYPE_PNG));
    for (int x = 100; x < 110; ++x)
        EXPECT_EQ(saved.GetRed(x, 20) + saved.GetGreen(x, 20) + saved.GetBlue(x, 20), 0) << x;
    EXPECT_EQ(saved.GetRed(110, 20), frame->LeftImage.GetRed(0, 20));
}

TEST_F(SaveTest, ResizedJpegStereoFileIsTwiceTheSizeWide)
{
    // The resize applies to each half, so 1920 by 1080 per picture gives a 3840 by 1080 JPEG.
    frame->ResizeWidth = 1920;
    frame->ResizeHeight = 1080;
    const wxString path = dir.File(wxT("hd.jps"));
    SaveAs(frame, path);
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(path, wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(saved.GetSize(), wxSize(3840, 1080));
}

TEST_F(SaveTest, FailedSavesSayItAndWriteNothing)
{
    // Each case must fail with the warning, write no file and leave no temporary file; the
    // upper-case JPS case expects the extension to be matched case by case.
    struct Case {
        const char* name;
        int cropRight;
        int resizeWidth, resizeHeight;
    } cases[] = {
        {"upper.JPS", 0, 0, 0},          // no writer for the extension
        {"anim.gif", 0, 0, 0},           // a format without a writer
        {"cropped.png", 500, 0, 0},      // a crop outside the picture
        {"resized.png", 0, 640, 0},      // a resize height of 0
        {"huge.png", 0, 2147483647, 2147483647}, // too large to allocate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->CropLeft = 0;
        frame->CropTop = 0;
        frame->CropRight = c.cropRight;
        // CropBottom is set to 40 only when a crop is tested, so in that case only the right edge
        // lies outside the picture.
        frame->CropBottom = c.cropRight ? 40 : 0;
        frame->ResizeWidth = c.resizeWidth;
        frame->ResizeHeight = c.resizeHeight;
        const wxString path = dir.File(wxString::FromUTF8(c.name));
        SaveAsAndFail(frame, path);
        EXPECT_FALSE(wxFileExists(path));
        // The chosen name is kept as the output name even though the save failed.
        EXPECT_EQ(frame->OutputFileName, path);
    }
    EXPECT_EQ(FileCount(dir), 0u);
}

TEST_F(SaveTest, ExistingFileSurvivesAFailedSave)
{
    const wxString path = dir.File(wxT("keep.png"));
    {
        // The wxFFile closes when the block ends, so the old content is on disk before the save.
        wxFFile f(path, "wb");
        f.Write("precious", 8);
    }
    frame->CropRight = 1000; // invalid: nothing may be written
    // The invalid crop must fail before anything touches the file: the old bytes stay, and no
    // second file appears.
    SaveAsAndFail(frame, path);
    EXPECT_EQ(ReadFileBytes(path), "precious");
    EXPECT_EQ(FileCount(dir), 1u);

    // A valid save replaces it.
    frame->CropRight = 0;
    // A valid save to the same name must replace the file rather than add another one, so the
    // count stays 1.
    SaveAs(frame, path);
    wxImage saved;
    EXPECT_TRUE(saved.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(FileCount(dir), 1u);
}

// ---------------------------------------------------------------------------
// Full disks and replaced files
// ---------------------------------------------------------------------------

TEST_F(SaveTest, FileSizeLimitFailsEveryFormatAndKeepsTheOldFile)
{
    // A write past ulimit -f used to end the program (SIGXFSZ), and the
    // JPEG, PNG and PCX writers reported success on a failed write.
    frame->LeftImage = TestPattern(300, 200, 1);
    // 300 by 200 patterns make every format's output larger than the 1024-byte limit.
    frame->RightImage = TestPattern(300, 200, 100);
    const std::string old = "the old picture";
    for (const char* leaf : {"photo.png", "photo.jpg", "photo.jps", "photo.pns", "photo.pcx", "photo.bmp"}) {
        SCOPED_TRACE(leaf);
        const wxString path = dir.File(wxString::FromUTF8(leaf));
        {
            wxFFile f(path, "wb");
            f.Write(old.data(), old.size());
        }
        // The folder listing is taken before the save, so any temporary file left after the
        // failure shows up as a difference.
        const std::vector<std::string> entries = FolderEntries(dir.path);
        {
            // The limit is held only inside the block, around the save.
            FileSizeLimit limit(1024);
            ASSERT_TRUE(limit.IsSet());
            SaveAsAndFail(frame, path);
        }
        EXPECT_EQ(ReadFileBytes(path), old);
        EXPECT_EQ(FolderEntries(dir.path), entries);
    }
}

TEST_F(SaveTest, NearlyFullDiskFailsAndKeepsTheOldFile)
{
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    frame->LeftImage = TestPattern(300, 200, 1);
    frame->RightImage = TestPattern(300, 200, 100);
    const std::string old = "the old picture";
    const wxString path = disk.File(wxT("photo.png"));
    {
        wxFFile f(path, "wb");
        f.Write(old.data(), old.size());
    }
    // Less than the smallest PNG this pair gives.
    ASSERT_TRUE(disk.FillLeaving(1024));
    // The listing is taken after the disk is filled, so it compares only what the failed save
    // added or removed.
    const std::vector<std::string> entries = FolderEntries(disk.path);
    SaveAsAndFail(frame, path);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FolderEntries(disk.path), entries);
}

TEST_F(SaveTest, ReplacedPictureKeepsItsModeAndItsOtherNames)
{
    // The extra name is a hard link: a save that put a new file under path would leave other with
    // the old bytes and a link count of 1, while the test needs both names to show the new 100 by
    // 50 picture.
    const wxString path = dir.File(wxT("private.png")), other = dir.File(wxT("same-picture.png"));
    {
        wxFFile f(path, "wb");
        f.Write("old", 3);
    }
    ASSERT_EQ(chmod(path.fn_str(), 0600), 0);
    ASSERT_EQ(link(path.fn_str(), other.fn_str()), 0);
    SaveAs(frame, path);
    struct stat st;
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_nlink, 2u);
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(other, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(saved.GetSize(), wxSize(100, 50));
    EXPECT_EQ(FolderEntries(dir.path), (std::vector<std::string>{"private.png", "same-picture.png"}));

    // A private picture replaced the usual way stays private too.
    const wxString single = dir.File(wxT("single.png"));
    {
        wxFFile f(single, "wb");
        f.Write("old", 3);
    }
    // A file with a single name, whose mode 0640 must also survive the save.
    ASSERT_EQ(chmod(single.fn_str(), 0640), 0);
    SaveAs(frame, single);
    ASSERT_EQ(stat(single.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(saved.LoadFile(single, wxBITMAP_TYPE_PNG));
}
