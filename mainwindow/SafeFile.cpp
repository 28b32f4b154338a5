#include "mainwindow/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <attr/libattr.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "mainwindow/FileNames.h"
#include "mainwindow/InPlaceWrite.h"
#include "mainwindow/WriteSteps.h"

namespace {

constexpr size_t kSinkBufferSize = 64 * 1024;

void OnFileSizeSignal(int) {}

// ---------------------------------------------------------------------------
// Replacing through a temporary file
// ---------------------------------------------------------------------------

// Gives the new file the replaced one's owner and group: root may give any,
// others only their own user and a group they belong to. False when refused.
bool TakeOverOwner(int fd, const struct stat& old)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return false;
    return (now.st_uid == old.st_uid && now.st_gid == old.st_gid) || ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// Which extended attributes go to the new file: all but those the system's
// list (/etc/xattr.conf) says never to copy; access control lists too.
int CopiedAttribute(const char* name, struct error_context* context)
{
    return attr_copy_action(name, context) != ATTR_ACTION_SKIP;
}

// Whether the file holds an extended attribute of that name; false also
// where the file system has none.
bool HasAttribute(int fd, const char* name)
{
    return ::fgetxattr(fd, name, nullptr, 0) >= 0;
}

// The replaced file's extended attributes and whole mode on the new file.
// False when the new file cannot carry them all: it would then differ from
// the replaced one in more than its content.
bool TakeOverAttributesAndMode(const FileTarget& target, int fd)
{
    // Attributes are read through a descriptor of the replaced file: read
    // access, or the write access the save needs anyway.
    FileDescriptor old(::openat(target.folder.Get(), target.leaf.c_str(),
                                O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (!old.IsOpen())
        old = FileDescriptor(::openat(target.folder.Get(), target.leaf.c_str(),
                                      O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (!old.IsOpen() || ::fstat(old.Get(), &st) != 0 || st.st_dev != target.st.st_dev ||
        st.st_ino != target.st.st_ino)
        return false;
    if (attr_copy_fd("", old.Get(), "", fd, CopiedAttribute, nullptr) != 0)
        return false;
    // A new file may have taken an access control list from its folder's
    // default one; the replaced file may have none.
    const char* const acl = "system.posix_acl_access";
    if (HasAttribute(fd, acl) && !HasAttribute(old.Get(), acl) && ::fremovexattr(fd, acl) != 0)
        return false;
    // Last: a change of owner clears the setuid and setgid bits, and an
    // access control list sets the group bits.
    const mode_t mode = target.st.st_mode & 07777;
    struct stat now;
    return ::fchmod(fd, mode) == 0 && ::fstat(fd, &now) == 0 && (now.st_mode & 07777) == mode &&
           now.st_uid == target.st.st_uid && now.st_gid == target.st.st_gid;
}

// Writes the content to a new file beside the target and renames it over
// the target. Sets `inPlace` when the target is to be written in place
// instead: the folder takes no new file, the new file cannot be made the
// same as the replaced one but for its content, or the rename is refused.
WriteResult WriteThroughTemporary(const FileTarget& target, const Writer& write, bool& inPlace)
{
    inPlace = false;
    // The temporary file stays private until it is complete.
    TemporaryFile temporary;
    if (const int error = temporary.Create(target.folder.Get(), target.exists ? 0600 : 0666)) {
        inPlace = target.exists;
        return SystemFailure(error);
    }
    // Decided before any byte is written, so another user's file costs one
    // encoding, not two.
    if (target.exists && !TakeOverOwner(temporary.Descriptor(), target.st)) {
        inPlace = true;
        return SystemFailure(EPERM);
    }
    {
        FileSink sink(temporary.Descriptor());
        const bool written = write(sink);
        if (!sink.Finish())
            return SystemFailure(sink.Error());
        if (!written || !sink.IsOk())
            return Refused(WriteResult::WriterFailed);
    }
    if (target.exists && !TakeOverAttributesAndMode(target, temporary.Descriptor())) {
        inPlace = true;
        return SystemFailure(EPERM);
    }
    if (const int error = SyncFile(temporary.Descriptor()))
        return SystemFailure(error);
    if (const int error = temporary.Close())
        return SystemFailure(error);
    if (const int error = temporary.RenameOver(target)) {
        // A folder with the sticky bit lets only a file's owner replace it,
        // and a file mounted over cannot be replaced: such a file may still
        // be writable.
        inPlace = target.exists && (error == EPERM || error == EACCES || error == EBUSY);
        return SystemFailure(error);
    }
    SyncFolder(target.folder.Get());
    return Done();
}

} // namespace

int WriteEvery(int fd, const void* data, size_t size, size_t* written)
{
    const char* bytes = static_cast<const char*>(data);
    const char* const start = bytes;
    int error = 0;
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, std::min<size_t>(size, SSIZE_MAX));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = EIO;
            break;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    if (written)
        *written = static_cast<size_t>(bytes - start);
    return error;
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

WriteResult ReplaceFileWith(const wxString& name, const std::function<bool(wxOutputStream& out)>& write)
{
    CatchFileSizeSignal();
    if (name.empty())
        return SystemFailure(ENOENT);
    const std::string bytes = FileNameBytes(name);
    if (bytes.empty())
        return SystemFailure(EILSEQ); // no file can have this name
    if (bytes.find('\0') != std::string::npos)
        return SystemFailure(EINVAL); // the system would see a shorter name
    FileTarget target;
    int error = 0;
    switch (FindWriteTarget(bytes, target, error)) {
    case TargetFound::NotRegular:
        return Refused(WriteResult::NotRegularFile);
    case TargetFound::ForeignLink:
        return Refused(WriteResult::ForeignLink);
    case TargetFound::Failed:
        return SystemFailure(error);
    case TargetFound::Yes:
        break;
    }
    // A write-protected file stays as it is.
    if (target.exists && ::faccessat(target.folder.Get(), target.leaf.c_str(), W_OK, 0) != 0)
        return SystemFailure(errno);
    // A rename would give only this name the new content.
    if (target.exists && target.st.st_nlink > 1)
        return WriteInPlace(target, bytes, write);
    // The temporary file lies in the target's folder, so the rename never
    // crosses file systems.
    bool inPlace = false;
    const WriteResult replaced = WriteThroughTemporary(target, write, inPlace);
    return inPlace ? WriteInPlace(target, bytes, write) : replaced;
}

WriteResult WriteFileReplacing(const wxString& name, const std::string& bytes)
{
    return ReplaceFileWith(name, [&](wxOutputStream& out) {
        return bytes.empty() || out.Write(bytes.data(), bytes.size()).LastWrite() == bytes.size();
    });
}
