// Names of files as the system sees them: the bytes a name is given to the
// system calls as, and the folders and files a name leads to, found one
// component at a time from open folders, so that no path is ever built that
// could be longer than the system takes in one call. Needs no window.
#ifndef PAIRVEX_FILENAMES_H
#define PAIRVEX_FILENAMES_H

#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/string.h>

// A name as the bytes that the file system gets for it: the toolkit's
// file-name conversion, the one every file call of the program goes
// through. In the GTK program that is UTF-8 in which each byte of a name
// that is not UTF-8 stands as a private-use character, so any name a file
// can have comes back byte for byte. Empty for an empty name and when the
// conversion has no form for the name; a name holding a character that is
// no Unicode scalar value (a surrogate, a code above U+10FFFF) has none, as
// the toolkit's own UTF-8 conversions stop at it with an assertion.
std::string FileNameBytes(const wxString& name);

// An open descriptor, closed with the object.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    int Release();
    // Closes now; returns 0, or the errno of close(2).
    int Close();

private:
    int m_fd;
};

// Where a folder named by a text is: the deepest folder of it that exists,
// open (O_PATH), and the components below that folder that do not exist,
// as written. '.' and empty components are skipped; '..' leads to the
// parent of the folder reached so far (after its links were followed, as
// the system itself goes), or drops the last component that does not exist.
// A symbolic link that another user left in a folder everyone may write,
// with the sticky bit, is not followed: it counts as a component that does
// not exist.
struct FolderPlace {
    FileDescriptor folder;             // not open when even the start failed
    std::vector<std::string> missing;  // components below `folder`
    int error = 0;                     // errno of the first component not found
    bool foreignLink = false;          // that component is such a link, or leads through one

    bool Complete() const { return folder.IsOpen() && missing.empty(); }
    // A text that names this place and no other, for comparing places: the
    // folder's device and inode, then the missing components, each followed
    // by '/'. It holds exactly one '/' before the missing components.
    std::string Identity() const;
};

// Finds the folder `text` names, relative to the open folder `from`
// (AT_FDCWD: the working folder; an absolute text ignores it). Symbolic
// links among the components are followed.
FolderPlace FindFolder(const std::string& text, int from);

// The file that a write to a name reaches.
struct FileTarget {
    FileDescriptor folder; // the folder it lies in, open (O_PATH)
    std::string leaf;      // its name in that folder
    bool exists = false;
    struct stat st = {};   // when it exists
};

// How a name was resolved.
enum class TargetFound {
    Yes,           // `target` is set
    NotRegular,    // the name leads to a folder, FIFO, device or socket
    ForeignLink,   // the name leads through a link that another user left in a shared sticky folder
    Failed,        // a system call failed: `error` holds its errno
};

// Follows `name` to the file a write reaches: a symbolic link (or a chain of
// them) leads to its target, also when that target does not exist yet; a
// relative link is read from the link's folder. In a folder everyone may
// write that has the sticky bit, only a link of the user who saves or of
// the folder's owner is followed. A name ending in '/' names a folder.
// `name` may be as long as the system accepts for a name of its own, and
// its absolute form may be longer still.
TargetFound FindWriteTarget(const std::string& name, FileTarget& target, int& error);

#endif
