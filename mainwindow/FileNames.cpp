#include "mainwindow/FileNames.h"

#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <wx/strconv.h>

namespace {

// As many links as the system itself follows for one name.
const int kMaxLinks = 40;

// A folder held only to find names in it: no read permission is needed.
const int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

bool ScalarValues(const wxString& name)
{
    for (wxString::const_iterator it = name.begin(); it != name.end(); ++it) {
        const wxUint32 c = (*it).GetValue();
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

} // namespace

std::string FileNameBytes(const wxString& name)
{
    if (name.empty() || !ScalarValues(name))
        return std::string();
    const wxScopedCharBuffer bytes = name.mb_str(*wxConvFileName);
    return std::string(bytes.data(), bytes.length());
}

// ---------------------------------------------------------------------------
// FileDescriptor
// ---------------------------------------------------------------------------

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    Close();
}

int FileDescriptor::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int FileDescriptor::Close()
{
    if (m_fd < 0)
        return 0;
    // The descriptor is gone whatever close(2) says, also after EINTR.
    return ::close(Release()) == 0 ? 0 : errno;
}

// ---------------------------------------------------------------------------
// Finding folders and files
// ---------------------------------------------------------------------------

std::string FolderPlace::Identity() const
{
    std::string text;
    struct stat st;
    if (folder.IsOpen() && ::fstat(folder.Get(), &st) == 0)
        text = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
    text += '/';
    for (const std::string& part : missing)
        text += part + '/';
    return text;
}

namespace {

// Whether the symbolic link `link` (its status) in the open folder `folder`
// may be followed. In a folder that everyone may write and that has the
// sticky bit (such as /tmp), anyone may leave a link under a name another
// user will save to, to lead that save to a file of the saver's own: only a
// link of the user who saves or of the folder's owner is followed there, as
// the system's own rule for protected links has it, whether the system
// applies that rule or not. The sticky bit makes the look race-free:
// nobody else can put another link in place of one of those.
bool MayFollow(int folder, const struct stat& link)
{
    struct stat st;
    if (::fstat(folder, &st) != 0)
        return false;
    if ((st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

// The text of the symbolic link `leaf` in the open folder `folder`; false
// with `error` set where it cannot be read.
bool ReadLink(int folder, const char* leaf, std::string& text, int& error)
{
    text.assign(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlinkat(folder, leaf, &text[0], text.size());
    if (n <= 0 || static_cast<size_t>(n) >= text.size()) {
        error = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    text.resize(static_cast<size_t>(n));
    return true;
}

// FindFolder, with the links followed so far counted in `links`: each link
// is looked at and followed here rather than by the system, so that the
// rule for links in shared folders holds on every component.
FolderPlace FindFolderCounting(const std::string& text, int from, int& links)
{
    FolderPlace place;
    const bool absolute = !text.empty() && text[0] == '/';
    place.folder = FileDescriptor(::openat(absolute ? AT_FDCWD : from, absolute ? "/" : ".", kFolderFlags));
    if (!place.folder.IsOpen()) {
        place.error = errno;
        return place;
    }
    // One component at a time: each call gets a name of its own folder, never
    // a path longer than the system takes.
    size_t at = 0;
    while (at < text.size()) {
        size_t slash = text.find('/', at);
        if (slash == std::string::npos)
            slash = text.size();
        const std::string part = text.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (!place.missing.empty()) {
            if (part != "..")
                place.missing.push_back(part);
            else if (place.missing.back() != "..")
                place.missing.pop_back();
            else
                place.missing.push_back(part);
            if (place.missing.empty())
                place.error = 0;
            continue;
        }
        FileDescriptor next(::openat(place.folder.Get(), part.c_str(), kFolderFlags | O_NOFOLLOW));
        if (next.IsOpen()) {
            place.folder = std::move(next);
            continue;
        }
        place.error = errno;
        struct stat st;
        std::string link;
        if (place.error == ENOTDIR && ::fstatat(place.folder.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode)) {
            if (!MayFollow(place.folder.Get(), st)) {
                place.foreignLink = true;
                place.error = EACCES;
            } else if (++links > kMaxLinks) {
                place.error = ELOOP;
            } else if (ReadLink(place.folder.Get(), part.c_str(), link, place.error)) {
                FolderPlace target = FindFolderCounting(link, place.folder.Get(), links);
                if (target.Complete()) {
                    place.folder = std::move(target.folder);
                    place.error = 0;
                    continue;
                }
                place.foreignLink = target.foreignLink;
                place.error = target.error != 0 ? target.error : ENOENT;
            }
        }
        place.missing.push_back(part);
    }
    return place;
}

} // namespace

FolderPlace FindFolder(const std::string& text, int from)
{
    int links = 0;
    return FindFolderCounting(text, from, links);
}

TargetFound FindWriteTarget(const std::string& name, FileTarget& target, int& error)
{
    std::string path = name;
    FileDescriptor linkFolder; // the folder of the last link followed
    int from = AT_FDCWD;
    for (int links = 0; links <= kMaxLinks; ++links) {
        const size_t slash = path.rfind('/');
        if (slash == path.size() - 1) {
            // A name ending in '/' names a folder, or nothing.
            const FolderPlace place = FindFolder(path, from);
            if (place.Complete())
                return TargetFound::NotRegular;
            if (place.foreignLink)
                return TargetFound::ForeignLink;
            error = place.error != 0 ? place.error : ENOENT;
            return TargetFound::Failed;
        }
        const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
        FolderPlace place = FindFolder(folder, from);
        if (!place.Complete()) {
            if (place.foreignLink)
                return TargetFound::ForeignLink;
            error = place.error != 0 ? place.error : ENOENT;
            return TargetFound::Failed;
        }
        struct stat st;
        if (::fstatat(place.folder.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return TargetFound::Failed;
            }
            // A new file, or the target of a link not made yet.
            target.folder = std::move(place.folder);
            target.leaf = leaf;
            target.exists = false;
            return TargetFound::Yes;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!MayFollow(place.folder.Get(), st))
                return TargetFound::ForeignLink;
            if (!ReadLink(place.folder.Get(), leaf.c_str(), path, error))
                return TargetFound::Failed;
            linkFolder = std::move(place.folder);
            from = linkFolder.Get();
            continue;
        }
        // Writing into a FIFO or a device is no save, and renaming over one
        // would replace it (as root, even /dev/null).
        if (!S_ISREG(st.st_mode))
            return TargetFound::NotRegular;
        target.folder = std::move(place.folder);
        target.leaf = leaf;
        target.exists = true;
        target.st = st;
        return TargetFound::Yes;
    }
    error = ELOOP;
    return TargetFound::Failed;
}
