// Limits that saves run into, for the tests: the file-size limit of this
// process (no privileges needed), a small tmpfs and a small copy-on-write
// btrfs (where the process may mount), folders deeper than any path the
// system takes in one call, saves made by another, unprivileged user when
// the tests run as root, and a disk that fails at a chosen point.
#ifndef PAIRVEX_FILELIMITS_H
#define PAIRVEX_FILELIMITS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <linux/fuse.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "TestFiles.h"
#include "mainwindow/SafeFile.h"

// Lowers this process's soft file-size limit (ulimit -f) while it lives: a
// write past `bytes` fails with EFBIG, and raises SIGXFSZ, which the code
// under test must survive on its own.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsSet() const { return m_set; }

private:
    struct rlimit m_old;
    bool m_set = false;
};

// A tmpfs of `bytes` on a fresh folder, unmounted and removed afterwards.
// Where it can, the process takes a mount namespace of its own first, so the
// disk is seen by nobody else and vanishes with the process. IsMounted() is
// false where mounting is refused (no privileges, a container).
class SmallDisk {
public:
    explicit SmallDisk(size_t bytes)
    {
        path = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-disk"));
        wxRemoveFile(path);
        wxMkdir(path, 0755);
        if (unshare(CLONE_NEWNS) == 0)
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted = mount("tmpfs", path.fn_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!m_mounted)
            m_why = std::string("mount of a tmpfs refused: ") + std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(path.fn_str(), MNT_DETACH);
        wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string& WhyNot() const { return m_why; }
    wxString File(const wxString& name) const { return path + wxT("/") + name; }

    // Fills the disk with a file of its own until only about `left` bytes
    // stay free.
    bool FillLeaving(size_t left)
    {
        struct statvfs vfs;
        if (statvfs(path.fn_str(), &vfs) != 0)
            return false;
        const unsigned long long free = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
        if (free <= left)
            return true;
        const int fd = open(File(wxT("filler")).fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        std::vector<char> block(4096, 'f');
        unsigned long long toWrite = free - left;
        bool ok = true;
        while (toWrite > 0 && ok) {
            const size_t n = toWrite < block.size() ? static_cast<size_t>(toWrite) : block.size();
            ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
            toWrite -= n;
        }
        close(fd);
        return ok;
    }

    wxString path;

private:
    bool m_mounted = false;
    std::string m_why;
};

// A btrfs of `bytes` (at least 114294784, the least mkfs.btrfs makes with
// its usual settings; a `mixed` one, whose data and the file system's own
// records share one pool, as mkfs.btrfs makes small disks, from 16 MB) on a
// sparse file, through a loop device that lets go of the file by itself
// once the disk is unmounted, and mounted on a fresh folder; in a mount
// namespace of the process's own where it can take one, as SmallDisk. On a
// copy-on-write disk, overwriting a file's blocks needs new ones: a nearly
// full disk refuses an in-place write half way, though the space for the
// file is reserved. IsMounted() is false where mkfs.btrfs is missing or a
// loop device or the mount is refused.
class CopyOnWriteDisk {
public:
    explicit CopyOnWriteDisk(size_t bytes, bool mixed = false)
    {
        m_image = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-cow"));
        path = m_image + wxT(".d");
        wxMkdir(path, 0755);
        const std::string mkfs = FindProgram("mkfs.btrfs");
        if (mkfs.empty()) {
            m_why = "mkfs.btrfs (Debian package btrfs-progs) is not installed";
            return;
        }
        if (truncate(m_image.fn_str(), static_cast<off_t>(bytes)) != 0) {
            m_why = std::string("no sparse file for the disk: ") + std::strerror(errno);
            return;
        }
        std::vector<std::string> words = {mkfs, "-q", "-f"};
        if (mixed)
            words.push_back("--mixed");
        words.push_back(std::string(m_image.fn_str()));
        if (!Run(words)) {
            m_why = "mkfs.btrfs failed on " + std::string(m_image.fn_str());
            return;
        }
        std::string device;
        const int loop = AttachLoop(device);
        if (loop < 0)
            return;
        if (unshare(CLONE_NEWNS) == 0)
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        m_mounted = mount(device.c_str(), path.fn_str(), "btrfs", MS_NOSUID | MS_NODEV, nullptr) == 0;
        if (!m_mounted)
            m_why = "mount of a btrfs on " + device + " refused: " + std::strerror(errno);
        // The mount holds the device now; the last user to go frees it.
        close(loop);
    }
    ~CopyOnWriteDisk()
    {
        if (m_mounted)
            umount2(path.fn_str(), MNT_DETACH);
        rmdir(path.fn_str());
        wxRemoveFile(m_image);
    }
    CopyOnWriteDisk(const CopyOnWriteDisk&) = delete;
    CopyOnWriteDisk& operator=(const CopyOnWriteDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string& WhyNot() const { return m_why; }
    wxString File(const wxString& name) const { return path + wxT("/") + name; }

    // The bytes the disk still gives to a file.
    unsigned long long Free() const
    {
        struct statvfs vfs;
        return statvfs(path.fn_str(), &vfs) == 0 ? static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize : 0;
    }

    // Fills the disk to the last byte it gives (files of shrinking sizes
    // until even a single block finds no room), then removes files until
    // about `left` bytes are free again: as full as a disk gets in use,
    // its own records included.
    bool FillToTheLastByteThenFree(unsigned long long left)
    {
        const wxString folder = File(wxT("fillers"));
        if (!wxMkdir(folder))
            return false;
        const int fd = open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        std::vector<std::pair<std::string, off_t>> files;
        for (off_t size = 1 << 20; size >= 4096; size /= 16) {
            // Big files up to the last few megabytes, small ones for the rest.
            while (size < (1 << 20) || Free() > (16u << 20)) {
                const std::string name = std::to_string(files.size());
                const int file = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (file < 0)
                    break;
                const bool filled = fallocate(file, 0, 0, size) == 0;
                close(file);
                if (!filled) {
                    unlinkat(fd, name.c_str(), 0);
                    break;
                }
                files.emplace_back(name, size);
            }
            syncfs(fd);
        }
        // The smallest first, so that what comes free is close to `left`;
        // the disk counts what came free once it has written it out.
        for (int round = 0; round < 20 && !files.empty() && Free() < left; ++round) {
            for (off_t removed = 0; !files.empty() && removed < static_cast<off_t>(left - Free());) {
                removed += files.back().second;
                unlinkat(fd, files.back().first.c_str(), 0);
                files.pop_back();
            }
            syncfs(fd);
        }
        close(fd);
        return !files.empty();
    }

    wxString path;

private:
    static std::string FindProgram(const std::string& name)
    {
        std::string folders = getenv("PATH") ? getenv("PATH") : "";
        folders += ":/usr/sbin:/sbin:/usr/bin:/bin";
        size_t at = 0;
        while (at <= folders.size()) {
            const size_t colon = std::min(folders.find(':', at), folders.size());
            const std::string candidate = folders.substr(at, colon - at) + "/" + name;
            if (colon > at && access(candidate.c_str(), X_OK) == 0)
                return candidate;
            at = colon + 1;
        }
        return std::string();
    }

    // Runs a program quietly; true when it ended with 0.
    static bool Run(const std::vector<std::string>& words)
    {
        std::vector<char*> argv;
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // A free loop device over the image, freed again when its last user
    // lets go; its descriptor, or -1 with WhyNot() set.
    int AttachLoop(std::string& device)
    {
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) {
            m_why = std::string("no /dev/loop-control: ") + std::strerror(errno);
            return -1;
        }
        const int backing = open(m_image.fn_str(), O_RDWR | O_CLOEXEC);
        if (backing < 0)
            m_why = std::string("the disk's file cannot be opened: ") + std::strerror(errno);
        int loop = -1;
        // Another process may take the free device first.
        for (int attempt = 0; attempt < 10 && loop < 0 && backing >= 0; ++attempt) {
            const int number = ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                m_why = std::string("no free loop device: ") + std::strerror(errno);
                break;
            }
            device = "/dev/loop" + std::to_string(number);
            loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
            if (loop < 0) {
                m_why = "no " + device + ": " + std::strerror(errno);
                break;
            }
            struct loop_config config;
            std::memset(&config, 0, sizeof config);
            config.fd = static_cast<__u32>(backing);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (ioctl(loop, LOOP_CONFIGURE, &config) == 0)
                break;
            int error = errno;
            // Kernels before 5.8 know only the older pair of calls.
            if (error == EINVAL || error == ENOTTY) {
                struct loop_info64 info;
                std::memset(&info, 0, sizeof info);
                info.lo_flags = LO_FLAGS_AUTOCLEAR;
                if (ioctl(loop, LOOP_SET_FD, backing) == 0) {
                    if (ioctl(loop, LOOP_SET_STATUS64, &info) == 0)
                        break;
                    error = errno;
                    ioctl(loop, LOOP_CLR_FD, 0);
                } else {
                    error = errno;
                }
            }
            m_why = "loop device " + device + " refused the disk: " + std::strerror(error);
            close(loop);
            loop = -1;
            if (error != EBUSY)
                break;
        }
        if (backing >= 0)
            close(backing);
        close(control);
        return loop;
    }

    wxString m_image;
    bool m_mounted = false;
    std::string m_why;
};

// Points $TMPDIR, where the program keeps its temporary files, at a folder
// while it lives.
class TemporaryFilesIn {
public:
    explicit TemporaryFilesIn(const wxString& folder)
    {
        const char* old = getenv("TMPDIR");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TMPDIR", folder.fn_str(), 1);
    }
    ~TemporaryFilesIn()
    {
        if (m_had)
            setenv("TMPDIR", m_old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TemporaryFilesIn(const TemporaryFilesIn&) = delete;
    TemporaryFilesIn& operator=(const TemporaryFilesIn&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// ---------------------------------------------------------------------------
// Another user
// ---------------------------------------------------------------------------

// The ids an unprivileged writer gets when the tests run as root (root
// ignores permission bits, so a read-only folder needs another user), and a
// second group that writer belongs to. A third user owns files that the
// writer may write but not own.
const uid_t kUser = 65534;
const gid_t kGroup = 65534;
const gid_t kOtherGroup = 4242;
const uid_t kThirdUser = 4343;
const gid_t kThirdGroup = 4343;

inline bool IsRoot()
{
    return geteuid() == 0;
}

// In a child process: becomes the unprivileged writer when the process is
// root (groups kGroup and kOtherGroup); otherwise stays as it is.
inline bool BecomeWriter()
{
    if (!IsRoot())
        return true;
    const gid_t groups[] = {kGroup, kOtherGroup};
    return setgroups(2, groups) == 0 && setgid(kGroup) == 0 && setuid(kUser) == 0;
}

// Runs `save` in a child process with SIGXFSZ at its default (which ends a
// process), as the unprivileged writer when `asWriter` is set, and with the
// file-size limit at `limit` bytes when it is not 0, and hands back its
// result. A child that did not end normally gives WriterFailed with error
// -1.
inline WriteResult SaveInChild(const std::function<WriteResult()>& save, bool asWriter, rlim_t limit = 0)
{
    WriteResult died;
    died.outcome = WriteResult::WriterFailed;
    died.error = -1;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return died;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        signal(SIGXFSZ, SIG_DFL);
        if (asWriter && !BecomeWriter())
            _exit(3);
        if (limit != 0) {
            struct rlimit l;
            getrlimit(RLIMIT_FSIZE, &l);
            l.rlim_cur = limit;
            if (setrlimit(RLIMIT_FSIZE, &l) != 0)
                _exit(4);
        }
        const WriteResult result = save();
        // The fields one after the other, the name of the copy last.
        const int fields[] = {static_cast<int>(result.outcome), result.error, result.contentLost ? 1 : 0,
                              static_cast<int>(result.fileState)};
        std::string message(reinterpret_cast<const char*>(fields), sizeof fields);
        message += result.backupCopy.utf8_str().data();
        _exit(write(pipeFds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size()) ? 0 : 5);
    }
    close(pipeFds[1]);
    std::string message;
    char buffer[4096];
    ssize_t n;
    while (pid > 0 && ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            message.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    int fields[4];
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        message.size() < sizeof fields)
        return died;
    std::memcpy(fields, message.data(), sizeof fields);
    WriteResult result;
    result.outcome = static_cast<WriteResult::Outcome>(fields[0]);
    result.error = fields[1];
    result.contentLost = fields[2] != 0;
    result.fileState = static_cast<WriteResult::FileState>(fields[3]);
    result.backupCopy = wxString::FromUTF8(message.data() + sizeof fields, message.size() - sizeof fields);
    return result;
}

// ---------------------------------------------------------------------------
// Folders deeper than a path can reach
// ---------------------------------------------------------------------------

// Removes the folder `name` in `parent` with all it holds, one folder at a
// time, however deep it goes.
inline void RemoveTree(int parent, const char* name)
{
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        DIR* dir = fdopendir(fd);
        if (dir) {
            while (const dirent* entry = readdir(dir)) {
                const std::string leaf = entry->d_name;
                if (leaf == "." || leaf == "..")
                    continue;
                struct stat st;
                if (fstatat(fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                    RemoveTree(fd, leaf.c_str());
                else
                    unlinkat(fd, leaf.c_str(), 0);
            }
            closedir(dir);
        } else {
            close(fd);
        }
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// A chain of folders in `parent`, made one from the other, until the
// absolute name of the last is at least `bytes` long (by default longer than
// any path the system takes in one call). Removed with all it holds.
class DeepFolder {
public:
    explicit DeepFolder(const wxString& parent, size_t bytes = PATH_MAX + 100) : m_component(200, 'd')
    {
        m_parent = open(parent.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int fd = dup(m_parent);
        size_t length = std::string(parent.fn_str()).size();
        while (fd >= 0 && length < bytes) {
            const size_t size = std::min(m_component.size(), bytes - length - 1);
            const std::string component = size < m_component.size() ? m_component.substr(0, std::max<size_t>(size, 1))
                                                                     : m_component;
            mkdirat(fd, component.c_str(), 0755);
            const int next = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = next;
            length += 1 + component.size();
            m_relative += (m_relative.empty() ? "" : "/") + component;
        }
        m_fd = fd;
        m_length = length;
    }
    ~DeepFolder()
    {
        if (m_fd >= 0)
            close(m_fd);
        RemoveTree(m_parent, m_component.c_str());
        close(m_parent);
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    bool IsMade() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Its name relative to the parent, and the length of its absolute name.
    const std::string& Relative() const { return m_relative; }
    size_t Length() const { return m_length; }

private:
    std::string m_component;
    std::string m_relative;
    int m_parent = -1;
    int m_fd = -1;
    size_t m_length = 0;
};

// Makes a folder the working folder while it lives.
class WorkingIn {
public:
    explicit WorkingIn(int folder) : m_saved(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_ok = fchdir(folder) == 0;
    }
    ~WorkingIn()
    {
        if (fchdir(m_saved) != 0) {
        }
        close(m_saved);
    }
    WorkingIn(const WorkingIn&) = delete;
    WorkingIn& operator=(const WorkingIn&) = delete;
    bool IsOk() const { return m_ok; }

private:
    int m_saved;
    bool m_ok = false;
};

// The bytes of a file in an open folder, empty when it cannot be read.
inline std::string ReadFileAt(int folder, const std::string& leaf)
{
    std::string bytes;
    const int fd = openat(folder, leaf.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

// Writes a whole file in an open folder; false when that failed.
inline bool WriteFileAt(int folder, const std::string& leaf, const std::string& bytes)
{
    const int fd = openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && ok;
}

// ---------------------------------------------------------------------------
// A disk that fails
// ---------------------------------------------------------------------------

// What a FailingDisk gets wrong, all with EIO, as a failing disk would; by
// default nothing. A count of INT_MAX fails every call of its kind.
struct DiskFaults {
    size_t writable = SIZE_MAX; // bytes of writes taken before a write fails
    bool writesResume = false;  // after that one failed write, writes work again
    int syncFailures = 0;       // flushes to the disk (fsync) that fail, from the first on
    int cutFailures = 0;        // changes of the file's length that fail, from the first on
    int closeFailures = 0;      // closes that fail, from the first on
    bool refusesNewFiles = true; // no file can be made beside it (EACCES)
};

// A file system that a thread of the test serves through the kernel's FUSE
// device (root only). It holds one file, "picture.png", with `content`,
// that counts two names (so a save writes it in place), can be read,
// reserves no space, clones nothing, and fails as `faults` says; and,
// unless `faults` refuses them, the new files made beside it, which never
// fail. IsMounted() is false where FUSE cannot be mounted.
class FailingDisk {
public:
    FailingDisk(const std::string& content, const DiskFaults& faults) : m_faults(faults)
    {
        m_files[kFile] = Node{"picture.png", content, S_IFREG | 0644, 2};
        path = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-failing"));
        wxRemoveFile(path);
        wxMkdir(path, 0755);
        m_device = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_device < 0) {
            m_why = std::string("no FUSE device: ") + std::strerror(errno);
            return;
        }
        if (unshare(CLONE_NEWNS) == 0)
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        const std::string options =
            "fd=" + std::to_string(m_device) + ",rootmode=40000,user_id=0,group_id=0,default_permissions";
        m_mounted = mount("pairvex-failing", path.fn_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!m_mounted) {
            m_why = std::string("mount of a FUSE file system refused: ") + std::strerror(errno);
            return;
        }
        m_server = std::thread([this] { Serve(); });
    }
    ~FailingDisk()
    {
        if (m_mounted)
            umount2(path.fn_str(), MNT_DETACH);
        // A detached disk lives on while anything still holds it (a folder
        // the toolkit watches, say), and its server would wait for requests
        // that never come: it is told to stop, and closing the device ends
        // the connection for whatever still holds it.
        m_stop = true;
        if (m_server.joinable())
            m_server.join();
        if (m_device >= 0)
            close(m_device);
        rmdir(path.fn_str());
    }
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string& WhyNot() const { return m_why; }
    wxString File() const { return path + wxT("/picture.png"); }
    // What "picture.png" holds now.
    std::string Content()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files[kFile].content;
    }
    // How many bytes were written to "picture.png".
    size_t BytesWritten()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    // The names of the files on the disk, sorted.
    std::vector<std::string> Names()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> names;
        for (const auto& file : m_files)
            if (file.second.links > 0)
                names.push_back(file.second.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // What a file on the disk holds; empty when there is none of that name.
    std::string ContentOf(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& file : m_files)
            if (file.second.links > 0 && file.second.name == name)
                return file.second.content;
        return std::string();
    }
    // The mode of a file on the disk, 0 when there is none of that name.
    mode_t ModeOf(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& file : m_files)
            if (file.second.links > 0 && file.second.name == name)
                return file.second.mode;
        return 0;
    }

    wxString path;

private:
    static constexpr uint64_t kRoot = 1, kFile = 2;

    struct Node {
        std::string name;
        std::string content;
        mode_t mode;
        uint32_t links; // 0 once removed
        struct timespec atime = Now(), mtime = Now();
    };

    static struct timespec Now()
    {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        return now;
    }

    void Serve()
    {
        std::vector<char> buffer(1 << 20);
        while (!m_stop) {
            pollfd ready = {m_device, POLLIN, 0};
            const int events = poll(&ready, 1, 50);
            if (events < 0 && errno != EINTR)
                return;
            if (events <= 0)
                continue;
            if (!(ready.revents & POLLIN))
                return; // unmounted
            const ssize_t n = read(m_device, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == ENOENT))
                continue; // interrupted, or a request taken back
            if (n < static_cast<ssize_t>(sizeof(fuse_in_header)))
                return; // unmounted
            const fuse_in_header& in = *reinterpret_cast<const fuse_in_header*>(buffer.data());
            Answer(in, buffer.data() + sizeof in);
        }
    }

    void Reply(uint64_t unique, int error, const void* body = nullptr, size_t size = 0)
    {
        fuse_out_header out;
        out.len = static_cast<uint32_t>(sizeof out + (error == 0 ? size : 0));
        out.error = -error;
        out.unique = unique;
        std::string message(reinterpret_cast<const char*>(&out), sizeof out);
        if (error == 0 && size > 0)
            message.append(static_cast<const char*>(body), size);
        if (write(m_device, message.data(), message.size()) < 0) {
        }
    }

    fuse_attr AttrOf(uint64_t node)
    {
        fuse_attr attr = {};
        attr.ino = node;
        attr.blksize = 4096;
        if (node == kRoot) {
            attr.mode = S_IFDIR | 0755;
            attr.nlink = 2;
        } else {
            const Node& file = m_files[node];
            attr.mode = file.mode;
            attr.nlink = file.links;
            attr.size = file.content.size();
            attr.blocks = (attr.size + 511) / 512;
            attr.atime = static_cast<uint64_t>(file.atime.tv_sec);
            attr.atimensec = static_cast<uint32_t>(file.atime.tv_nsec);
            attr.mtime = static_cast<uint64_t>(file.mtime.tv_sec);
            attr.mtimensec = static_cast<uint32_t>(file.mtime.tv_nsec);
        }
        return attr;
    }

    fuse_entry_out EntryOf(uint64_t node)
    {
        fuse_entry_out out = {};
        out.nodeid = node;
        out.attr = AttrOf(node);
        return out;
    }

    // The file of that name in the root folder, 0 when there is none.
    uint64_t Find(const std::string& name) const
    {
        for (const auto& file : m_files)
            if (file.second.links > 0 && file.second.name == name)
                return file.first;
        return 0;
    }

    // Whether the next call of a kind with `failures` to come fails; only
    // "picture.png" fails.
    static bool Fails(uint64_t node, int& failures)
    {
        if (node != kFile || failures == 0)
            return false;
        if (failures != INT_MAX)
            --failures;
        return true;
    }

    void Answer(const fuse_in_header& in, const char* body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool known = in.nodeid == kRoot || m_files.count(in.nodeid) > 0;
        switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_out out = {};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = FUSE_KERNEL_MINOR_VERSION;
            out.max_write = 128 * 1024;
            out.max_pages = 32;
            Reply(in.unique, 0, &out, sizeof out);
            return;
        }
        case FUSE_LOOKUP: {
            const uint64_t node = in.nodeid == kRoot ? Find(body) : 0;
            if (node == 0)
                return Reply(in.unique, ENOENT);
            const fuse_entry_out out = EntryOf(node);
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_CREATE: {
            const fuse_create_in& create = *reinterpret_cast<const fuse_create_in*>(body);
            const std::string name = body + sizeof create;
            if (in.nodeid != kRoot || m_faults.refusesNewFiles)
                return Reply(in.unique, EACCES);
            if (Find(name) != 0)
                return Reply(in.unique, EEXIST);
            const uint64_t node = m_nextNode++;
            m_files[node] = Node{name, std::string(), S_IFREG | (create.mode & 07777 & ~create.umask), 1};
            struct {
                fuse_entry_out entry;
                fuse_open_out open;
            } out = {};
            out.entry = EntryOf(node);
            out.open.fh = node;
            out.open.open_flags = FOPEN_DIRECT_IO;
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_MKNOD:
            return Reply(in.unique, EACCES);
        case FUSE_UNLINK: {
            const uint64_t node = in.nodeid == kRoot ? Find(body) : 0;
            if (node == 0)
                return Reply(in.unique, ENOENT);
            if (node == kFile)
                return Reply(in.unique, EPERM);
            m_files[node].links = 0;
            return Reply(in.unique, 0);
        }
        case FUSE_GETATTR:
        case FUSE_SETATTR: {
            if (!known)
                return Reply(in.unique, ENOENT);
            if (in.opcode == FUSE_SETATTR && in.nodeid != kRoot) {
                const fuse_setattr_in& set = *reinterpret_cast<const fuse_setattr_in*>(body);
                Node& file = m_files[in.nodeid];
                if (set.valid & FATTR_SIZE) {
                    if (Fails(in.nodeid, m_faults.cutFailures))
                        return Reply(in.unique, EIO);
                    file.content.resize(set.size);
                    file.mtime = Now();
                }
                // Modes and times as a file system keeps them.
                if (set.valid & FATTR_MODE)
                    file.mode = (file.mode & S_IFMT) | (set.mode & 07777);
                if (set.valid & FATTR_ATIME)
                    file.atime = set.valid & FATTR_ATIME_NOW ? Now() : timespec{static_cast<time_t>(set.atime),
                                                                                static_cast<long>(set.atimensec)};
                if (set.valid & FATTR_MTIME)
                    file.mtime = set.valid & FATTR_MTIME_NOW ? Now() : timespec{static_cast<time_t>(set.mtime),
                                                                                static_cast<long>(set.mtimensec)};
            }
            fuse_attr_out out = {};
            out.attr = AttrOf(in.nodeid);
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_OPEN: {
            fuse_open_out out = {};
            out.fh = in.nodeid;
            out.open_flags = FOPEN_DIRECT_IO; // every write reaches the disk at once
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_READ: {
            if (!known || in.nodeid == kRoot)
                return Reply(in.unique, EBADF);
            const fuse_read_in& read = *reinterpret_cast<const fuse_read_in*>(body);
            const std::string& content = m_files[in.nodeid].content;
            const size_t from = std::min<size_t>(read.offset, content.size());
            const size_t size = std::min<size_t>(read.size, content.size() - from);
            return Reply(in.unique, 0, content.data() + from, size);
        }
        case FUSE_WRITE: {
            if (!known || in.nodeid == kRoot)
                return Reply(in.unique, EBADF);
            const fuse_write_in& write = *reinterpret_cast<const fuse_write_in*>(body);
            const bool faulty = in.nodeid == kFile;
            const size_t size = faulty ? std::min<size_t>(write.size, m_faults.writable) : write.size;
            if (size == 0 && write.size > 0) {
                if (m_faults.writesResume)
                    m_faults.writable = SIZE_MAX;
                return Reply(in.unique, EIO);
            }
            if (faulty && m_faults.writable != SIZE_MAX)
                m_faults.writable -= size;
            if (faulty)
                m_written += size;
            std::string& content = m_files[in.nodeid].content;
            if (content.size() < write.offset + size)
                content.resize(write.offset + size);
            content.replace(write.offset, size, body + sizeof write, size);
            m_files[in.nodeid].mtime = Now();
            fuse_write_out out = {};
            out.size = static_cast<uint32_t>(size);
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_STATFS: {
            fuse_statfs_out out = {};
            out.st.blocks = out.st.bfree = out.st.bavail = 1 << 20;
            out.st.bsize = out.st.frsize = 4096;
            out.st.namelen = 255;
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_FSYNC:
            return Reply(in.unique, Fails(in.nodeid, m_faults.syncFailures) ? EIO : 0);
        case FUSE_FLUSH: // at every close
            return Reply(in.unique, Fails(in.nodeid, m_faults.closeFailures) ? EIO : 0);
        case FUSE_RELEASE:
            return Reply(in.unique, 0);
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            return; // these take no answer
        default:
            return Reply(in.unique, ENOSYS); // reserving space among them
        }
    }

    std::mutex m_mutex;
    std::map<uint64_t, Node> m_files;
    uint64_t m_nextNode = 3;
    DiskFaults m_faults;
    size_t m_written = 0;
    int m_device = -1;
    std::atomic<bool> m_stop{false};
    bool m_mounted = false;
    std::string m_why;
    std::thread m_server;
};

#endif
