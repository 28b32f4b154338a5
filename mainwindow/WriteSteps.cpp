#include "mainwindow/WriteSteps.h"

#include <cerrno>
#include <cstdio>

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

int TemporaryFile::Create(int folder, mode_t mode, int access, const char* kind)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char leaf[64];
        std::snprintf(leaf, sizeof leaf, ".pairvex-%ld-%u.%s", static_cast<long>(::getpid()), counter++, kind);
        const int fd = ::openat(folder, leaf, access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            m_file = FileDescriptor(fd);
            m_folder = folder;
            m_leaf = leaf;
            return 0;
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
