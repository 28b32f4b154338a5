#include "mainwindow/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const wxString& name, RegularFileError* error)
{
    RegularFileError dummy;
    RegularFileError& result = error ? *error : dummy;
    result = RegularFileMissing;
    const wxCharBuffer path = name.fn_str();
    if (name.empty() || !path.data() || !*path.data()) {
        errno = ENOENT;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a
    // writer; the descriptor is refused below anyway.
    int fd;
    do {
        fd = open(path.data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        result = RegularFileNotRegular;
        return -1;
    }
    // Reads of a regular file never block; the flag goes for tidiness.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    result = RegularFileOk;
    return fd;
}

RegularFileError ReadRegularFile(const wxString& name, std::size_t maxBytes, std::string& bytes)
{
    RegularFileError error;
    const int fd = OpenRegularFile(name, &error);
    if (fd < 0)
        return error;
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return RegularFileReadError;
        }
        if (n == 0)
            break;
        // The size is checked as the bytes come, so a file that grows while
        // it is read is still refused in time.
        if (content.size() + static_cast<std::size_t>(n) > maxBytes) {
            close(fd);
            return RegularFileTooLarge;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    bytes.swap(content);
    return RegularFileOk;
}
