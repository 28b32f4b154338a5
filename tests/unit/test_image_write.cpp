// Writing image files: the same bytes as the toolkit's own save by name
// (the XPM array named after the file, the source's resolution), and no
// success unless the whole file reached the disk.
#include <gtest/gtest.h>

#include "FileLimits.h"
#include "PairFixture.h"
#include "TestFiles.h"

#include <csignal>
#include <string>
#include <vector>

#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>

#include <wx/ffile.h>
#include <wx/image.h>
#include <wx/log.h>

#include "mainwindow/Compose.h"
#include "mainwindow/ImageWrite.h"

namespace {

using Folder = TestFolder;

// A picture that compresses badly, so that every format needs some room.
wxImage Noise(int w, int h, unsigned seed)
{
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    unsigned x = seed * 2654435761u + 1;
    for (int i = 0; i < w * h * 3; ++i) {
        x = x * 1103515245u + 12345u;
        p[i] = static_cast<unsigned char>(x >> 23);
    }
    return image;
}

// Every name a save can be given that some writer takes, with each format.
const char* const kSaveNames[] = {"photo.png", "photo.jpg", "photo.jps", "photo.pns", "photo.pcx",
                                  "photo.bmp", "photo.tif", "photo.xpm"};

} // namespace

TEST(WriteImageFile, SameBytesAsTheToolkitsOwnSaveByName)
{
    // Every installed writer, through our stream; the XPM writer names its
    // array after the file, the TIFF writer seeks.
    Folder ours, toolkits;
    wxImage picture = Noise(24, 16, 1);
    for (const char* ext : {"bmp", "jpg", "png", "pcx", "tif", "xpm", "tga", "pnm", "ico", "cur"}) {
        SCOPED_TRACE(ext);
        const wxString leaf = wxString(wxT("o.")) + ext;
        ASSERT_TRUE(WriteImageFile(picture, ours.File(leaf), StereoNone, 70).Ok());
        wxImage reference = picture.Copy();
        reference.SetOption(wxIMAGE_OPTION_QUALITY, 70);
        ASSERT_TRUE(reference.SaveFile(toolkits.File(leaf)));
        EXPECT_TRUE(ReadFileBytes(ours.File(leaf)) == ReadFileBytes(toolkits.File(leaf)));
    }
    EXPECT_NE(ReadFileBytes(ours.File(wxT("o.xpm"))).find("static const char *o_xpm[]"), std::string::npos);
    EXPECT_EQ(FolderEntries(ours.path).size(), 10u);
}

TEST(WriteImageFile, NearlyFullDiskFailsAndKeepsTheOldFile)
{
    // Before, the JPEG, PNG and PCX writers reported success over a full
    // disk and a truncated file took the old one's place.
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    PairvexState s = Pair(Noise(200, 150, 2), Noise(200, 150, 3));
    const std::string old = "the old picture, still readable";
    for (const char* leaf : kSaveNames)
        WriteFileBytes(disk.File(leaf), old);
    ASSERT_TRUE(disk.FillLeaving(8192));
    const std::vector<std::string> entries = FolderEntries(disk.path);
    for (const char* leaf : kSaveNames) {
        SCOPED_TRACE(leaf);
        EXPECT_FALSE(ComposeAndSave(s, disk.File(leaf)).Ok());
        EXPECT_TRUE(ReadFileBytes(disk.File(leaf)) == old) << ReadFileBytes(disk.File(leaf)).size() << " bytes";
        EXPECT_EQ(FolderEntries(disk.path), entries);
    }
}

TEST(WriteImageFile, FileSizeLimitFailsEveryFormatAndTheProgramLivesOn)
{
    // ulimit -f: by default SIGXFSZ ends the process on the first write past
    // the limit. Each save runs in a child that starts with that default.
    Folder folder;
    PairvexState s = Pair(Noise(200, 150, 4), Noise(200, 150, 5));
    const std::string old = "the old picture, still readable";
    for (const char* leaf : kSaveNames) {
        SCOPED_TRACE(leaf);
        const wxString name = folder.File(leaf);
        WriteFileBytes(name, old);
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(ComposeAndSave(s, name).Ok() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        EXPECT_TRUE(ReadFileBytes(name) == old) << ReadFileBytes(name).size() << " bytes";
    }
    EXPECT_EQ(FolderEntries(folder.path).size(), sizeof kSaveNames / sizeof kSaveNames[0]);
}

namespace {
void SetResolution(wxImage& image, int x, int y, int unit)
{
    image.SetOption(wxIMAGE_OPTION_RESOLUTIONX, x);
    image.SetOption(wxIMAGE_OPTION_RESOLUTIONY, y);
    image.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, unit);
}

// The resolution options of a file as the toolkit loads them.
std::string LoadedResolution(const wxString& name)
{
    wxImage image;
    if (!image.LoadFile(name, wxBITMAP_TYPE_ANY))
        return "unreadable";
    std::string text;
    for (const wxString& option : {wxIMAGE_OPTION_RESOLUTIONX, wxIMAGE_OPTION_RESOLUTIONY,
                                   wxIMAGE_OPTION_RESOLUTIONUNIT})
        text += (image.HasOption(option) ? image.GetOption(option).ToStdString() : std::string("-")) + " ";
    return text;
}
} // namespace

TEST(WriteImageFile, SavedPictureCarriesTheBaseSourcesResolution)
{
    Folder folder;
    struct Case {
        const char* name;
        bool swap;
        bool cropAndResize;
    } cases[] = {
        {"a.jpg", false, false}, {"a.png", false, false}, {"a.bmp", false, false}, {"a.tif", false, false},
        {"b.jpg", true, false},  {"b.tif", true, true},   {"c.jps", false, true},  {"c.pns", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairvexState s = Pair(Noise(40, 30, 6), Noise(40, 30, 7));
        SetResolution(s.LeftImage, 300, 150, wxIMAGE_RESOLUTION_INCHES);
        SetResolution(s.RightImage, 118, 59, wxIMAGE_RESOLUTION_CM);
        s.SwapLeftRight = c.swap;
        if (c.cropAndResize) {
            s.CropLeft = 2;
            s.CropTop = 2;
            s.CropRight = 30;
            s.CropBottom = 20;
            s.ResizeWidth = 50;
            s.ResizeHeight = 20;
        }
        const wxString name = folder.File(c.name);
        ASSERT_TRUE(ComposeAndSave(s, name).Ok());
        // What the toolkit's save of the base source gives, in the same format.
        wxImage base = c.swap ? s.LeftImage : s.RightImage;
        const wxString reference = folder.File(wxString(wxT("reference.")) + wxString(c.name).AfterLast('.'));
        ASSERT_TRUE(base.SaveFile(reference, StereoKindOf(name) == StereoJpeg  ? wxBITMAP_TYPE_JPEG
                                             : StereoKindOf(name) == StereoPng ? wxBITMAP_TYPE_PNG
                                                                               : wxImage::FindHandler(
                                                                                     reference.AfterLast('.'),
                                                                                     wxBITMAP_TYPE_ANY)
                                                                                     ->GetType()));
        EXPECT_EQ(LoadedResolution(name), LoadedResolution(reference));
        EXPECT_NE(LoadedResolution(name).substr(0, 2), "- ");
    }
}

TEST(WriteImageFile, ResolutionNoWriterCanTakeIsLeftOut)
{
    // A damaged source may carry any unit or value; the writers would stop
    // on an assertion (every toolkit assertion fails this test) or overflow.
    Folder folder;
    struct Case {
        int x, y, unit;
    } cases[] = {{300, 300, 7}, {300, 300, -1}, {-5, 300, 1}, {2000000000, 2000000000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.unit);
        wxImage source = Noise(8, 8, 8);
        SetResolution(source, c.x, c.y, c.unit);
        EXPECT_TRUE(ResolutionOf(source).options.empty());
        for (const char* leaf : {"x.bmp", "x.png", "x.tif", "x.jpg"}) {
            wxImage picture = Noise(8, 8, 9);
            EXPECT_TRUE(WriteImageFile(picture, folder.File(leaf), StereoNone, 90, ResolutionOf(source)).Ok()) << leaf;
        }
    }
    // A source without any resolution carries none: BMP's own default.
    wxImage plain = Noise(8, 8, 10);
    EXPECT_TRUE(ResolutionOf(plain).options.empty());
    wxImage picture = Noise(8, 8, 11);
    ASSERT_TRUE(WriteImageFile(picture, folder.File(wxT("plain.bmp")), StereoNone, 90, ResolutionOf(plain)).Ok());
    ASSERT_TRUE(plain.SaveFile(folder.File(wxT("reference.bmp"))));
    EXPECT_EQ(LoadedResolution(folder.File(wxT("plain.bmp"))), LoadedResolution(folder.File(wxT("reference.bmp"))));
}

TEST(WriteImageFile, FailuresTellTheirCause)
{
    // Each way a save can fail, with what it reports: the errno of the call
    // that failed, or why no call was made. A GIF name has a handler, but
    // that handler writes only pictures with a palette: its refusal is the
    // writer's. The files around are left as they were.
    Folder folder;
    const std::string old = "the old picture";
    ASSERT_EQ(mkfifo(folder.File("fifo.png").fn_str(), 0644), 0);
    ASSERT_TRUE(wxMkdir(folder.File("folder.png")));
    ASSERT_TRUE(wxMkdir(folder.File("locked")));
    ASSERT_TRUE(WriteFileBytes(folder.File("protected.png"), old));
    ASSERT_EQ(chmod(folder.File("protected.png").fn_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.File("locked").fn_str(), 0555), 0);
    struct Case {
        const char* what;
        wxString name;
        bool unprivileged; // saved by another user when the tests run as root
        WriteResult::Outcome outcome;
        int error;
    } const cases[] = {
        {"a missing folder", folder.File("missing/x.png"), false, WriteResult::SystemError, ENOENT},
        {"a read-only folder", folder.File("locked/x.png"), true, WriteResult::SystemError, EACCES},
        {"a write-protected file", folder.File("protected.png"), true, WriteResult::SystemError, EACCES},
        {"a FIFO", folder.File("fifo.png"), false, WriteResult::NotRegularFile, 0},
        {"a folder", folder.File("folder.png"), false, WriteResult::NotRegularFile, 0},
        {"an extension without a handler", folder.File("x.xyz"), false, WriteResult::NoWriter, 0},
        {"no extension", folder.File("x"), false, WriteResult::NoWriter, 0},
        {"a handler that cannot write this picture", folder.File("x.gif"), false, WriteResult::WriterFailed, 0},
    };
    const std::vector<std::string> entries = FolderEntries(folder.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto save = [&] {
            wxImage picture = Noise(20, 10, 12);
            return WriteImageFile(picture, c.name, StereoNone, 90);
        };
        const WriteResult result = c.unprivileged ? SaveInChild(save, true) : save();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.error, c.error) << std::strerror(result.error);
        EXPECT_FALSE(result.contentLost);
        EXPECT_EQ(FolderEntries(folder.path), entries);
        EXPECT_EQ(ReadFileBytes(folder.File("protected.png")), old);
    }
    EXPECT_TRUE(FolderEntries(folder.File("locked")).empty());

    // An empty picture, and one that a crop outside it leaves empty.
    wxImage none;
    EXPECT_EQ(WriteImageFile(none, folder.File("x.png"), StereoNone, 90).outcome, WriteResult::NothingToWrite);
    PairvexState s = Pair(Noise(20, 10, 13), Noise(20, 10, 14));
    s.CropLeft = 50;
    s.CropTop = 50;
    s.CropRight = 60;
    s.CropBottom = 60;
    EXPECT_EQ(ComposeAndSave(s, folder.File("x.png")).outcome, WriteResult::NothingToWrite);
    EXPECT_EQ(FolderEntries(folder.path), entries);
}

TEST(WriteImageFile, FullDiskAndFileSizeLimitTellTheStreamsErrno)
{
    // The writers ignore or hide failed writes; the stream's own first
    // failure is what the save reports.
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    ASSERT_TRUE(disk.FillLeaving(8192));
    for (const char* leaf : kSaveNames) {
        SCOPED_TRACE(leaf);
        wxImage picture = Noise(200, 150, 15);
        const WriteResult full = WriteImageFile(picture, disk.File(leaf), StereoKindOf(leaf), 90);
        EXPECT_EQ(full.outcome, WriteResult::SystemError);
        EXPECT_EQ(full.error, ENOSPC) << std::strerror(full.error);
    }
    Folder folder;
    for (const char* leaf : kSaveNames) {
        SCOPED_TRACE(leaf);
        const WriteResult limited = SaveInChild(
            [&] {
                wxImage picture = Noise(200, 150, 16);
                return WriteImageFile(picture, folder.File(leaf), StereoKindOf(leaf), 90);
            },
            false, 4096);
        EXPECT_EQ(limited.outcome, WriteResult::SystemError);
        EXPECT_EQ(limited.error, EFBIG) << std::strerror(limited.error);
    }
    EXPECT_TRUE(FolderEntries(folder.path).empty());
}
