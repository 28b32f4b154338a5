// The steps that both ways of writing a file share (a new file beside the
// target renamed over it, and a file written in place): how a write's
// result is made, the flush to the disk, and a new file of our own under a
// name nobody can take first. Internal to SafeFile and InPlaceWrite.
#ifndef PAIRVEX_WRITESTEPS_H
#define PAIRVEX_WRITESTEPS_H

#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/types.h>

#include <wx/stream.h>

#include "mainwindow/FileNames.h"
#include "mainwindow/SafeFile.h"

typedef std::function<bool(wxOutputStream&)> Writer;

WriteResult Done();
// A failed system call; an errno of 0 counts as EIO.
WriteResult SystemFailure(int error);
WriteResult Refused(WriteResult::Outcome outcome, int error = 0);

// Returns 0, or the errno of fsync(2).
int SyncFile(int fd);

// Flushes a folder's entries to the disk, where the folder can be opened
// for it.
void SyncFolder(int folder);

// A new file of our own in a folder, removed again with the object unless it
// was renamed or kept.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Creates the file in `folder` so that no other file is taken over,
    // open for writing (`access` O_WRONLY) or for reading too (O_RDWR), under
    // a hidden name with a random part, ending in `kind`: ".pairvex-<random>.
    // <kind>", or, named after a file, ".<namedAfter>.pairvex-<random>.<kind>"
    // where that fits the folder's longest name. Returns 0, or the errno of
    // the refusal (a folder that takes no new file).
    int Create(int folder, mode_t mode, int access = O_WRONLY, const char* kind = "tmp",
               const std::string& namedAfter = std::string());

    int Descriptor() const { return m_file.Get(); }
    const std::string& Leaf() const { return m_leaf; }

    // Returns 0, or the errno of close(2).
    int Close() { return m_file.Close(); }

    // Closes the file and leaves it where it is.
    void Keep();

    // Returns 0, or the errno of rename(2).
    int RenameOver(const FileTarget& target);

private:
    FileDescriptor m_file;
    int m_folder = -1;
    std::string m_leaf;
};

#endif
