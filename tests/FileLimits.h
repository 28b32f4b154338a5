// Disks that run full for the tests: the file-size limit of this process
// (no privileges needed) and a small tmpfs (where the process may mount).
#ifndef PAIRVEX_FILELIMITS_H
#define PAIRVEX_FILELIMITS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "TestFiles.h"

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

#endif
