// Replacing a file without ever leaving a half-written one in its place, and
// without changing anything about it but its content.
#ifndef PAIRVEX_SAFEFILE_H
#define PAIRVEX_SAFEFILE_H

#include <functional>
#include <memory>
#include <string>

#include <wx/stream.h>
#include <wx/string.h>

// Writes every byte to the descriptor, repeating short writes and
// interruptions. Returns 0, or the errno of the failure; `written`, when
// given, receives how many bytes were written before it.
int WriteEvery(int fd, const void* data, size_t size, size_t* written = nullptr);

// An output stream over an open file descriptor (not owned, not closed).
// Writes go through a buffer of its own; every write(2) is repeated over
// short writes and interruptions. The first failure (a full disk, the
// file-size limit, an I/O error) is kept: later writes do nothing and
// report an error. The toolkit's JPEG, PNG and PCX writers ignore failed
// writes, so what counts is Finish() after the writer has returned.
class FileSink : public wxOutputStream {
public:
    explicit FileSink(int fd);
    ~FileSink() override;

    // Writes out what is buffered; false when any write so far failed.
    bool Finish();
    // errno of the first failed write, 0 when none failed.
    int Error() const { return m_error; }

    bool IsSeekable() const override { return true; }
    wxFileOffset GetLength() const override;
    // The TIFF writer closes its stream when done: that only flushes here.
    bool Close() override { return Finish(); }
    void Sync() override { Finish(); }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override;
    wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override;

private:
    bool WriteOut(const char* bytes, size_t size);
    size_t Refuse();

    int m_fd;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    wxFileOffset m_position = 0; // of the first buffered byte
    int m_error = 0;
};

// How a write ended.
struct WriteResult {
    enum Outcome {
        Written,        // every byte reached the disk
        SystemError,    // a system call failed: `error` holds its errno
        NotRegularFile, // the name is a folder, FIFO, device or socket
        WriterFailed,   // the format's writer refused without a failed system call
        NoWriter,       // no writer for the name's extension (set by WriteImageFile)
        NothingToWrite, // the picture could not be made (invalid crop or size; set by the save)
        NoBackupCopy,   // to be written in place, but no copy of the old content could be kept
                        // first: the file was not touched; `error` holds the errno
        NoRoomToWriteSafely, // to be written in place on a disk where overwriting needs new blocks,
                             // with too little room for the write and its undo: not touched
        FileBusy,       // to be written in place while another save of it went on: not touched
        FileReplaced,   // another file was put under the name while it was saved: nothing written
        ForeignLink,    // the name leads through a symbolic link that another user left in a
                        // folder everyone may write, with the sticky bit: nothing written
    };
    // What a file written in place holds after a failure that kept the copy
    // of its old content.
    enum FileState {
        HoldsUnknown,    // it could not be read
        HoldsOldContent, // the old content again, but not surely on the disk
        HoldsNewContent, // the whole new content, but not surely on the disk
        HoldsNeither,    // neither the old content nor the whole new one
    };
    Outcome outcome = WriterFailed;
    int error = 0;            // errno of the failed call, for SystemError and NoBackupCopy
    bool contentLost = false; // written in place, failed, and the file does not hold its old content
    wxString backupCopy;      // the full name of a copy of the old content that was kept
    FileState fileState = HoldsUnknown; // with backupCopy: what the file holds
    bool Ok() const { return outcome == Written; }
};

// Writes through `write` and puts the result in place of `name` only when
// every byte reached the disk: the writer's result, the stream's error, the
// flush to disk (fsync) and the close are all checked. Normally the bytes go
// to a new temporary file beside the target, which is renamed over it; on
// any failure the temporary file is removed and an existing file keeps its
// bytes. A replaced file keeps its owner and group, its whole mode (the
// setuid, setgid and sticky bits too) and its extended attributes (user
// attributes, access control lists).
//
// A symbolic link is followed (the link stays, its target gets the
// content), except one that another user left in a folder everyone may
// write that has the sticky bit (such as /tmp): that is refused untouched
// (ForeignLink). A target that exists but is no regular file (a folder, a
// FIFO, a device) and a write-protected file are refused. A file that
// another program puts under the name while the save runs is not written
// (FileReplaced). Some files are written in place (InPlaceWrite), as the
// toolkit's own save would write them: one with more than one name (hard
// links), one in a folder that takes no new file, one that may be written
// but not replaced (another user's file in a folder with the sticky bit),
// and one whose owner and group a new file could not be given (another
// user's file in a folder both may write). There the content is made in
// memory first. A second save of the same file waits for the first, for a
// while (FileBusy). Then, before the file is touched, a copy of its old
// content is made and flushed to the disk: beside it, named after it with
// a random part (a clone where the file system can make one, btrfs or XFS,
// which costs neither time nor space), or, where its folder takes no new
// file or has no room for the copy, among the user's temporary files
// ($TMPDIR, else /tmp). A file whose content cannot be copied (one the
// writer may write but not read, no room anywhere, an old content past the
// file-size limit) is refused untouched (NoBackupCopy). Where overwriting
// needs new blocks (btrfs, or a copy that came out as a clone), a disk
// without room for the new content, for putting the old one back, and for
// its own records is refused untouched too (NoRoomToWriteSafely). Room for
// the new content is reserved on the disk, then the file is overwritten
// and cut to the new length. When the reservation, a write, the cut, the
// flush or the close fails, the blocks that differ from the copy are put
// back (cloned back where possible, which needs no data space on a full
// disk), the file is cut to its old length, gets its old times and is
// flushed, and the save fails with the errno of the call that failed. The
// copy is removed after a save and after a failure that was undone. Only
// when the file cannot be made sure to hold its old content again does the
// copy stay, and the result says where and what the file holds
// (`backupCopy`, `fileState`, `contentLost`).
//
// Every system call gets one component of the name, or a short name of our
// own, relative to an open folder: a name is written whenever the system
// accepts it for the target itself, however long its absolute form.
//
// `write` may be called a second time, when a replacement turns out to be
// impossible only after the content was written (the rename refused, or
// attributes the new file cannot carry). Logs nothing. The result holds the
// errno of the call that failed: a write of the stream, the reservation,
// fsync, close, rename, the creation of the temporary file, the look-up of
// the target, the check that it may be written (EACCES), or, for
// NoBackupCopy, the copy of the old content.
WriteResult ReplaceFileWith(const wxString& name, const std::function<bool(wxOutputStream& out)>& write);

// Writes `bytes` as the whole content of `name`, the same way.
WriteResult WriteFileReplacing(const wxString& name, const std::string& bytes);

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG like
// any other failed write, instead of ending the program with SIGXFSZ.
// ReplaceFileWith calls it before each write; it only takes the signal
// over while nobody else handles or ignores it.
void CatchFileSizeSignal();

#endif
