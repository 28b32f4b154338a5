// Replacing files: a save counts only when every byte reached the disk, a
// failed write never leaves a broken file or a stray temporary one behind,
// and a replaced file changes nothing but its content.
#include <gtest/gtest.h>

#include "FileLimits.h"
#include "TestFiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <wx/ffile.h>
#include <wx/image.h>
#include <wx/log.h>

#include "mainwindow/InPlaceWrite.h"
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

uid_t WriterUid()
{
    return IsRoot() ? kUser : getuid();
}
gid_t WriterGroup()
{
    return IsRoot() ? kOtherGroup : getgid();
}

// Bytes that differ from place to place, so that a part put back at the
// wrong place shows.
std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 23);
    }
    return bytes;
}

// How many bytes of `now` differ from `old`, over the length of both.
size_t DifferingBytes(const std::string& now, const std::string& old)
{
    size_t differ = std::max(now.size(), old.size()) - std::min(now.size(), old.size());
    for (size_t i = 0; i < std::min(now.size(), old.size()); ++i)
        differ += now[i] != old[i];
    return differ;
}

// Runs `save` in a child process, as the unprivileged writer when the tests
// run as root, with SIGXFSZ at its default (which ends a process), and with
// the file-size limit at `limit` bytes when it is not 0. Returns 1 when the
// save reported success, 0 when it reported failure, -1 when the child did
// not end normally.
int RunSaveInChild(const std::function<WriteResult()>& save, rlim_t limit = 0)
{
    const WriteResult result = SaveInChild(save, true, limit);
    return result.Ok() ? 1 : result.error == -1 ? -1 : 0;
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
    const int result = RunSaveInChild([&] { return WriteFileReplacing(name, Bytes('n', 100000)); }, 50000);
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
            const int result = RunSaveInChild([&] { return WriteFileReplacing(name, longer); }, fail ? 32 * 1024 : 0);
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
    EXPECT_EQ(RunSaveInChild([&] { return WriteFileReplacing(name, "new content"); }), 1);
    EXPECT_EQ(ReadFileBytes(name), "new content");
    const struct stat st = StatOf(name);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"common.st3"});
}

// ---------------------------------------------------------------------------
// Other users' files, the whole mode and extended attributes
// ---------------------------------------------------------------------------

namespace {

// An access control list as the system stores it (system.posix_acl_access)
// for a file of mode `mode`, with one named user besides.
std::string AclFor(mode_t mode, uid_t named, unsigned namedPermissions)
{
    std::string bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto entry = [&put](uint16_t tag, unsigned permissions, uint32_t id) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    };
    const uint32_t none = 0xFFFFFFFF;
    put(2, 4); // the format's version
    entry(0x01, (mode >> 6) & 7, none); // owner
    entry(0x02, namedPermissions, named);
    entry(0x04, (mode >> 3) & 7, none); // owning group
    entry(0x10, (mode >> 3) & 7, none); // mask: the group bits
    entry(0x20, mode & 7, none);        // others
    return bytes;
}

const char kAcl[] = "system.posix_acl_access";
const char kDefaultAcl[] = "system.posix_acl_default";

// An extended attribute's value, "(none)" when the file has none.
std::string Attribute(const wxString& name, const char* attribute)
{
    char buffer[4096];
    const ssize_t n = getxattr(name.fn_str(), attribute, buffer, sizeof buffer);
    return n < 0 ? std::string("(none)") : std::string(buffer, static_cast<size_t>(n));
}

bool SetAttribute(const wxString& name, const char* attribute, const std::string& value)
{
    return setxattr(name.fn_str(), attribute, value.data(), value.size(), 0) == 0;
}

// Whether files in the folder can carry user attributes and access control
// lists; `why` says what failed.
bool KeepsAttributes(const Folder& folder, std::string& why)
{
    const wxString probe = folder.File("attribute-probe");
    WriteFileBytes(probe, "x");
    const bool user = SetAttribute(probe, "user.probe", "1");
    const int userError = errno;
    const bool acl = SetAttribute(probe, kAcl, AclFor(0644, 777, 4));
    const int aclError = errno;
    wxRemoveFile(probe);
    if (!user)
        why = std::string("the file system of /tmp keeps no user attributes: ") + std::strerror(userError);
    else if (!acl)
        why = std::string("the file system of /tmp keeps no access control lists: ") + std::strerror(aclError);
    return user && acl;
}

} // namespace

TEST(SafeFile, AnotherUsersFileInASharedFolderKeepsOwnerModeAndAttributes)
{
    // A folder two users may write: the writer can make a file beside
    // another user's file, but cannot give it that user as owner. The file
    // is written in place, as the toolkit's own save would, after a copy of
    // its old content was kept; one the writer may not read cannot be
    // copied, and is refused untouched.
    if (!IsRoot())
        GTEST_SKIP() << "needs files of three users";
    struct Case {
        const char* what;
        mode_t folderMode;
        gid_t folderGroup;
        mode_t fileMode;
        gid_t fileGroup;
        bool written;
    } const cases[] = {
        {"a folder everyone may write", 0777, 0, 0666, kThirdGroup, true},
        {"a group folder", 02775, kOtherGroup, 0664, kOtherGroup, true},
        {"a group folder, setgid file", 02775, kOtherGroup, 02664, kOtherGroup, true},
        {"a group folder, the group may only write", 02775, kOtherGroup, 0620, kOtherGroup, false},
    };
    Folder probe("pairvex-safe");
    std::string why;
    const bool attributes = KeepsAttributes(probe, why);
    Folder temporary("pairvex-tmp");
    ASSERT_EQ(chmod(temporary.path.fn_str(), 01777), 0);
    TemporaryFilesIn temporaryFiles(temporary.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder top("pairvex-safe");
        const wxString dir = top.File("shared");
        ASSERT_TRUE(wxMkdir(dir));
        ASSERT_EQ(chown(dir.fn_str(), 0, c.folderGroup), 0);
        ASSERT_EQ(chmod(dir.fn_str(), c.folderMode), 0);
        const wxString name = dir + wxT("/picture.png");
        WriteFileBytes(name, "the third user's picture");
        ASSERT_EQ(chown(name.fn_str(), kThirdUser, c.fileGroup), 0);
        if (attributes) {
            ASSERT_TRUE(SetAttribute(name, "user.x", "kept"));
            ASSERT_TRUE(SetAttribute(name, kAcl, AclFor(c.fileMode, 777, 4)));
        }
        ASSERT_EQ(chmod(name.fn_str(), c.fileMode), 0);
        const struct stat before = StatOf(name);

        const WriteResult result = SaveInChild([&] { return WriteFileReplacing(name, "the writer's picture"); }, true);
        if (c.written) {
            EXPECT_TRUE(result.Ok()) << result.outcome << " " << result.error;
            EXPECT_EQ(ReadFileBytes(name), "the writer's picture");
        } else {
            EXPECT_EQ(result.outcome, WriteResult::NoBackupCopy);
            EXPECT_EQ(result.error, EACCES) << std::strerror(result.error);
            EXPECT_FALSE(result.contentLost);
            EXPECT_EQ(ReadFileBytes(name), "the third user's picture");
        }
        const struct stat after = StatOf(name);
        EXPECT_EQ(after.st_uid, kThirdUser);
        EXPECT_EQ(after.st_gid, c.fileGroup);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode) << std::oct << (after.st_mode & 07777);
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (attributes) {
            EXPECT_EQ(Attribute(name, "user.x"), "kept");
            EXPECT_EQ(Attribute(name, kAcl), AclFor(c.fileMode, 777, 4));
        }
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"picture.png"});
        EXPECT_TRUE(temporary.Names().empty());
    }
    if (!attributes)
        GTEST_SKIP() << "owners and modes checked, attributes not: " << why;
}

TEST(SafeFile, ReplacedFileKeepsItsWholeModeAndItsExtendedAttributes)
{
    // The new file takes the old one's place by a rename: it must carry the
    // special mode bits, the user attributes and the access control list.
    Folder folder("pairvex-safe");
    std::string why;
    const bool attributes = KeepsAttributes(folder, why);
    const mode_t modes[] = {02664, 04755, 01644, 06750, 0640};
    for (const mode_t mode : modes) {
        SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << mode);
        const wxString name = folder.File("kept.st3");
        WriteFileBytes(name, "old");
        if (attributes) {
            ASSERT_TRUE(SetAttribute(name, "user.x", "kept"));
            ASSERT_TRUE(SetAttribute(name, "user.empty", ""));
            ASSERT_TRUE(SetAttribute(name, kAcl, AclFor(mode, 777, 6)));
        }
        ASSERT_EQ(chmod(name.fn_str(), mode), 0);
        const struct stat before = StatOf(name);
        ASSERT_TRUE(WriteFileReplacing(name, "new").Ok());
        const struct stat after = StatOf(name);
        EXPECT_NE(after.st_ino, before.st_ino); // replaced, not written in place
        EXPECT_EQ(ReadFileBytes(name), "new");
        EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << (after.st_mode & 07777);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (attributes) {
            EXPECT_EQ(Attribute(name, "user.x"), "kept");
            EXPECT_EQ(Attribute(name, "user.empty"), "");
            EXPECT_EQ(Attribute(name, kAcl), AclFor(mode, 777, 6));
        }
        EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"kept.st3"});
        wxRemoveFile(name);
    }
    if (!attributes)
        GTEST_SKIP() << "modes checked, attributes not: " << why;

    // A folder's default list goes to every new file in it; a file that had
    // no list of its own gets none from the save either.
    const wxString dir = folder.File("defaults");
    ASSERT_TRUE(wxMkdir(dir));
    std::string folderDefault = AclFor(0755, 777, 7);
    ASSERT_TRUE(SetAttribute(dir, kDefaultAcl, folderDefault));
    const wxString plain = dir + wxT("/plain.st3");
    WriteFileBytes(plain, "old");
    removexattr(plain.fn_str(), kAcl);
    ASSERT_EQ(chmod(plain.fn_str(), 0640), 0);
    ASSERT_EQ(Attribute(plain, kAcl), "(none)");
    ASSERT_TRUE(WriteFileReplacing(plain, "new").Ok());
    EXPECT_EQ(Attribute(plain, kAcl), "(none)");
    EXPECT_EQ(StatOf(plain).st_mode & 07777, 0640u);
    // A new file takes the folder's list, as any new file there would.
    ASSERT_TRUE(WriteFileReplacing(dir + wxT("/new.st3"), "new").Ok());
    EXPECT_NE(Attribute(dir + wxT("/new.st3"), kAcl), "(none)");
}

TEST(SafeFile, InPlaceWriteOverALongerFileStopsAtTheFileSizeLimitBeforeTouchingIt)
{
    // The reservation checks the limit only where it lengthens the file: a
    // new content shorter than the old file but past the limit would fail
    // half way through the old bytes.
    Folder folder("pairvex-safe");
    const wxString name = folder.File("a.png"), other = folder.File("b.png");
    const std::string old = Bytes('o', 100000);
    WriteFileBytes(name, old);
    ASSERT_EQ(link(name.fn_str(), other.fn_str()), 0);
    WriteResult result;
    {
        FileSizeLimit limit(50000);
        ASSERT_TRUE(limit.IsSet());
        result = WriteFileReplacing(name, Bytes('n', 60000));
    }
    EXPECT_EQ(result.outcome, WriteResult::SystemError);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_FALSE(result.contentLost);
    EXPECT_TRUE(ReadFileBytes(other) == old);
    // Within the limit, but over an old content that the limit would not
    // let back in should the write fail: refused before a copy is made.
    FileSizeLimit limit(50000);
    result = WriteFileReplacing(name, Bytes('s', 40000));
    EXPECT_EQ(result.outcome, WriteResult::NoBackupCopy);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_TRUE(ReadFileBytes(other) == old);
    EXPECT_EQ(folder.FileCount(), 2u);
    // Old and new content within the limit: written.
    WriteFileBytes(name, Bytes('o', 45000));
    EXPECT_TRUE(WriteFileReplacing(name, Bytes('s', 40000)).Ok());
    EXPECT_EQ(ReadFileBytes(other), Bytes('s', 40000));
    EXPECT_EQ(folder.FileCount(), 2u);
}

// ---------------------------------------------------------------------------
// Long names
// ---------------------------------------------------------------------------

TEST(SafeFile, NameAsLongAsTheSystemTakesIsWritten)
{
    // A whole name of 4081 bytes with a one-letter file name: creat() takes
    // it, and so must a save, though a temporary name beside it would be
    // longer than any path.
    Folder top("pairvex-safe");
    const size_t total = 4081;
    DeepFolder deep(top.path, total - 2);
    ASSERT_TRUE(deep.IsMade());
    ASSERT_LT(deep.Length(), total - 1);
    const std::string leaf(total - 1 - deep.Length(), 'p');
    const std::string bytes = std::string(top.path.fn_str()) + "/" + deep.Relative() + "/" + leaf;
    ASSERT_EQ(bytes.size(), total);
    const wxString name(bytes.c_str(), *wxConvFileName);
    const int fd = creat(bytes.c_str(), 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    close(fd);
    ASSERT_EQ(unlink(bytes.c_str()), 0);

    for (const char* content : {"new file", "existing file, replaced"}) {
        SCOPED_TRACE(content);
        const WriteResult result = WriteFileReplacing(name, content);
        EXPECT_TRUE(result.Ok()) << result.outcome << " " << std::strerror(result.error);
        EXPECT_EQ(ReadFileAt(deep.Descriptor(), leaf), content);
    }
    // Written in place too (a second name), and into a link's target.
    ASSERT_EQ(linkat(deep.Descriptor(), leaf.c_str(), deep.Descriptor(), "second", 0), 0);
    EXPECT_TRUE(WriteFileReplacing(name, "in place").Ok());
    EXPECT_EQ(ReadFileAt(deep.Descriptor(), "second"), "in place");
    EXPECT_EQ(unlinkat(deep.Descriptor(), "second", 0), 0);
    DIR* dir = fdopendir(openat(deep.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> entries;
    while (const dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            entries.push_back(entry->d_name);
    closedir(dir);
    EXPECT_EQ(entries, std::vector<std::string>{leaf});
}

namespace {

// The names in a folder, hidden ones included, that begin with `start`.
std::vector<std::string> EntriesAt(int folder, const std::string& start)
{
    std::vector<std::string> names;
    DIR* dir = fdopendir(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir))
        if (std::string(entry->d_name).compare(0, start.size(), start) == 0)
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsLinkAt(int folder, const std::string& name)
{
    struct stat st;
    return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

TEST(SafeFile, NamesBelowTheDeepestPathAreWrittenAndLinksFollowed)
{
    // Each case in a folder of its own: files and links made there, then a
    // save to `name`, which must land in `written` and leave every link.
    struct Link {
        const char* name;
        const char* to;
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
        const char* name;
        const char* written;
    };
    const std::vector<Case> cases = {
        {"a new file", {}, "new.st3", "new.st3"},
        {"an existing file", {}, "old.st3", "old.st3"},
        {"a link to an existing file", {{"link", "old.st3"}}, "link", "old.st3"},
        {"a dangling link", {{"link", "made.st3"}}, "link", "made.st3"},
        {"a chain of links", {{"a", "b"}, {"b", "sub/c"}, {"sub/c", "old.st3"}}, "a", "sub/old.st3"},
        {"a link read from its own folder", {{"sub/up", "../old.st3"}}, "sub/up", "old.st3"},
        {"a link to a link in a subfolder", {{"down", "sub/inner"}, {"sub/inner", "made.st3"}}, "down",
         "sub/made.st3"},
        {"a linked folder", {{"alias", "sub"}}, "alias/old.st3", "sub/old.st3"},
        {"'..' after a linked folder", {{"alias", "sub/deeper"}}, "alias/../old.st3", "sub/old.st3"},
    };
    Folder top("pairvex-safe");
    DeepFolder deep(top.path);
    ASSERT_TRUE(deep.IsMade());
    ASSERT_GT(deep.Length(), static_cast<size_t>(PATH_MAX));
    const int shallow = open(top.path.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const bool below : {false, true}) {
        // Deep: names relative to a working folder whose absolute name no
        // path can hold. Shallow: absolute names.
        const int place = below ? deep.Descriptor() : shallow;
        WorkingIn working(place);
        ASSERT_TRUE(working.IsOk());
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.what) + (below ? ", deep" : ", shallow"));
            const std::string caseFolder = "case" + std::to_string(i) + (below ? "d" : "s");
            ASSERT_EQ(mkdirat(place, caseFolder.c_str(), 0755), 0);
            const int folder = openat(place, caseFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            ASSERT_EQ(mkdirat(folder, "sub", 0755), 0);
            ASSERT_EQ(mkdirat(folder, "sub/deeper", 0755), 0);
            ASSERT_TRUE(WriteFileAt(folder, "old.st3", "old"));
            ASSERT_TRUE(WriteFileAt(folder, "sub/old.st3", "old"));
            for (const Link& l : c.links)
                ASSERT_EQ(symlinkat(l.to, folder, l.name), 0) << l.name;
            const std::string relative = caseFolder + "/" + c.name;
            const wxString name = below ? wxString(relative.c_str(), *wxConvFileName)
                                        : top.path + wxT("/") + wxString(relative.c_str(), *wxConvFileName);
            const WriteResult result = WriteFileReplacing(name, "new content");
            EXPECT_TRUE(result.Ok()) << result.outcome << " " << std::strerror(result.error);
            EXPECT_EQ(ReadFileAt(folder, c.written), "new content");
            for (const Link& l : c.links)
                EXPECT_TRUE(IsLinkAt(folder, l.name)) << l.name;
            // The other file of that name stays untouched.
            const std::string untouched = std::string(c.written) == "old.st3" ? "sub/old.st3" : "old.st3";
            EXPECT_EQ(ReadFileAt(folder, untouched), "old");
            EXPECT_TRUE(EntriesAt(folder, ".pairvex").empty());
            const int sub = openat(folder, "sub", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            EXPECT_TRUE(EntriesAt(sub, ".pairvex").empty());
            close(sub);
            close(folder);
        }
    }
    close(shallow);
}

// ---------------------------------------------------------------------------
// A disk that fails while a file is written in place
// ---------------------------------------------------------------------------

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a name is one the program gives a copy of the old content of
// `leaf`: hidden, named after the file, with 16 random hexadecimal digits.
bool CopyNameOf(const std::string& name, const std::string& leaf)
{
    const std::string start = "." + leaf + ".pairvex-", end = ".old";
    if (name.size() != start.size() + 16 + end.size() || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    return name.find_first_not_of("0123456789abcdef", start.size()) == name.size() - end.size();
}

} // namespace

TEST(SafeFile, InPlaceWriteOnAFailingDiskPutsTheOldContentBack)
{
    // Once the file is touched, only the copy kept beforehand can give the
    // old content back. This disk reserves no space (as some file systems
    // cannot) and clones nothing: the copy goes back byte by byte, and only
    // where the file differs from it, so a failure that changed nothing
    // writes nothing to undo it. A file that holds its old content again
    // gets its old times back. Where the disk takes no new file, the copy
    // lies among the temporary files. Where even putting it back fails, or
    // cannot be made sure of, the copy stays, and the result names it and
    // says what the file holds.
    Folder temporary("pairvex-tmp");
    TemporaryFilesIn temporaryFiles(temporary.path);
    const std::string old = Pattern(20000, 3);
    const std::string fresh = Pattern(12000, 4);
    const int every = INT_MAX;
    enum Ends { Saved, PutBack, CopyKept };
    const struct {
        const char* what;
        size_t writable;
        bool writesResume;
        int syncFailures;
        int cutFailures;
        int closeFailures;
        bool beside; // the disk takes the copy
        Ends ends;
        WriteResult::FileState holds; // with CopyKept
    } cases[] = {
        {"a disk that works", SIZE_MAX, false, 0, 0, 0, false, Saved, WriteResult::HoldsUnknown},
        {"a disk that works, the copy beside the file", SIZE_MAX, false, 0, 0, 0, true, Saved,
         WriteResult::HoldsUnknown},
        {"the first write fails once", 0, true, 0, 0, 0, false, PutBack, WriteResult::HoldsUnknown},
        {"a write fails once half way", 4096, true, 0, 0, 0, false, PutBack, WriteResult::HoldsUnknown},
        {"a write fails once half way, the copy beside the file", 4096, true, 0, 0, 0, true, PutBack,
         WriteResult::HoldsUnknown},
        {"the flush to the disk fails once", SIZE_MAX, false, 1, 0, 0, false, PutBack, WriteResult::HoldsUnknown},
        {"the cut to the new length fails once", SIZE_MAX, false, 0, 1, 0, false, PutBack, WriteResult::HoldsUnknown},
        {"the close fails once", SIZE_MAX, false, 0, 0, 1, false, PutBack, WriteResult::HoldsUnknown},
        {"every write fails from half way on", 4096, false, 0, 0, 0, false, CopyKept, WriteResult::HoldsNeither},
        {"every write fails from half way on, the copy beside the file", 4096, false, 0, 0, 0, true, CopyKept,
         WriteResult::HoldsNeither},
        {"every flush to the disk fails", SIZE_MAX, false, every, 0, 0, false, CopyKept,
         WriteResult::HoldsOldContent},
    };
    const struct timespec past[2] = {{1000000000, 111}, {1100000000, 222}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiskFaults faults;
        faults.writable = c.writable;
        faults.writesResume = c.writesResume;
        faults.syncFailures = c.syncFailures;
        faults.cutFailures = c.cutFailures;
        faults.closeFailures = c.closeFailures;
        faults.refusesNewFiles = !c.beside;
        FailingDisk disk(old, faults);
        if (!disk.IsMounted())
            GTEST_SKIP() << disk.WhyNot();
        ASSERT_EQ(utimensat(AT_FDCWD, disk.File().fn_str(), past, 0), 0);
        const WriteResult result = WriteFileReplacing(disk.File(), fresh);
        const struct stat after = StatOf(disk.File());
        const std::string now = disk.Content();
        std::vector<std::string> kept = temporary.Names();
        std::vector<std::string> onDisk = disk.Names();
        onDisk.erase(std::remove(onDisk.begin(), onDisk.end(), "picture.png"), onDisk.end());
        kept.insert(kept.end(), onDisk.begin(), onDisk.end());
        if (c.ends == Saved) {
            EXPECT_TRUE(result.Ok()) << result.outcome << " " << std::strerror(result.error);
            EXPECT_TRUE(now == fresh) << now.size() << " bytes";
            EXPECT_TRUE(kept.empty()) << kept[0];
            continue;
        }
        EXPECT_EQ(result.outcome, WriteResult::SystemError);
        EXPECT_EQ(result.error, EIO) << std::strerror(result.error);
        if (c.ends == PutBack) {
            EXPECT_FALSE(result.contentLost);
            EXPECT_TRUE(now == old) << DifferingBytes(now, old) << " bytes differ";
            EXPECT_TRUE(SameTime(after.st_atim, past[0]) && SameTime(after.st_mtim, past[1]))
                << after.st_atim.tv_sec << " " << after.st_mtim.tv_sec;
            EXPECT_TRUE(result.backupCopy.empty()) << result.backupCopy;
            EXPECT_TRUE(kept.empty()) << kept[0];
            // Nothing written, nothing to write back.
            if (c.writable == 0) {
                EXPECT_EQ(disk.BytesWritten(), 0u);
            }
            continue;
        }
        EXPECT_EQ(result.fileState, c.holds);
        EXPECT_EQ(result.contentLost, c.holds != WriteResult::HoldsOldContent);
        EXPECT_EQ(now == old, c.holds == WriteResult::HoldsOldContent);
        // A file whose content changed keeps the time that says so.
        EXPECT_EQ(SameTime(after.st_mtim, past[1]), c.holds == WriteResult::HoldsOldContent);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(onDisk.size(), c.beside ? 1u : 0u);
        EXPECT_TRUE(CopyNameOf(kept[0], "picture.png")) << kept[0];
        const wxString folder = c.beside ? disk.path : temporary.path;
        EXPECT_EQ(result.backupCopy, folder + wxT("/") + wxString::FromUTF8(kept[0].c_str()));
        // Readable as the file is beside it; its owner's alone elsewhere.
        if (c.beside) {
            EXPECT_TRUE(disk.ContentOf(kept[0]) == old);
            EXPECT_EQ(disk.ModeOf(kept[0]) & 07777, 0644u);
        } else {
            const wxString copy = temporary.File(wxString::FromUTF8(kept[0].c_str()));
            EXPECT_TRUE(ReadFileBytes(copy) == old);
            EXPECT_EQ(StatOf(copy).st_mode & 07777, 0600u);
            wxRemoveFile(copy);
        }
    }
}

TEST(SafeFile, InPlaceWriteWithNoRoomForACopyOfTheOldContentIsRefusedUntouched)
{
    // The file's folder takes no new file and the temporary files' disk is
    // full: without a copy the file is not written at all.
    SmallDisk full(256 * 1024);
    if (!full.IsMounted())
        GTEST_SKIP() << full.WhyNot();
    ASSERT_TRUE(full.FillLeaving(4096));
    const std::vector<std::string> before = FolderEntries(full.path);
    TemporaryFilesIn temporaryFiles(full.path);
    const std::string old = Pattern(20000, 5);
    FailingDisk disk(old, DiskFaults());
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    const WriteResult result = WriteFileReplacing(disk.File(), Pattern(12000, 6));
    EXPECT_EQ(result.outcome, WriteResult::NoBackupCopy);
    EXPECT_EQ(result.error, ENOSPC) << std::strerror(result.error);
    EXPECT_FALSE(result.contentLost);
    EXPECT_TRUE(disk.Content() == old);
    EXPECT_EQ(disk.BytesWritten(), 0u);
    EXPECT_EQ(FolderEntries(full.path), before);
}

TEST(SafeFile, InPlaceWriteMovesTheCopyOfTheOldContentWhereItTakesTheRoomTheNewOneNeeds)
{
    // A disk that does not clone: the copy beside the file takes its size
    // again. Where the new content then finds no room, the copy goes among
    // the temporary files, on another disk, and the save goes on.
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    Folder temporary("pairvex-tmp");
    TemporaryFilesIn temporaryFiles(temporary.path);
    const wxString name = disk.File(wxT("a.png")), other = disk.File(wxT("b.png"));
    ASSERT_TRUE(WriteFileBytes(name, Pattern(60000, 7)));
    ASSERT_EQ(link(name.fn_str(), other.fn_str()), 0);
    ASSERT_TRUE(disk.FillLeaving(80000));
    const std::vector<std::string> before = FolderEntries(disk.path);
    const std::string fresh = Pattern(100000, 8);
    const WriteResult result = WriteFileReplacing(name, fresh);
    EXPECT_TRUE(result.Ok()) << result.outcome << " " << std::strerror(result.error);
    EXPECT_TRUE(ReadFileBytes(other) == fresh);
    EXPECT_EQ(FolderEntries(disk.path), before);
    EXPECT_TRUE(temporary.Names().empty());
}

// ---------------------------------------------------------------------------
// Copy-on-write disks
// ---------------------------------------------------------------------------

TEST(SafeFile, NearlyFullCopyOnWriteDiskWritesAnotherUsersFileWholeOrNotAtAll)
{
    // Another user's picture written in place (the writer may write it but
    // not replace it) on btrfs, filled to the last byte and then freed a
    // little. Every overwritten block needs a new one there, and so does
    // putting the old content back; btrfs made for small disks keeps data
    // and its own records in one pool, and runs out of both at once. The
    // file ends whole either way: the new picture, reported saved, or
    // untouched with its old times, reported as too little room; no copy
    // of the old content stays anywhere. With room to spare the save goes
    // through.
    if (!IsRoot())
        GTEST_SKIP() << "needs files of two users and a mount";
    const struct {
        const char* what;
        size_t bytes;
        bool mixed;
    } disks[] = {{"btrfs of 256 MB", 256 << 20, false}, {"btrfs of 64 MB, data and records in one pool", 64 << 20, true}};
    const struct {
        const char* what;
        size_t oldSize;
        size_t newSize;
    } sizes[] = {
        {"6 MB saved over with 0.4 MB", 6000000, 400000},
        {"0.45 MB saved over with 0.4 MB", 450000, 400000},
        {"2 MB saved over with a 5.76 MB picture", 2000000, 5760054},
    };
    const unsigned long long roomToSpare = 16 << 20;
    const unsigned long long freed[] = {0, 256 << 10, 2 << 20, 8 << 20, roomToSpare};
    const struct timespec past[2] = {{1000000000, 0}, {1100000000, 0}};
    for (const auto& d : disks) {
        for (const auto& z : sizes) {
            for (const unsigned long long left : freed) {
                // Beside: a shared folder with the sticky bit, where the
                // copy is a clone beside the file. Elsewhere: the other
                // user's own folder, where the copy lies among the
                // temporary files, on another disk.
                for (const bool beside : {true, false}) {
                    CopyOnWriteDisk disk(d.bytes, d.mixed);
                    if (!disk.IsMounted())
                        GTEST_SKIP() << disk.WhyNot();
                    Folder temporary("pairvex-tmp");
                    ASSERT_EQ(chmod(temporary.path.fn_str(), 01777), 0);
                    TemporaryFilesIn temporaryFiles(temporary.path);
                    const wxString dir = disk.File(wxT("pictures"));
                    ASSERT_TRUE(wxMkdir(dir));
                    if (!beside) {
                        ASSERT_EQ(chown(dir.fn_str(), kThirdUser, kThirdGroup), 0);
                    }
                    ASSERT_EQ(chmod(dir.fn_str(), beside ? 01777 : 0755), 0);
                    const wxString name = dir + wxT("/theirs.bmp");
                    const std::string old = Pattern(z.oldSize, 1);
                    ASSERT_TRUE(WriteFileBytes(name, old));
                    ASSERT_EQ(chown(name.fn_str(), kThirdUser, kThirdGroup), 0);
                    ASSERT_EQ(chmod(name.fn_str(), 0666), 0);
                    ASSERT_EQ(utimensat(AT_FDCWD, name.fn_str(), past, 0), 0);
                    ASSERT_TRUE(disk.FillToTheLastByteThenFree(left));
                    SCOPED_TRACE(testing::Message() << d.what << ", " << z.what << ", " << disk.Free()
                                                    << " bytes free, the copy " << (beside ? "beside" : "elsewhere"));
                    const struct stat before = StatOf(name);

                    const std::string fresh = Pattern(z.newSize, 2);
                    const WriteResult result = SaveInChild([&] { return WriteFileReplacing(name, fresh); }, true);
                    const struct stat after = StatOf(name);
                    if (left == roomToSpare) {
                        EXPECT_TRUE(result.Ok()) << result.outcome << " " << std::strerror(result.error);
                    } else if (left == 0) {
                        EXPECT_EQ(result.outcome, WriteResult::NoRoomToWriteSafely);
                    }
                    if (result.Ok()) {
                        EXPECT_TRUE(ReadFileBytes(name) == fresh);
                    } else {
                        EXPECT_EQ(result.outcome, WriteResult::NoRoomToWriteSafely)
                            << result.outcome << " " << std::strerror(result.error);
                        EXPECT_FALSE(result.contentLost);
                        EXPECT_TRUE(SameTime(after.st_atim, past[0]) && SameTime(after.st_mtim, past[1]))
                            << after.st_atim.tv_sec << " " << after.st_mtim.tv_sec;
                        const std::string now = ReadFileBytes(name);
                        EXPECT_TRUE(now == old) << DifferingBytes(now, old) << " bytes differ";
                    }
                    EXPECT_EQ(after.st_ino, before.st_ino);
                    EXPECT_EQ(after.st_uid, kThirdUser);
                    EXPECT_EQ(after.st_mode & 07777, 0666u);
                    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"theirs.bmp"});
                    EXPECT_TRUE(temporary.Names().empty());
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Two saves of one file
// ---------------------------------------------------------------------------

namespace {

// What the saves of a test have come to, as the in-place write's moments
// report them from the saves' own threads.
struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    bool firstWritten = false;
    bool secondWaiting = false;
    bool secondDone = false;

    void Set(bool Meeting::*flag)
    {
        std::lock_guard<std::mutex> lock(mutex);
        this->*flag = true;
        changed.notify_all();
    }
    // Waits until `ready` holds, at most a generous while; false when it
    // never did.
    bool Await(const std::function<bool()>& ready)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), ready);
    }
};

// Sets the in-place write's test hook and lock wait while it lives.
class InPlaceHooks {
public:
    InPlaceHooks(const std::function<void(InPlaceStep)>& hook, std::chrono::milliseconds wait)
    {
        SetInPlaceStepHook(hook);
        SetInPlaceLockWait(wait);
    }
    ~InPlaceHooks()
    {
        SetInPlaceStepHook(std::function<void(InPlaceStep)>());
        SetInPlaceLockWait(std::chrono::seconds(10));
    }
    InPlaceHooks(const InPlaceHooks&) = delete;
    InPlaceHooks& operator=(const InPlaceHooks&) = delete;
};

} // namespace

TEST(SafeFile, TwoSavesOfOneFileWrittenInPlaceNeverMix)
{
    // A file with two names, written in place by two saves at once, as two
    // windows or two instances of the program would: the first writes 20 MB
    // and is held up before it cuts the file to its length; the second,
    // 1 MB, starts meanwhile. Without a lock the second wrote and cut in
    // between, and the first's cut stretched the file to 20 MB again: both
    // said saved over the second's 1 MB and zeros. The second waits for the
    // first, or gives up and touches nothing; and once it may go on, it
    // writes only a file that the name still leads to.
    const std::string first = Pattern(20 << 20, 11), second = Pattern(1 << 20, 12), newcomer = "another file";
    enum Meanwhile { Nothing, NameTakenOver };
    const struct {
        const char* what;
        std::chrono::milliseconds wait;
        Meanwhile meanwhile;
        WriteResult::Outcome secondEnds;
        const std::string* named;  // what the name leads to at the end
        const std::string* linked; // what the file's other name leads to
    } cases[] = {
        {"the second save waits for the first", std::chrono::seconds(10), Nothing, WriteResult::Written, &second,
         &second},
        {"the second save gives up waiting", std::chrono::milliseconds(300), Nothing, WriteResult::FileBusy, &first,
         &first},
        {"the name leads to another file once the second may go on", std::chrono::seconds(10), NameTakenOver,
         WriteResult::FileReplaced, &newcomer, &first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder("pairvex-safe");
        const wxString name = folder.File("shared.bmp"), other = folder.File("other.bmp");
        ASSERT_TRUE(WriteFileBytes(name, Pattern(3 << 20, 10)));
        ASSERT_EQ(link(name.fn_str(), other.fn_str()), 0);
        ASSERT_TRUE(WriteFileBytes(folder.File("newcomer"), newcomer));

        Meeting meeting;
        std::atomic<bool> held{false};
        const InPlaceHooks hooks(
            [&](InPlaceStep step) {
                // The first save is held until the second waits for it,
                // or, to see it give up, until it is done.
                if (step == InPlaceStep::Written && !held.exchange(true)) {
                    meeting.Set(&Meeting::firstWritten);
                    meeting.Await([&] {
                        return meeting.secondDone || (meeting.secondWaiting && c.secondEnds != WriteResult::FileBusy);
                    });
                } else if (step == InPlaceStep::WaitingForLock) {
                    if (c.meanwhile == NameTakenOver) {
                        rename(folder.File("newcomer").fn_str(), name.fn_str());
                    }
                    meeting.Set(&Meeting::secondWaiting);
                }
            },
            c.wait);
        WriteResult firstResult, secondResult;
        std::thread firstSave([&] { firstResult = WriteFileReplacing(name, first); });
        ASSERT_TRUE(meeting.Await([&] { return meeting.firstWritten; }));
        std::thread secondSave([&] {
            secondResult = WriteFileReplacing(name, second);
            meeting.Set(&Meeting::secondDone);
        });
        firstSave.join();
        secondSave.join();

        EXPECT_TRUE(firstResult.Ok()) << firstResult.outcome << " " << std::strerror(firstResult.error);
        EXPECT_EQ(secondResult.outcome, c.secondEnds) << std::strerror(secondResult.error);
        const std::string named = ReadFileBytes(name), linked = ReadFileBytes(other);
        EXPECT_TRUE(named == *c.named) << named.size() << " bytes, " << DifferingBytes(named, *c.named) << " differ";
        EXPECT_TRUE(linked == *c.linked) << linked.size() << " bytes, " << DifferingBytes(linked, *c.linked)
                                         << " differ";
        std::vector<std::string> entries = {"other.bmp", "shared.bmp"};
        if (c.meanwhile == Nothing)
            entries.insert(entries.begin(), "newcomer");
        EXPECT_EQ(FolderEntries(folder.path), entries);
    }
}

TEST(SafeFile, SaveThatFindsItsFileReplacedMeanwhileWritesNothing)
{
    // The name is given another file while the content is made (another
    // program saved it by a rename): the save neither writes over the
    // newcomer nor takes it for the file it set out to replace.
    Folder folder("pairvex-safe");
    const wxString name = folder.File("photo.png");
    ASSERT_TRUE(WriteFileBytes(name, "old"));
    ASSERT_TRUE(WriteFileBytes(folder.File("newcomer"), "another program's"));
    bool replaced = false;
    const WriteResult result = ReplaceFileWith(name, [&](wxOutputStream& out) {
        if (!replaced) {
            replaced = true;
            rename(folder.File("newcomer").fn_str(), name.fn_str());
        }
        return out.Write("mine", 4).LastWrite() == 4;
    });
    EXPECT_EQ(result.outcome, WriteResult::FileReplaced) << std::strerror(result.error);
    EXPECT_EQ(ReadFileBytes(name), "another program's");
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"photo.png"});
}

// ---------------------------------------------------------------------------
// The copy of the old content
// ---------------------------------------------------------------------------

TEST(SafeFile, CopyOfTheOldContentLeftByAKilledSaveIsNamedAfterTheFileAndReadAsTheFileWas)
{
    // The program killed in the middle of an in-place write leaves the copy
    // of the old content: beside the file, named after it, and with a
    // random part nobody could take first; readable by whoever could read
    // the file and by nobody else. The writer's copy carries the file's
    // group where the writer belongs to it; others read it only where the
    // file lets its group read too, as its group's members would otherwise
    // read it as others. Among the temporary files, where nothing says who
    // may reach the file's folder, the copy stays the writer's.
    if (!IsRoot())
        GTEST_SKIP() << "needs files of two users";
    const std::string longLeaf = std::string(240, 'l') + ".bmp";
    const struct {
        const char* what;
        std::string leaf;
        mode_t mode;
        gid_t group;
        bool beside;
        mode_t copyMode;
        gid_t copyGroup;
    } cases[] = {
        {"a file everyone reads, of a group the writer is not in", "theirs.bmp", 0666, kThirdGroup, true, 0604, kGroup},
        {"a file of the writer's group, which reads it", "theirs.bmp", 0664, kOtherGroup, true, 0644, kOtherGroup},
        {"a file only its group reads", "theirs.bmp", 0660, kOtherGroup, true, 0640, kOtherGroup},
        {"a file that shuts out its group but not others", "theirs.bmp", 0606, kThirdGroup, true, 0600, kGroup},
        {"a name too long to add to", longLeaf, 0666, kThirdGroup, true, 0604, kGroup},
        {"the copy among the temporary files", "theirs.bmp", 0666, kThirdGroup, false, 0600, kGroup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder top("pairvex-safe");
        Folder temporary("pairvex-tmp");
        ASSERT_EQ(chmod(temporary.path.fn_str(), 01777), 0);
        TemporaryFilesIn temporaryFiles(temporary.path);
        const wxString dir = top.File("pictures");
        ASSERT_TRUE(wxMkdir(dir));
        if (!c.beside) {
            ASSERT_EQ(chown(dir.fn_str(), kThirdUser, kThirdGroup), 0);
        }
        ASSERT_EQ(chmod(dir.fn_str(), c.beside ? 01777 : 0755), 0);
        const wxString name = dir + wxT("/") + wxString::FromUTF8(c.leaf.c_str());
        const std::string old = Pattern(300000, 21);
        ASSERT_TRUE(WriteFileBytes(name, old));
        ASSERT_EQ(chown(name.fn_str(), kThirdUser, c.group), 0);
        ASSERT_EQ(chmod(name.fn_str(), c.mode), 0);

        const WriteResult result = SaveInChild(
            [&] {
                SetInPlaceStepHook([](InPlaceStep step) {
                    if (step == InPlaceStep::Written)
                        _exit(9); // killed half way
                });
                return WriteFileReplacing(name, Pattern(200000, 22));
            },
            true);
        EXPECT_EQ(result.error, -1) << "the save was not killed";
        std::vector<std::string> copies = c.beside ? FolderEntries(dir) : temporary.Names();
        copies.erase(std::remove(copies.begin(), copies.end(), c.leaf), copies.end());
        ASSERT_EQ(copies.size(), 1u);
        const std::string& copy = copies[0];
        if (c.leaf == longLeaf) {
            EXPECT_EQ(copy.compare(0, 9, ".pairvex-"), 0) << copy;
            EXPECT_EQ(copy.size(), 9u + 16 + 4) << copy;
        } else {
            EXPECT_TRUE(CopyNameOf(copy, c.leaf)) << copy;
        }
        const wxString copyName = (c.beside ? dir : temporary.path) + wxT("/") + wxString::FromUTF8(copy.c_str());
        const struct stat st = StatOf(copyName);
        EXPECT_EQ(st.st_mode & 07777, c.copyMode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, kUser);
        EXPECT_EQ(st.st_gid, c.copyGroup);
        EXPECT_TRUE(ReadFileBytes(copyName) == old);
    }
}

// ---------------------------------------------------------------------------
// Links in shared folders
// ---------------------------------------------------------------------------

TEST(SafeFile, LinkAnotherUserLeftInASharedStickyFolderIsNotFollowed)
{
    // In a folder everyone may write, with the sticky bit (as /tmp), another
    // user can leave a link under the name the writer will save to, leading
    // to a file of the writer's own: such a link is not followed, whatever
    // the system's own rule says, and nothing is written anywhere. The
    // writer's own links there, the folder owner's, and links in folders
    // not shared that way are followed as ever.
    if (!IsRoot())
        GTEST_SKIP() << "needs links of other users";
    struct Link {
        const char* folder;
        const char* name;
        const char* to; // below the test's folder; "@" stands for its full name
        uid_t owner;
    };
    const uid_t writer = kUser, other = kThirdUser, root = 0;
    const struct {
        const char* what;
        std::vector<Link> links;
        const char* saved;
        bool followed;
    } cases[] = {
        {"another user's link", {{"shared", "out.bmp", "@/home/mine.bmp", other}}, "shared/out.bmp", false},
        {"another user's dangling link", {{"shared", "out.bmp", "@/home/made.bmp", other}}, "shared/out.bmp", false},
        {"another user's link to a folder", {{"shared", "sub", "@/home", other}}, "shared/sub/mine.bmp", false},
        {"the writer's link to another user's link",
         {{"shared", "a", "b", writer}, {"shared", "b", "@/home/mine.bmp", other}},
         "shared/a",
         false},
        {"the writer's own link", {{"shared", "out.bmp", "@/home/mine.bmp", writer}}, "shared/out.bmp", true},
        {"the writer's own link to a folder", {{"shared", "sub", "@/home", writer}}, "shared/sub/mine.bmp", true},
        {"the folder owner's link", {{"shared", "out.bmp", "@/home/mine.bmp", root}}, "shared/out.bmp", true},
        {"another user's link without the sticky bit", {{"open", "out.bmp", "@/home/mine.bmp", other}},
         "open/out.bmp",
         true},
        {"another user's link in a sticky folder of a group", {{"group", "out.bmp", "@/home/mine.bmp", other}},
         "group/out.bmp",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder top("pairvex-safe");
        const std::string base(top.path.fn_str());
        ASSERT_EQ(mkdir((base + "/home").c_str(), 0755), 0);
        ASSERT_EQ(chown((base + "/home").c_str(), kUser, kGroup), 0);
        ASSERT_TRUE(WriteFileBytes(top.File("home/mine.bmp"), "mine"));
        ASSERT_EQ(chown((base + "/home/mine.bmp").c_str(), kUser, kGroup), 0);
        const struct {
            const char* name;
            mode_t mode;
            gid_t group;
        } folders[] = {{"shared", 01777, 0}, {"open", 0777, 0}, {"group", 01775, kOtherGroup}};
        for (const auto& f : folders) {
            const std::string path = base + "/" + f.name;
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            ASSERT_EQ(chown(path.c_str(), 0, f.group), 0);
            ASSERT_EQ(chmod(path.c_str(), f.mode), 0);
        }
        for (const Link& l : c.links) {
            std::string to = l.to;
            if (to[0] == '@')
                to = base + to.substr(1);
            const std::string path = base + "/" + l.folder + "/" + l.name;
            ASSERT_EQ(symlink(to.c_str(), path.c_str()), 0);
            ASSERT_EQ(lchown(path.c_str(), l.owner, l.owner == root ? 0 : kThirdGroup), 0);
        }
        const wxString saved = top.File(c.saved);
        const WriteResult result = SaveInChild([&] { return WriteFileReplacing(saved, "new"); }, true);
        if (c.followed) {
            EXPECT_TRUE(result.Ok()) << result.outcome << " " << std::strerror(result.error);
            EXPECT_EQ(ReadFileBytes(top.File("home/mine.bmp")), "new");
        } else {
            EXPECT_EQ(result.outcome, WriteResult::ForeignLink) << std::strerror(result.error);
            EXPECT_EQ(ReadFileBytes(top.File("home/mine.bmp")), "mine");
        }
        EXPECT_EQ(FolderEntries(top.File("home")), std::vector<std::string>{"mine.bmp"});
        for (const Link& l : c.links)
            EXPECT_TRUE(IsLinkAt(AT_FDCWD, base + "/" + l.folder + "/" + l.name)) << l.name;
    }
}
