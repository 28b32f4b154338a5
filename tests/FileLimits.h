// Limits that saves run into, for the tests: the file-size limit of this
// process (no privileges needed), a small tmpfs (where the process may
// mount), folders deeper than any path the system takes in one call, and
// saves made by another, unprivileged user when the tests run as root.
#ifndef PAIRVEX_FILELIMITS_H
#define PAIRVEX_FILELIMITS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fuse.h>
#include <sched.h>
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
        _exit(write(pipeFds[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result) ? 0 : 5);
    }
    close(pipeFds[1]);
    WriteResult result = died;
    const bool received = pid > 0 && read(pipeFds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(pipeFds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !received)
        return died;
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

// A file system of one file, "picture.png", that a thread of the test
// serves through the kernel's FUSE device (root only): it holds `content`,
// counts two names (so a save writes it in place), reserves no space,
// takes `writable` bytes of writes and fails every write after them, and
// fails the flush to disk when `syncFails` is set; all with EIO, as a
// failing disk would. IsMounted() is false where FUSE cannot be mounted.
class FailingDisk {
public:
    FailingDisk(const std::string& content, size_t writable, bool syncFails)
        : m_content(content), m_writable(writable), m_syncFails(syncFails)
    {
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
    // What the disk holds now.
    std::string Content()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_content;
    }

    wxString path;

private:
    static const uint64_t kRoot = 1, kFile = 2;

    void Serve()
    {
        std::vector<char> buffer(1 << 20);
        for (;;) {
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
            attr.mode = S_IFREG | 0644;
            attr.nlink = 2;
            attr.size = m_content.size();
            attr.blocks = (attr.size + 511) / 512;
        }
        return attr;
    }

    void Answer(const fuse_in_header& in, const char* body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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
            if (in.nodeid != kRoot || std::string(body) != "picture.png")
                return Reply(in.unique, ENOENT);
            fuse_entry_out out = {};
            out.nodeid = kFile;
            out.attr = AttrOf(kFile);
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_GETATTR:
        case FUSE_SETATTR: {
            if (in.opcode == FUSE_SETATTR) {
                const fuse_setattr_in& set = *reinterpret_cast<const fuse_setattr_in*>(body);
                if (set.valid & FATTR_SIZE)
                    m_content.resize(set.size);
            }
            fuse_attr_out out = {};
            out.attr = AttrOf(in.nodeid);
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_OPEN: {
            fuse_open_out out = {};
            out.fh = 1;
            out.open_flags = FOPEN_DIRECT_IO; // every write reaches the disk at once
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_WRITE: {
            const fuse_write_in& write = *reinterpret_cast<const fuse_write_in*>(body);
            const size_t size = std::min<size_t>(write.size, m_writable);
            if (size == 0)
                return Reply(in.unique, EIO);
            m_writable -= size;
            if (m_content.size() < write.offset + size)
                m_content.resize(write.offset + size);
            m_content.replace(write.offset, size, body + sizeof write, size);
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
            return Reply(in.unique, m_syncFails ? EIO : 0);
        case FUSE_FLUSH:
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
    std::string m_content;
    size_t m_writable;
    bool m_syncFails;
    int m_device = -1;
    bool m_mounted = false;
    std::string m_why;
    std::thread m_server;
};

#endif
