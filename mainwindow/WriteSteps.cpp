#include "mainwindow/WriteSteps.h"

#include <cerrno>

#include <sys/random.h>
#include <unistd.h>

WriteResult Done()
{
    WriteResult result;
    result.outcome = WriteResult::Written;
    return result;
}

WriteResult SystemFailure(int error)
{
    WriteResult result;
    result.outcome = WriteResult::SystemError;
    result.error = error != 0 ? error : EIO;
    return result;
}

WriteResult Refused(WriteResult::Outcome outcome, int error)
{
    WriteResult result;
    result.outcome = outcome;
    result.error = error;
    return result;
}

int SyncFile(int fd)
{
    while (::fsync(fd) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// A rename or a new file is only as lasting as the folder's entry. A folder
// that cannot be synced (some file systems refuse, and one without read
// permission cannot be opened for it) changes nothing: the file itself is
// already on the disk.
void SyncFolder(int folder)
{
    const FileDescriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        SyncFile(fd.Get());
}

// ---------------------------------------------------------------------------
// TemporaryFile
// ---------------------------------------------------------------------------

TemporaryFile::~TemporaryFile()
{
    m_file.Close();
    if (!m_leaf.empty())
        ::unlinkat(m_folder, m_leaf.c_str(), 0);
}

namespace {

// The longest name of a folder entry that Linux file systems take.
const size_t kLongestLeaf = 255;

// 16 hexadecimal digits from the system's random source, so that nobody can
// take the names of our files first and so block the saves in a folder
// they share with us.
std::string RandomPart()
{
    unsigned char bytes[8];
    ssize_t n;
    while ((n = ::getrandom(bytes, sizeof bytes, 0)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof bytes)) {
        // A kernel without getrandom: names of this process, as ever.
        static unsigned counter = 0;
        return std::to_string(::getpid()) + "-" + std::to_string(counter++);
    }
    std::string text;
    for (const unsigned char byte : bytes) {
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 15];
    }
    return text;
}

} // namespace

int TemporaryFile::Create(int folder, mode_t mode, int access, const char* kind, const std::string& namedAfter)
{
    bool after = !namedAfter.empty();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string ours = ".pairvex-" + RandomPart() + "." + kind;
        const std::string leaf = after ? "." + namedAfter + ours : ours;
        if (leaf.size() > kLongestLeaf) {
            after = false;
            continue;
        }
        const int fd = ::openat(folder, leaf.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            m_file = FileDescriptor(fd);
            m_folder = folder;
            m_leaf = leaf;
            return 0;
        }
        // A folder whose names are shorter still takes our own.
        if (errno == ENAMETOOLONG && after) {
            after = false;
            continue;
        }
        if (errno != EEXIST && errno != EINTR)
            return errno;
    }
    return EEXIST;
}

void TemporaryFile::Keep()
{
    m_file.Close();
    m_leaf.clear();
}

int TemporaryFile::RenameOver(const FileTarget& target)
{
    if (::renameat(m_folder, m_leaf.c_str(), target.folder.Get(), target.leaf.c_str()) != 0)
        return errno;
    m_leaf.clear();
    return 0;
}
