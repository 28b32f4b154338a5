// Replacing files: a save counts only when every byte reached the disk, a
// failed write never leaves a broken file or a stray temporary one behind,
// and a replaced file changes nothing but its content.
#include <gtest/gtest.h>

#include "FileLimits.h"
#include "TestFiles.h"

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <wx/ffile.h>
#include <wx/image.h>
#include <wx/log.h>

#include "mainwindow/SafeFile.h"

namespace {
using Folder = TestFolder;

struct stat StatOf(const wxString& name)
{
    struct stat st = {};
    EXPECT_EQ(stat(name.fn_str(), &st), 0) << name;
    return st;
}

// Bytes of one kind, so that a mix of old and new content shows.
std::string Bytes(char c, size_t size)
{
    return std::string(size, c);
}

// The ids an unprivileged writer gets when the tests run as root (root
// ignores permission bits, so a read-only folder needs another user), and a
// second group that writer belongs to. Unprivileged, the tests' own ids.
const uid_t kUser = 65534;
const gid_t kGroup = 65534;
const gid_t kOtherGroup = 4242;

bool IsRoot()
{
    return geteuid() == 0;
}
uid_t WriterUid()
{
    return IsRoot() ? kUser : getuid();
}
gid_t WriterGroup()
{
    return IsRoot() ? kOtherGroup : getgid();
}

// Runs `save` in a child process, as the unprivileged writer when the tests
// run as root, with SIGXFSZ at its default (which ends a process), and with
// the file-size limit at `limit` bytes when it is not 0. Returns 1 when the
// save reported success, 0 when it reported failure, -1 when the child did
// not end normally.
int RunSaveInChild(const std::function<bool()>& save, rlim_t limit = 0)
{
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_DFL);
        if (IsRoot()) {
            const gid_t groups[] = {kGroup, kOtherGroup};
            if (setgroups(2, groups) != 0 || setgid(kGroup) != 0 || setuid(kUser) != 0)
                _exit(3);
        }
        if (limit != 0) {
            struct rlimit l;
            getrlimit(RLIMIT_FSIZE, &l);
            l.rlim_cur = limit;
            if (setrlimit(RLIMIT_FSIZE, &l) != 0)
                _exit(4);
        }
        _exit(save() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SafeFile, WritesNewAndReplacesExistingFiles)
{
    Folder folder("pairvex-safe");
    const wxString name = folder.File("a.st3");
    ASSERT_TRUE(WriteFileReplacing(name, "first").Ok());
    EXPECT_EQ(ReadFileBytes(name), "first");
    ASSERT_TRUE(WriteFileReplacing(name, "second, longer").Ok());
    EXPECT_EQ(ReadFileBytes(name), "second, longer");
    ASSERT_TRUE(WriteFileReplacing(name, "").Ok());
    EXPECT_EQ(ReadFileBytes(name), "");
    EXPECT_EQ(folder.FileCount(), 1u);
}

TEST(SafeFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    Folder folder("pairvex-safe");
    const wxString name = folder.File("keep.png");
    ASSERT_TRUE(WriteFileReplacing(name, "precious").Ok());
    EXPECT_FALSE(ReplaceFileWith(name, [](wxOutputStream& out) {
        out.Write("half", 4);
        return false;
    }).Ok());
    EXPECT_EQ(ReadFileBytes(name), "precious");
    EXPECT_EQ(folder.FileCount(), 1u);
}

TEST(SafeFile, NewFileGetsTheUsualPermissions)
{
    Folder folder("pairvex-safe");
    const wxString name = folder.File("shared.st3");
    ASSERT_TRUE(WriteFileReplacing(name, "x").Ok());
    const mode_t mask = umask(022);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(name.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(SafeFile, MissingFolderFails)
{
    Folder folder("pairvex-safe");
    EXPECT_FALSE(WriteFileReplacing(folder.File("no/such/folder/x.st3"), "x").Ok());
    EXPECT_FALSE(WriteFileReplacing(folder.path + wxT("/"), "x").Ok());
    EXPECT_EQ(folder.FileCount(), 0u);
}

// ---------------------------------------------------------------------------
// The stream
// ---------------------------------------------------------------------------

TEST(FileSink, FullDeviceFailsWhereTheToolkitsWritersSaySuccess)
{
    // /dev/full refuses every write with ENOSPC; the toolkit's JPEG, PNG and
    // PCX writers return true all the same.
    wxImage picture(300, 200, false);
    unsigned char* p = picture.GetData();
    for (int i = 0; i < 300 * 200 * 3; ++i)
        p[i] = static_cast<unsigned char>(i * 7 % 251);
    for (wxBitmapType type : {wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_PCX, wxBITMAP_TYPE_BMP,
                              wxBITMAP_TYPE_TIFF}) {
        SCOPED_TRACE(type);
        const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        FileSink sink(fd);
        wxLogNull quiet;
        picture.SaveFile(sink, type);
        EXPECT_FALSE(sink.Finish());
        EXPECT_EQ(sink.Error(), ENOSPC);
        EXPECT_FALSE(sink.IsOk());
        // Once failed, the stream takes nothing more.
        EXPECT_EQ(sink.Write("x", 1).LastWrite(), 0u);
        close(fd);
    }
}

namespace {
void OnAlarm(int) {}
} // namespace

TEST(FileSink, EveryByteArrivesThroughInterruptedAndShortWrites)
{
    // A pipe that a slow reader empties, and a timer whose signal interrupts
    // the writes (no SA_RESTART): write(2) returns short counts and EINTR.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string expected;
    for (size_t i = 0; expected.size() < (4u << 20); ++i)
        expected += std::to_string(i * 2654435761u) + ',';
    std::string received;
    std::thread reader([&] {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
        char buffer[3000];
        for (;;) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            received.append(buffer, static_cast<size_t>(n));
        }
    });

    struct sigaction action = {}, old;
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &old);
    struct itimerval timer = {{0, 200}, {0, 200}}, oldTimer;
    setitimer(ITIMER_REAL, &timer, &oldTimer);
    bool finished;
    {
        FileSink sink(fds[1]);
        size_t at = 0, step = 1;
        while (at < expected.size()) {
            const size_t n = std::min(step, expected.size() - at);
            sink.Write(expected.data() + at, n);
            at += n;
            step = step * 3 % 200003 + 1; // from single bytes to more than the buffer
        }
        finished = sink.Finish();
        EXPECT_EQ(sink.Error(), 0);
    }
    setitimer(ITIMER_REAL, &oldTimer, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_TRUE(finished);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

TEST(FileSink, SeeksLikeTheFileItWrites)
{
    Folder folder("pairvex-safe");
    const wxString name = folder.File("seek");
    const int fd = open(name.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    {
        FileSink sink(fd);
        EXPECT_TRUE(sink.IsSeekable());
        sink.Write("abcd", 4);
        EXPECT_EQ(sink.TellO(), 4);
        EXPECT_EQ(sink.GetLength(), 4); // also while the bytes are buffered
        EXPECT_EQ(sink.SeekO(8, wxFromStart), 8); // past the end: a hole of zeros
        sink.Write("x", 1);
        EXPECT_EQ(sink.SeekO(1, wxFromStart), 1);
        sink.Write("Z", 1);
        EXPECT_EQ(sink.SeekO(-1, wxFromEnd), 8);
        sink.Write("yz", 2);
        EXPECT_EQ(sink.TellO(), 10);
        EXPECT_EQ(sink.GetLength(), 10);
        EXPECT_EQ(sink.SeekO(-100, wxFromCurrent), wxInvalidOffset);
        EXPECT_TRUE(sink.Finish());
    }
    close(fd);
    EXPECT_EQ(ReadFileBytes(name), std::string("aZcd\0\0\0\0yz", 10));
}

// ---------------------------------------------------------------------------
// Full disks and the file-size limit
// ---------------------------------------------------------------------------

TEST(SafeFile, NearlyFullDiskKeepsTheOldFile)
{
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    const wxString name = disk.File(wxT("settings.st3"));
    const std::string old = Bytes('o', 20000);
    WriteFileBytes(name, old);
    ASSERT_TRUE(disk.FillLeaving(8192));
    const std::vector<std::string> before = FolderEntries(disk.path);
    EXPECT_FALSE(WriteFileReplacing(name, Bytes('n', 60000)).Ok());
    EXPECT_TRUE(ReadFileBytes(name) == old);
    EXPECT_EQ(FolderEntries(disk.path), before);
    // What fits is written.
    EXPECT_TRUE(WriteFileReplacing(name, Bytes('s', 3000)).Ok());
    EXPECT_EQ(ReadFileBytes(name), Bytes('s', 3000));
    EXPECT_EQ(FolderEntries(disk.path), before);
}

TEST(SafeFile, FileSizeLimitFailsTheSaveWithoutEndingTheProgram)
{
    // ulimit -f: the write past the limit raises SIGXFSZ, which by default
    // ends the process. The save must fail like any other instead.
    Folder folder("pairvex-safe");
    const wxString name = folder.File("photo.png");
    WriteFileBytes(name, "old picture");
    if (IsRoot()) {
        ASSERT_EQ(chown(folder.path.fn_str(), kUser, kGroup), 0);
        ASSERT_EQ(chown(name.fn_str(), kUser, kGroup), 0);
    }
    const int result = RunSaveInChild([&] { return WriteFileReplacing(name, Bytes('n', 100000)).Ok(); }, 50000);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes(name), "old picture");
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"photo.png"});

    // The same in this process.
    FileSizeLimit limit(50000);
    ASSERT_TRUE(limit.IsSet());
    EXPECT_FALSE(WriteFileReplacing(name, Bytes('n', 100000)).Ok());
    EXPECT_EQ(ReadFileBytes(name), "old picture");
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"photo.png"});
}

// ---------------------------------------------------------------------------
// Replacing changes nothing but the content
// ---------------------------------------------------------------------------

struct ReplaceCase {
    mode_t mode;
    int links;           // names of the file, all in its folder
    bool folderWritable;
    bool writable;       // the writer may write the file
};

TEST(SafeFile, ReplacingKeepsModeOwnerAndLinksAndFailingKeepsEverything)
{
    const ReplaceCase cases[] = {
        {0600, 1, true, true},  {0640, 1, true, true},  {0644, 1, true, true},  {0600, 2, true, true},
        {0640, 2, true, true},  {0600, 1, false, true}, {0640, 1, false, true}, {0644, 2, false, true},
        {0444, 1, true, false}, {0444, 2, false, false},
    };
    const std::string old = Bytes('o', 100);
    const std::string longer = Bytes('n', 64 * 1024);
    for (const ReplaceCase& c : cases) {
        for (bool fail : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::oct << "mode 0" << c.mode << std::dec << ", " << c.links
                                            << " links, folder " << (c.folderWritable ? "writable" : "read-only")
                                            << (fail ? ", the disk fails" : ", the write succeeds"));
            Folder top;
            const wxString dir = top.File("pictures");
            ASSERT_TRUE(wxMkdir(dir, 0755));
            const wxString name = dir + wxT("/photo.png");
            const wxString other = dir + wxT("/other.png");
            WriteFileBytes(name, old);
            if (c.links == 2) {
                ASSERT_EQ(link(name.fn_str(), other.fn_str()), 0);
            }
            ASSERT_EQ(chmod(name.fn_str(), c.mode), 0);
            if (IsRoot()) {
                ASSERT_EQ(chown(name.fn_str(), kUser, kOtherGroup), 0);
                ASSERT_EQ(chown(dir.fn_str(), kUser, kGroup), 0);
            }
            ASSERT_EQ(chmod(dir.fn_str(), c.folderWritable ? 0755 : 0555), 0);
            const struct stat before = StatOf(name);
            const std::vector<std::string> entries = FolderEntries(dir);

            // Failing: the file-size limit stops the new content half way.
            const int result = RunSaveInChild([&] { return WriteFileReplacing(name, longer).Ok(); }, fail ? 32 * 1024 : 0);
            const bool written = c.writable && !fail;
            EXPECT_EQ(result, written ? 1 : 0);

            const struct stat after = StatOf(name);
            EXPECT_TRUE(ReadFileBytes(name) == (written ? longer : old));
            if (c.links == 2) {
                EXPECT_TRUE(ReadFileBytes(other) == (written ? longer : old));
            }
            EXPECT_EQ(after.st_mode & 07777, c.mode);
            EXPECT_EQ(after.st_nlink, static_cast<nlink_t>(c.links));
            EXPECT_EQ(after.st_uid, WriterUid());
            EXPECT_EQ(after.st_gid, WriterGroup());
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(FolderEntries(dir), entries);
            chmod(dir.fn_str(), 0755);
        }
    }
}

TEST(SafeFile, RootKeepsAnotherUsersOwnerAndGroup)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root may give a file to another user";
    Folder folder("pairvex-safe");
    const wxString name = folder.File("private.st3");
    WriteFileBytes(name, "old");
    ASSERT_EQ(chown(name.fn_str(), kUser, kOtherGroup), 0);
    ASSERT_EQ(chmod(name.fn_str(), 0640), 0);
    ASSERT_TRUE(WriteFileReplacing(name, "new").Ok());
    const struct stat st = StatOf(name);
    EXPECT_EQ(ReadFileBytes(name), "new");
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeFile, InPlaceWriteCutsALongerFileAndAFailedEncodingTouchesNothing)
{
    Folder folder("pairvex-safe");
    const wxString name = folder.File("a.png"), other = folder.File("b.png");
    WriteFileBytes(name, Bytes('o', 5000));
    ASSERT_EQ(link(name.fn_str(), other.fn_str()), 0);
    ASSERT_TRUE(WriteFileReplacing(name, "short").Ok());
    EXPECT_EQ(ReadFileBytes(other), "short");
    EXPECT_FALSE(ReplaceFileWith(name, [](wxOutputStream& out) {
        out.Write("half", 4);
        return false;
    }).Ok());
    EXPECT_EQ(ReadFileBytes(other), "short");
    EXPECT_EQ(StatOf(name).st_nlink, 2u);
    EXPECT_EQ(folder.FileCount(), 2u);
}

TEST(SafeFile, InPlaceWriteOnANearlyFullDiskKeepsTheOldBytes)
{
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    const wxString name = disk.File(wxT("a.png")), other = disk.File(wxT("b.png"));
    const std::string old = Bytes('o', 20000);
    WriteFileBytes(name, old);
    ASSERT_EQ(link(name.fn_str(), other.fn_str()), 0);
    ASSERT_TRUE(disk.FillLeaving(8192));
    // Longer than the room left: refused before an old byte is overwritten.
    EXPECT_FALSE(WriteFileReplacing(name, Bytes('n', 60000)).Ok());
    EXPECT_TRUE(ReadFileBytes(other) == old);
    EXPECT_EQ(StatOf(name).st_size, 20000);
    // Shorter: needs no room.
    EXPECT_TRUE(WriteFileReplacing(name, Bytes('s', 10000)).Ok());
    EXPECT_EQ(ReadFileBytes(other), Bytes('s', 10000));
}

TEST(SafeFile, TargetsThatAreNoRegularFileAreRefused)
{
    Folder folder("pairvex-safe");
    ASSERT_EQ(mkfifo(folder.File("fifo").fn_str(), 0644), 0);
    ASSERT_TRUE(wxMkdir(folder.File("folder")));
    ASSERT_EQ(symlink("fifo", folder.File("link-to-fifo").fn_str()), 0);
    std::vector<const char*> names = {"fifo", "folder", "link-to-fifo"};
    // As root a rename over a device would replace it: a copy of /dev/null.
    const bool device = IsRoot() && mknod(folder.File("null").fn_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (device)
        names.push_back("null");
    for (const char* leaf : names) {
        SCOPED_TRACE(leaf);
        EXPECT_FALSE(WriteFileReplacing(folder.File(leaf), "content").Ok());
    }
    EXPECT_TRUE(S_ISFIFO(StatOf(folder.File("fifo")).st_mode));
    EXPECT_TRUE(S_ISDIR(StatOf(folder.File("folder")).st_mode));
    if (device) {
        EXPECT_TRUE(S_ISCHR(StatOf(folder.File("null")).st_mode));
    }
    std::vector<std::string> expected = {"fifo", "folder", "link-to-fifo"};
    if (device)
        expected.push_back("null");
    EXPECT_EQ(FolderEntries(folder.path), expected);
}

TEST(SafeFile, DanglingLinkGetsItsTargetMade)
{
    Folder folder("pairvex-safe");
    ASSERT_EQ(symlink("made.st3", folder.File("link.st3").fn_str()), 0);
    ASSERT_TRUE(WriteFileReplacing(folder.File("link.st3"), "content").Ok());
    EXPECT_EQ(ReadFileBytes(folder.File("made.st3")), "content");
    EXPECT_TRUE(wxFileName::Exists(folder.File("link.st3"), wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW));
}

TEST(SafeFile, AnotherUsersFileInAStickyFolderIsWrittenInPlace)
{
    // /tmp-like folders let only a file's owner rename over it, though
    // others may write it.
    if (!IsRoot())
        GTEST_SKIP() << "needs a file of another user";
    Folder folder("pairvex-safe");
    const wxString dir = folder.File("shared");
    ASSERT_TRUE(wxMkdir(dir));
    ASSERT_EQ(chmod(dir.fn_str(), 01777), 0);
    const wxString name = dir + wxT("/common.st3");
    WriteFileBytes(name, "old");
    ASSERT_EQ(chmod(name.fn_str(), 0666), 0);
    EXPECT_EQ(RunSaveInChild([&] { return WriteFileReplacing(name, "new content").Ok(); }), 1);
    EXPECT_EQ(ReadFileBytes(name), "new content");
    const struct stat st = StatOf(name);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"common.st3"});
}
