#include "mainwindow/InPlaceWrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <linux/btrfs.h>
#include <linux/btrfs_tree.h>

#include <wx/strconv.h>

#include "mainwindow/ImageHeader.h"

namespace {

// The whole content in memory, seekable like a file: a seek past the end
// leaves zeros, as a file's hole reads.
class MemorySink : public wxOutputStream {
public:
    const std::string& Bytes() const { return m_bytes; }
    bool IsSeekable() const override { return true; }
    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(m_bytes.size()); }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        if (size == 0)
            return 0;
        if (m_position > m_bytes.max_size() - size) {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        try {
            if (m_position + size > m_bytes.size())
                m_bytes.resize(m_position + size);
        } catch (const std::bad_alloc&) {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        std::memcpy(&m_bytes[m_position], buffer, size);
        m_position += size;
        return size;
    }

    wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override
    {
        const wxFileOffset base = mode == wxFromStart     ? 0
                                  : mode == wxFromCurrent ? static_cast<wxFileOffset>(m_position)
                                                          : static_cast<wxFileOffset>(m_bytes.size());
        if (pos < -base || pos > static_cast<wxFileOffset>(m_bytes.max_size() / 2) - base)
            return wxInvalidOffset;
        m_position = static_cast<size_t>(base + pos);
        return static_cast<wxFileOffset>(m_position);
    }

    wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(m_position); }

private:
    std::string m_bytes;
    size_t m_position = 0;
};

// Reserves the disk space for `size` bytes; returns 0 or the errno. A full
// disk fails here; a file system that cannot reserve is written without.
// The system call itself: where it is not supported, the C library's
// posix_fallocate would write single bytes in its place, after reading them
// through a descriptor that is open for writing only (EBADF).
int ReserveSpace(int fd, off_t size)
{
    while (::fallocate(fd, 0, 0, size) != 0) {
        if (errno == EOPNOTSUPP || errno == ENOSYS)
            return 0;
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Whether `size` bytes stay within the file-size limit (ulimit -f). The
// reservation checks the limit only where it lengthens the file: a
// shorter content over a longer file would fail in the middle of the write.
bool WithinFileSizeLimit(size_t size)
{
    struct rlimit limit;
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           static_cast<unsigned long long>(size) <= static_cast<unsigned long long>(limit.rlim_cur);
}

// Writes every byte at `offset` on, repeating short writes and
// interruptions. Returns 0, or the errno of the failure.
int WriteEveryAt(int fd, const char* bytes, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, std::min<size_t>(size, SSIZE_MAX), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Room on copy-on-write disks
// ---------------------------------------------------------------------------

// Room for the file system's own records that a write needs on btrfs
// beyond its data and what the disk keeps back, and the share of the data
// it needs for them besides: measured on full btrfs disks of 64 to 512 MB,
// a write of 5.5 MB needed between 0.2 and 0.5 MB more, one of 60 MB
// between 0.3 and 1.4 MB (the reservation for the checksums grows with the
// data).
const unsigned long long kRecordsRoom = 1 << 20;
const unsigned long long kRecordsPerByte = 64;

// Whether overwriting the file's blocks needs new ones: on btrfs every
// overwritten block does, while the old one stays (the copy shares it, or
// it is freed only once the disk has written out the change); so does
// cutting the file, or cloning the copy back into it, once the file
// system's own records are full.
bool OverwriteNeedsNewBlocks(int fd)
{
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == BTRFS_SUPER_MAGIC;
}

// The room that statvfs counts as free on the disk of `fd` although no file
// gets it: on a btrfs whose data and records share one pool (as mkfs.btrfs
// makes small disks), what the file system keeps back for its own records
// (measured on a 64 MB one, full: 2.4 MB "free", not enough for an empty
// file, 1.4 MB of it kept back; the part kept back grows with the records).
// 0 elsewhere; false where the disk does not say.
bool RoomKeptBack(int fd, unsigned long long& kept)
{
    kept = 0;
    struct btrfs_ioctl_space_args probe = {};
    if (::ioctl(fd, BTRFS_IOC_SPACE_INFO, &probe) != 0)
        return false;
    const size_t slots = static_cast<size_t>(probe.total_spaces);
    // 64-bit words, as the records are.
    std::vector<__u64> words((sizeof probe + slots * sizeof(btrfs_ioctl_space_info)) / sizeof(__u64));
    btrfs_ioctl_space_args* args = reinterpret_cast<btrfs_ioctl_space_args*>(words.data());
    args->space_slots = slots;
    if (::ioctl(fd, BTRFS_IOC_SPACE_INFO, args) != 0)
        return false;
    bool shared = false;
    unsigned long long reserve = 0;
    for (size_t i = 0; i < std::min<size_t>(slots, static_cast<size_t>(args->total_spaces)); ++i) {
        const __u64 flags = args->spaces[i].flags;
        if ((flags & BTRFS_BLOCK_GROUP_DATA) && (flags & BTRFS_BLOCK_GROUP_METADATA))
            shared = true;
        if (flags & BTRFS_SPACE_INFO_GLOBAL_RSV)
            reserve = args->spaces[i].total_bytes;
    }
    kept = shared ? reserve : 0;
    return true;
}

// Whether a write of `newSize` bytes over the file `fd` and its undo
// (rewriting up to `undoSize` bytes) cannot run out of room, where
// overwriting needs new blocks: the free room (statvfs) holds both, and
// room for the file system's records besides.
bool RoomToWriteSafely(int fd, unsigned long long newSize, unsigned long long undoSize)
{
    struct statvfs vfs;
    unsigned long long keptBack = 0;
    if (::fstatvfs(fd, &vfs) != 0 || (OverwriteNeedsNewBlocks(fd) && !RoomKeptBack(fd, keptBack)))
        return false;
    const unsigned long long free = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    return free >= newSize + undoSize + keptBack + kRecordsRoom + newSize / kRecordsPerByte;
}

// ---------------------------------------------------------------------------
// Keeping the old content of a file written in place
// ---------------------------------------------------------------------------

constexpr size_t kCopyBuffer = 1 << 20;

// Copies what `from` holds from `offset` to its end to the same place in
// `to`: in the kernel where the two files allow it (on one file system,
// where some share the blocks instead of copying them), else through a
// buffer. Returns 0, or the errno of the failure.
int CopyFrom(int from, int to, off_t offset)
{
    loff_t in = offset, out = offset;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO)
            return errno;
        break; // not between these two files
    }
    // Also where the kernel stopped early, as some file systems do: the
    // buffer goes on to the real end.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBuffer]);
    if (!buffer)
        return ENOMEM;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.get(), kCopyBuffer, in);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (const int error = WriteEveryAt(to, buffer.get(), static_cast<size_t>(n), in))
            return error;
        in += n;
    }
}

// Returns 0, or the errno of ftruncate(2).
int CutTo(int fd, off_t size)
{
    return ::ftruncate(fd, size) == 0 ? 0 : errno;
}

// The full name of an open folder, as the system gives it; empty where it
// cannot (no /proc, a name longer than a path).
std::string FolderPath(int folder)
{
    std::string path(PATH_MAX + 1, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t n = ::readlink(link.c_str(), &path[0], path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size() || path[0] != '/')
        return std::string();
    path.resize(static_cast<size_t>(n));
    return path;
}

// Whether two open files are one.
bool SameFile(int a, int b)
{
    struct stat first, second;
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Whether a write has room, given whether the copy of the old content
// shares the file's blocks.
typedef std::function<bool(bool shared)> RoomCheck;

// Not an errno: the copy of the old content was not made, as the write it
// is for has too little room.
const int kNoRoom = -1;

// The read bits a copy of `file` may carry, given the group the copy got:
// whoever could read the file can read the copy, nobody else. The group
// may read only where it is the file's own group, and others only where
// the file lets its group read too (a file that shuts out its group's
// members would otherwise reach them as others). Where an access control
// list decides who reads the file, the bits do not say it: the copy stays
// its owner's.
mode_t CopyReadBits(int file, const struct stat& st, gid_t copyGroup)
{
    if (::fgetxattr(file, "system.posix_acl_access", nullptr, 0) >= 0)
        return 0;
    const bool sameGroup = copyGroup == st.st_gid;
    mode_t bits = 0;
    if (sameGroup && (st.st_mode & S_IRGRP))
        bits |= S_IRGRP;
    if ((st.st_mode & S_IROTH) && (sameGroup || (st.st_mode & S_IRGRP)))
        bits |= S_IROTH;
    return bits;
}

// A copy of a file's old content, on the disk (synced) before the file is
// touched, so that a failed in-place write can put it back. The copy is a
// new file of ours, named after the file it keeps, removed with the object
// unless kept.
class OldContent {
public:
    OldContent() = default;
    OldContent(const OldContent&) = delete;
    OldContent& operator=(const OldContent&) = delete;

    // Copies the open file `from` (`st` its status, `leaf` its name in its
    // folder) into `folder`, whose name is `folderName` (empty: the folder
    // of `savedName`, the name the save was asked for). A clone comes first: on btrfs or XFS it costs
    // neither time nor data space. Before a byte is copied, `room` says
    // whether the write the copy is for has room, given whether the copy
    // shares the file's blocks. A copy beside the file gets its read bits
    // before it holds a byte, so that whoever could read the file can use
    // the copy should it have to stay; one elsewhere stays its owner's, as
    // nothing says who may reach the file's folder. Returns 0, kNoRoom, or
    // the errno of the failure.
    int Make(int folder, const std::string& folderName, const std::string& savedName, int from,
             const std::string& leaf, const struct stat& st, bool beside, const RoomCheck& room)
    {
        m_folder = FileDescriptor(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (!m_folder.IsOpen())
            return errno;
        m_folderName = folderName;
        m_savedName = savedName;
        if (const int error = m_file.Create(m_folder.Get(), 0600, O_RDWR, "old", leaf))
            return error;
        const int to = m_file.Descriptor();
        struct stat copy;
        if (::fstat(to, &copy) != 0)
            return errno;
        if (beside) {
            // The file's group where the writer belongs to it.
            if (copy.st_gid != st.st_gid && ::fchown(to, static_cast<uid_t>(-1), st.st_gid) == 0)
                copy.st_gid = st.st_gid;
            const mode_t bits = CopyReadBits(from, st, copy.st_gid);
            if (bits != 0 && ::fchmod(to, 0600 | bits) != 0)
                return errno;
        }
        m_cloned = ::ioctl(to, FICLONE, from) == 0;
        m_device = copy.st_dev;
        if (!room(ClonedOn(st.st_dev)))
            return kNoRoom;
        int error = m_cloned ? 0 : CopyFrom(from, to, 0);
        if (error == 0 && ::fstat(to, &copy) != 0)
            error = errno;
        // Another program changed the file's length while it was copied.
        if (error == 0 && copy.st_size != st.st_size)
            error = EAGAIN;
        if (error == 0)
            error = SyncFile(to);
        if (error != 0)
            return error;
        SyncFolder(m_folder.Get());
        return 0;
    }

    int Descriptor() const { return m_file.Descriptor(); }
    // Whether the copy shares its blocks with the file on the disk `device`:
    // putting it back then needs no data space.
    bool ClonedOn(dev_t device) const { return m_cloned && m_device == device; }
    // Whether the copy takes up data space on the disk `device`.
    bool TakesRoomOn(dev_t device) const { return !m_cloned && m_device == device; }

    // Leaves the copy on the disk; returns its full name, or its own name
    // alone where the folder's cannot be found.
    wxString Keep()
    {
        std::string folder = m_folderName;
        if (folder.empty())
            folder = SavedNameFolder();
        if (folder.empty())
            folder = FolderPath(m_folder.Get());
        const std::string name = folder.empty()           ? m_file.Leaf()
                                 : folder[folder.size() - 1] == '/' ? folder + m_file.Leaf()
                                                                    : folder + '/' + m_file.Leaf();
        m_file.Keep();
        wxString text(name.c_str(), *wxConvFileName);
        return text.empty() ? wxString::From8BitData(name.c_str()) : text;
    }

private:
    // The folder part of the name the save was asked for, when it leads to
    // the copy's folder: the name the user knows it by.
    std::string SavedNameFolder() const
    {
        const size_t slash = m_savedName.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        const std::string folder = m_savedName.substr(0, slash == 0 ? 1 : slash);
        const FolderPlace place = FindFolder(folder, AT_FDCWD);
        return place.Complete() && SameFile(place.folder.Get(), m_folder.Get()) ? folder : std::string();
    }

    FileDescriptor m_folder;
    std::string m_folderName;
    std::string m_savedName;
    TemporaryFile m_file; // after m_folder: removed while the folder is open
    bool m_cloned = false;
    dev_t m_device = 0;
};

// The folder of the user's temporary files: $TMPDIR where it names one by
// its full name, else /tmp. `name` receives its name.
FileDescriptor TemporaryFilesFolder(std::string& name)
{
    const char* variable = std::getenv("TMPDIR");
    if (variable && variable[0] == '/') {
        FolderPlace place = FindFolder(variable, AT_FDCWD);
        if (place.Complete()) {
            name = variable;
            return std::move(place.folder);
        }
    }
    name = "/tmp";
    return FileDescriptor(::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Keeps the old content of the target, open as `file` with status `st`:
// beside it when `beside` is set, else (or where its folder takes no new
// file, or has no room for the copy) among the temporary files. Returns 0,
// kNoRoom, or the errno of the last attempt.
int KeepOldContent(const FileTarget& target, const std::string& savedName, int file, const struct stat& st,
                   bool beside, const RoomCheck& room, std::unique_ptr<OldContent>& kept)
{
    if (beside) {
        std::unique_ptr<OldContent> copy(new OldContent);
        if (copy->Make(target.folder.Get(), std::string(), savedName, file, target.leaf, st, true, room) == 0) {
            kept = std::move(copy);
            return 0;
        }
    }
    std::string folderName;
    const FileDescriptor folder = TemporaryFilesFolder(folderName);
    if (!folder.IsOpen())
        return errno;
    std::unique_ptr<OldContent> copy(new OldContent);
    if (const int error = copy->Make(folder.Get(), folderName, savedName, file, target.leaf, st, false, room))
        return error;
    kept = std::move(copy);
    return 0;
}

// ---------------------------------------------------------------------------
// Putting the old content back
// ---------------------------------------------------------------------------

constexpr size_t kCompareBlock = 4096;

// Calls `differ(offset, length)` for each run of blocks in which `file`
// differs from the first `size` bytes of `copy` (what the file lacks of
// them counts as different), in order. Stops at the first call that
// returns other than 0, and returns that; else 0, or the errno of a failed
// read.
int ForEachDifference(int file, int copy, off_t size, const std::function<int(off_t, off_t)>& differ)
{
    std::unique_ptr<char[]> mine(new (std::nothrow) char[kCopyBuffer]);
    std::unique_ptr<char[]> theirs(new (std::nothrow) char[kCopyBuffer]);
    if (!mine || !theirs)
        return ENOMEM;
    off_t run = -1; // where the current run of differing blocks began
    for (off_t at = 0; at < size; at += static_cast<off_t>(kCopyBuffer)) {
        const size_t want = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(kCopyBuffer), size - at));
        const long long copied = ReadAt(copy, theirs.get(), want, at);
        if (copied < 0)
            return errno;
        if (static_cast<size_t>(copied) != want)
            return EIO; // the copy is shorter than it was made
        const long long held = ReadAt(file, mine.get(), want, at);
        if (held < 0)
            return errno;
        for (size_t block = 0; block < want; block += kCompareBlock) {
            const size_t n = std::min(kCompareBlock, want - block);
            const bool same = static_cast<size_t>(held) >= block + n &&
                              std::memcmp(mine.get() + block, theirs.get() + block, n) == 0;
            const off_t offset = at + static_cast<off_t>(block);
            if (!same && run < 0)
                run = offset;
            if (same && run >= 0) {
                if (const int stop = differ(run, offset - run))
                    return stop;
                run = -1;
            }
        }
    }
    return run >= 0 ? differ(run, size - run) : 0;
}

// How a file compares with what it should hold.
enum class Match { Same, Differs, Unreadable };

// Whether the file holds exactly the first `size` bytes of `copy`.
Match CompareWithCopy(int file, int copy, off_t size)
{
    struct stat st;
    if (::fstat(file, &st) != 0)
        return Match::Unreadable;
    if (st.st_size != size)
        return Match::Differs;
    const int differs = -1;
    const int error = ForEachDifference(file, copy, size, [](off_t, off_t) { return differs; });
    return error == 0 ? Match::Same : error == differs ? Match::Differs : Match::Unreadable;
}

// Whether the file holds exactly `bytes`.
Match CompareWithBytes(int file, const std::string& bytes)
{
    struct stat st;
    if (::fstat(file, &st) != 0)
        return Match::Unreadable;
    if (st.st_size != static_cast<off_t>(bytes.size()))
        return Match::Differs;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBuffer]);
    if (!buffer)
        return Match::Unreadable;
    for (size_t at = 0; at < bytes.size(); at += kCopyBuffer) {
        const size_t want = std::min(kCopyBuffer, bytes.size() - at);
        if (ReadAt(file, buffer.get(), want, static_cast<long long>(at)) != static_cast<long long>(want))
            return Match::Unreadable;
        if (std::memcmp(buffer.get(), bytes.data() + at, want) != 0)
            return Match::Differs;
    }
    return Match::Same;
}

// Gives the file its old access and modification times back where they
// changed; only the file's owner (or root) may, others leave them as the
// system set them.
void RestoreTimes(int file, const struct stat& old)
{
    struct stat now;
    if (::fstat(file, &now) != 0)
        return;
    const auto same = [](const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    if (same(now.st_atim, old.st_atim) && same(now.st_mtim, old.st_mtim))
        return;
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    ::futimens(file, times);
}

// Puts the old content back after a failed in-place write, rewriting only
// the blocks that differ from the copy: a failure that changed nothing
// needs no room to be undone, and on a copy-on-write disk every rewritten
// block needs a new one. A copy that shares its blocks with the file is
// cloned back range by range, which needs no data space; else, or where
// the clone is refused, the bytes are copied back. Then the old length.
// Only a file that then holds the old content, as read back, gets its old
// times again (a file whose content changed keeps the times that say so),
// and, where anything was rewritten, is flushed to the disk. Where nothing
// was written (`touched` false) only the length may have changed, and the
// file is not read. Returns 0, or the errno of the first call that failed.
int PutBack(int file, const OldContent& kept, const struct stat& old, bool touched)
{
    bool rewritten = false;
    const int copy = kept.Descriptor();
    // One buffer for every run that is copied back, made at the first.
    std::unique_ptr<char[]> buffer;
    int error = !touched ? 0 : ForEachDifference(file, copy, old.st_size, [&](off_t offset, off_t length) {
        rewritten = true;
        if (kept.ClonedOn(old.st_dev)) {
            struct file_clone_range range = {};
            range.src_fd = copy;
            range.src_offset = static_cast<__u64>(offset);
            range.src_length = static_cast<__u64>(length);
            range.dest_offset = static_cast<__u64>(offset);
            if (::ioctl(file, FICLONERANGE, &range) == 0)
                return 0;
        }
        if (!buffer)
            buffer.reset(new (std::nothrow) char[kCopyBuffer]);
        if (!buffer)
            return ENOMEM;
        for (off_t done = 0; done < length;) {
            const size_t want = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(kCopyBuffer), length - done));
            const long long got = ReadAt(copy, buffer.get(), want, offset + done);
            if (got != static_cast<long long>(want))
                return got < 0 ? errno : EIO;
            if (const int failed = WriteEveryAt(file, buffer.get(), want, offset + done))
                return failed;
            done += static_cast<off_t>(want);
        }
        return 0;
    });
    struct stat now;
    if (error == 0 && ::fstat(file, &now) != 0)
        error = errno;
    if (error == 0 && now.st_size != old.st_size) {
        rewritten = true;
        error = CutTo(file, old.st_size);
    }
    if (error == 0 && touched && CompareWithCopy(file, copy, old.st_size) != Match::Same)
        error = EIO;
    if (error != 0)
        return error;
    RestoreTimes(file, old);
    return rewritten ? SyncFile(file) : 0;
}

// What a file written in place holds after a failure that could not be
// undone for sure.
WriteResult::FileState StateAfterFailure(int file, const OldContent& kept, off_t oldSize, const std::string& bytes)
{
    const Match old = CompareWithCopy(file, kept.Descriptor(), oldSize);
    if (old == Match::Same)
        return WriteResult::HoldsOldContent;
    const Match fresh = CompareWithBytes(file, bytes);
    if (fresh == Match::Same)
        return WriteResult::HoldsNewContent;
    return old == Match::Unreadable || fresh == Match::Unreadable ? WriteResult::HoldsUnknown
                                                                  : WriteResult::HoldsNeither;
}

// ---------------------------------------------------------------------------
// Two saves of one file
// ---------------------------------------------------------------------------

std::function<void(InPlaceStep)> g_stepHook;
std::chrono::milliseconds g_lockWait(10000);

void Step(InPlaceStep step)
{
    if (g_stepHook)
        g_stepHook(step);
}

// Takes a write lock on the whole file for as long as this open file
// description lives: another save of the file, in this program or another
// instance of it, waits for it. Returns 0 once the lock is held, also where
// the file system keeps no locks (as before there were any); EAGAIN where
// another save still held it after the wait.
int LockForWriting(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET; // from the start, to the end (l_len 0)
    const auto until = std::chrono::steady_clock::now() + g_lockWait;
    bool waiting = false;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EACCES)
            return 0;
        if (std::chrono::steady_clock::now() >= until)
            return EAGAIN;
        if (!waiting) {
            waiting = true;
            Step(InPlaceStep::WaitingForLock);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Overwrites the file with `bytes` and cuts it to their length, flushes it
// to the disk and closes it. Returns 0, or the errno of the call that
// failed.
int Overwrite(FileDescriptor& file, const std::string& bytes)
{
    if (const int error = WriteEveryAt(file.Get(), bytes.data(), bytes.size(), 0))
        return error;
    Step(InPlaceStep::Written);
    if (const int error = CutTo(file.Get(), static_cast<off_t>(bytes.size())))
        return error;
    if (const int error = SyncFile(file.Get()))
        return error;
    return file.Close();
}

// Whether `a` and `b` are the same file.
bool SameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

void SetInPlaceStepHook(const std::function<void(InPlaceStep)>& hook)
{
    g_stepHook = hook;
}

void SetInPlaceLockWait(std::chrono::milliseconds wait)
{
    g_lockWait = wait;
}

// The toolkit's own save opens the file and overwrites it: the inode, and
// with it every name, the owner, the mode and the attributes, stays. Here
// the content is made first, so a failed encoding touches nothing; another
// save of the file is waited for; a copy of the old content is kept before
// the file is touched, and put back when the write fails; and the room is
// made sure of before the first old byte is overwritten. `savedName` is the
// name the save was asked for.
WriteResult WriteInPlace(const FileTarget& target, const std::string& savedName, const Writer& write)
{
    MemorySink content;
    const bool written = write(content);
    if (!content.IsOk())
        return SystemFailure(ENOMEM);
    if (!written)
        return Refused(WriteResult::WriterFailed);
    const std::string& bytes = content.Bytes();
    if (!WithinFileSizeLimit(bytes.size()))
        return SystemFailure(EFBIG);

    const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    FileDescriptor file(::openat(target.folder.Get(), target.leaf.c_str(), O_RDWR | flags));
    if (!file.IsOpen()) {
        const int error = errno;
        // A file that may be written but not read: no copy of it can be made.
        if (error == EACCES &&
            FileDescriptor(::openat(target.folder.Get(), target.leaf.c_str(), O_WRONLY | flags)).IsOpen())
            return Refused(WriteResult::NoBackupCopy, EACCES);
        return SystemFailure(error);
    }
    struct stat st;
    if (::fstat(file.Get(), &st) != 0)
        return SystemFailure(errno);
    if (!S_ISREG(st.st_mode))
        return Refused(WriteResult::NotRegularFile);
    // Another file was put under the name since it was looked at.
    if (!SameInode(st, target.st))
        return Refused(WriteResult::FileReplaced);
    if (LockForWriting(file.Get()) != 0)
        return Refused(WriteResult::FileBusy);
    // What the file is now that no other save changes it: still the one
    // the name leads to, and its length and times to keep.
    struct stat named;
    if (::fstatat(target.folder.Get(), target.leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(file.Get(), &st) != 0 || !SameInode(st, named))
        return Refused(WriteResult::FileReplaced);
    // The old content could not be put back past the file-size limit.
    if (!WithinFileSizeLimit(static_cast<size_t>(st.st_size)))
        return Refused(WriteResult::NoBackupCopy, EFBIG);
    // Where overwriting needs new blocks (and wherever the copy comes out
    // as a clone, which makes it so), refused untouched unless the write
    // and its undo have room: before a byte is copied, and before the copy
    // is made at all where even a clone would leave too little.
    const bool copyOnWrite = OverwriteNeedsNewBlocks(file.Get());
    const RoomCheck room = [&](bool shared) {
        return !(copyOnWrite || shared) ||
               RoomToWriteSafely(file.Get(), bytes.size(), shared ? 0 : static_cast<unsigned long long>(st.st_size));
    };
    if (copyOnWrite && !room(true))
        return Refused(WriteResult::NoRoomToWriteSafely, ENOSPC);
    std::unique_ptr<OldContent> kept;
    if (const int error = KeepOldContent(target, savedName, file.Get(), st, true, room, kept)) {
        RestoreTimes(file.Get(), st);
        return error == kNoRoom ? Refused(WriteResult::NoRoomToWriteSafely, ENOSPC)
                                : Refused(WriteResult::NoBackupCopy, error);
    }
    // Puts the old content back should the close itself fail; keeps the
    // lock until then.
    const FileDescriptor again(::fcntl(file.Get(), F_DUPFD_CLOEXEC, 0));
    if (!again.IsOpen())
        return SystemFailure(errno);

    int error = 0;
    if (!bytes.empty()) {
        error = ReserveSpace(file.Get(), static_cast<off_t>(bytes.size()));
        if ((error == ENOSPC || error == EDQUOT) && kept->TakesRoomOn(st.st_dev)) {
            // The copy beside the file may have taken the room: it goes to
            // the temporary files where they lie on another disk.
            std::unique_ptr<OldContent> elsewhere;
            if (CutTo(file.Get(), st.st_size) == 0 &&
                KeepOldContent(target, savedName, file.Get(), st, false, room, elsewhere) == 0 &&
                !elsewhere->TakesRoomOn(st.st_dev)) {
                kept = std::move(elsewhere);
                error = ReserveSpace(file.Get(), static_cast<off_t>(bytes.size()));
            }
        }
    }
    // From the first byte written on, the old content may have to be put
    // back from the copy.
    const bool touched = error == 0;
    if (touched)
        error = Overwrite(file, bytes);
    if (error == 0)
        return Done();
    // The copy stays unless the file holds the old content again on the
    // disk; what the file holds then decides what the message says.
    WriteResult failed = SystemFailure(error);
    if (PutBack(again.Get(), *kept, st, touched) == 0)
        return failed;
    failed.fileState = StateAfterFailure(again.Get(), *kept, st.st_size, bytes);
    failed.contentLost = failed.fileState != WriteResult::HoldsOldContent;
    failed.backupCopy = kept->Keep();
    return failed;
}
