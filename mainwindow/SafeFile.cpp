#include "mainwindow/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

namespace {

constexpr size_t kSinkBufferSize = 64 * 1024;

bool SyncFile(int fd)
{
    while (::fsync(fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// The folder of a path: "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The rename is only as lasting as the folder's entry. A folder that cannot
// be synced (some file systems refuse) changes nothing: the file itself is
// already on the disk.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    SyncFile(fd);
    ::close(fd);
}

void OnFileSizeSignal(int) {}

// ---------------------------------------------------------------------------
// The file that a save to a name writes
// ---------------------------------------------------------------------------

struct Target {
    std::string path; // symbolic links followed
    bool exists = false;
    struct stat st = {};
};

// Follows symbolic links: the link stays and its target gets the content,
// also when that target does not exist yet. False for a target that exists
// but is no regular file, and for one that cannot be reached.
bool FindTarget(const std::string& name, Target& target)
{
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) {
        // Renaming over a FIFO or a device would replace it (as root, even
        // /dev/null), and writing into one is no save.
        if (!S_ISREG(st.st_mode))
            return false;
        char* real = ::realpath(name.c_str(), nullptr);
        if (!real)
            return false;
        target.path = real;
        std::free(real);
        target.exists = true;
        target.st = st;
        return true;
    }
    if (errno != ENOENT)
        return false;
    // A new file, or a link (or chain of links) to a file not made yet.
    std::string path = name;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat ls;
        if (::lstat(path.c_str(), &ls) != 0) {
            if (errno != ENOENT)
                return false;
            target.path = path;
            return true;
        }
        if (!S_ISLNK(ls.st_mode))
            return false;
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size())
            return false;
        const std::string to(link.data(), static_cast<size_t>(n));
        path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Replacing through a temporary file
// ---------------------------------------------------------------------------

// A new file beside the target under a name of our own, removed again
// unless it was put in the target's place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    // Creates the file so that no other file is taken over; false when the
    // folder takes no new file.
    bool Create(const std::string& target, mode_t mode)
    {
        static unsigned counter = 0;
        const std::string folder = FolderOf(target);
        for (int attempt = 0; attempt < 100; ++attempt) {
            char leaf[64];
            std::snprintf(leaf, sizeof leaf, ".pairvex-%ld-%u.tmp", static_cast<long>(::getpid()), counter++);
            const std::string path = folder + "/" + leaf;
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (fd >= 0) {
                m_fd = fd;
                m_path = path;
                return true;
            }
            if (errno != EEXIST && errno != EINTR)
                return false;
        }
        return false;
    }

    int Descriptor() const { return m_fd; }

    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    bool RenameOver(const std::string& target)
    {
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    int m_fd = -1;
    std::string m_path;
};

// The new file takes the replaced one's permission bits and, where the
// process may set them, its owner and group (as root both; otherwise the
// group when the process belongs to it). A refusal is no failure: the file
// is written all the same.
void TakeOverOwnerAndMode(int fd, const struct stat& old)
{
    struct stat now;
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        }
    }
    if (::fchmod(fd, old.st_mode & 0777) != 0) {
    }
}

enum class Replaced { Yes, No, RenameRefused };

Replaced WriteThroughTemporary(const Target& target, TemporaryFile& temporary,
                               const std::function<bool(wxOutputStream&)>& write)
{
    bool written;
    {
        FileSink sink(temporary.Descriptor());
        written = write(sink);
        written = sink.Finish() && written;
    }
    if (!written)
        return Replaced::No;
    if (target.exists)
        TakeOverOwnerAndMode(temporary.Descriptor(), target.st);
    if (!SyncFile(temporary.Descriptor()) || !temporary.Close())
        return Replaced::No;
    if (!temporary.RenameOver(target.path)) {
        // A folder with the sticky bit lets only a file's owner replace it,
        // and a file mounted over cannot be replaced: such a file may still
        // be writable.
        return errno == EPERM || errno == EACCES || errno == EBUSY ? Replaced::RenameRefused : Replaced::No;
    }
    SyncFolder(FolderOf(target.path));
    return Replaced::Yes;
}

// ---------------------------------------------------------------------------
// Writing in place
// ---------------------------------------------------------------------------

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

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Reserves the disk space for `size` bytes. A full disk or the file-size
// limit fails here; a file system that cannot reserve is written without.
bool ReserveSpace(int fd, off_t size)
{
    int error;
    do
        error = ::posix_fallocate(fd, 0, size);
    while (error == EINTR);
    return error == 0 || error == EOPNOTSUPP || error == ENOSYS;
}

// The toolkit's own save opens the file and overwrites it: the inode, and
// with it every name, the owner and the mode, stays. Here the content is
// made first, so a failed encoding touches nothing, and the space is
// reserved before the first old byte is overwritten.
bool WriteInPlace(const Target& target, const std::function<bool(wxOutputStream&)>& write)
{
    MemorySink content;
    if (!write(content) || !content.IsOk())
        return false;
    const std::string& bytes = content.Bytes();

    Descriptor file(::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (file.Get() < 0)
        return false;
    struct stat st;
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != target.st.st_dev ||
        st.st_ino != target.st.st_ino)
        return false;
    if (!bytes.empty() && !ReserveSpace(file.Get(), static_cast<off_t>(bytes.size()))) {
        // A reservation that failed half way may have lengthened the file.
        struct stat now;
        if (::fstat(file.Get(), &now) == 0 && now.st_size != st.st_size && ::ftruncate(file.Get(), st.st_size) != 0) {
        }
        return false;
    }
    return WriteEvery(file.Get(), bytes.data(), bytes.size()) == 0 &&
           ::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) == 0 && SyncFile(file.Get()) && file.Close();
}

} // namespace

int WriteEvery(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, std::min<size_t>(size, SSIZE_MAX));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// FileSink
// ---------------------------------------------------------------------------

FileSink::FileSink(int fd) : m_fd(fd), m_buffer(new char[kSinkBufferSize])
{
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    m_position = start < 0 ? 0 : start;
}

FileSink::~FileSink() = default;

size_t FileSink::Refuse()
{
    m_lasterror = wxSTREAM_WRITE_ERROR;
    return 0;
}

bool FileSink::WriteOut(const char* bytes, size_t size)
{
    const int error = WriteEvery(m_fd, bytes, size);
    if (error != 0) {
        m_error = error;
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return false;
    }
    m_position += static_cast<wxFileOffset>(size);
    return true;
}

bool FileSink::Finish()
{
    if (m_error != 0) {
        Refuse();
        return false;
    }
    const size_t used = m_used;
    m_used = 0;
    return used == 0 || WriteOut(m_buffer.get(), used);
}

size_t FileSink::OnSysWrite(const void* buffer, size_t size)
{
    if (m_error != 0)
        return Refuse();
    const char* bytes = static_cast<const char*>(buffer);
    if (size > kSinkBufferSize - m_used) {
        if (!Finish())
            return Refuse();
        // What fills the buffer by itself goes straight to the file.
        if (size >= kSinkBufferSize)
            return WriteOut(bytes, size) ? size : Refuse();
    }
    std::memcpy(m_buffer.get() + m_used, bytes, size);
    m_used += size;
    return size;
}

wxFileOffset FileSink::OnSysSeek(wxFileOffset pos, wxSeekMode mode)
{
    if (!Finish())
        return wxInvalidOffset;
    const int whence = mode == wxFromStart ? SEEK_SET : mode == wxFromCurrent ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(m_fd, pos, whence);
    if (at < 0)
        return wxInvalidOffset;
    m_position = at;
    return at;
}

wxFileOffset FileSink::OnSysTell() const
{
    return m_position + static_cast<wxFileOffset>(m_used);
}

wxFileOffset FileSink::GetLength() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return wxInvalidOffset;
    return std::max<wxFileOffset>(st.st_size, OnSysTell());
}

// ---------------------------------------------------------------------------
// Replacing
// ---------------------------------------------------------------------------

void CatchFileSizeSignal()
{
    // A handler rather than SIG_IGN: an ignored signal would stay ignored in
    // the programs started from here (the browser), a handler does not
    // survive exec. Either way the write fails with EFBIG.
    struct sigaction current;
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL)
        return;
    struct sigaction quiet;
    std::memset(&quiet, 0, sizeof quiet);
    quiet.sa_handler = OnFileSizeSignal;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &quiet, nullptr);
}

bool ReplaceFileWith(const wxString& name, const std::function<bool(wxOutputStream& out)>& write)
{
    CatchFileSizeSignal();
    if (name.empty() || wxFileName(name).GetFullName().empty())
        return false;
    const wxCharBuffer raw = name.fn_str();
    if (!raw.data() || !*raw.data())
        return false;
    Target target;
    if (!FindTarget(raw.data(), target))
        return false;
    // A write-protected file stays as it is.
    if (target.exists && ::access(target.path.c_str(), W_OK) != 0)
        return false;
    // A rename would give only this name the new content.
    if (target.exists && target.st.st_nlink > 1)
        return WriteInPlace(target, write);
    // The temporary file lies in the target's folder, so the rename never
    // crosses file systems. It stays private until it is complete.
    Replaced replaced;
    {
        TemporaryFile temporary;
        if (!temporary.Create(target.path, target.exists ? 0600 : 0666))
            return target.exists && WriteInPlace(target, write);
        replaced = WriteThroughTemporary(target, temporary, write);
    } // the temporary file is gone before any write in place
    if (replaced == Replaced::RenameRefused && target.exists)
        return WriteInPlace(target, write);
    return replaced == Replaced::Yes;
}

bool WriteFileReplacing(const wxString& name, const std::string& bytes)
{
    return ReplaceFileWith(name, [&](wxOutputStream& out) {
        return bytes.empty() || out.Write(bytes.data(), bytes.size()).LastWrite() == bytes.size();
    });
}
