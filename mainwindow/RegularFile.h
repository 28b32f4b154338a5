// Opening the files a user names (images, settings) for reading. Only
// regular files are opened: a FIFO would block the program in open() until a
// writer came, and a device or a folder is never a picture or settings file.
#ifndef PAIRVEX_REGULARFILE_H
#define PAIRVEX_REGULARFILE_H

#include <cstddef>
#include <string>

#include <wx/string.h>

enum RegularFileError {
    RegularFileOk = 0,
    RegularFileMissing,    // no such file, or it cannot be opened
    RegularFileNotRegular, // a FIFO, device, socket or folder
    RegularFileTooLarge,   // larger than the reader accepts
    RegularFileReadError,  // opened, but reading failed
};

// Opens `name` read-only without ever blocking and returns the descriptor
// (close-on-exec), or -1 with `error` set when the name is not an existing
// regular file (symbolic links are followed). The check is made on the
// opened descriptor, so a file swapped for a FIFO after a test cannot slip
// through.
int OpenRegularFile(const wxString& name, RegularFileError* error = nullptr);

// Reads the whole regular file `name` into `bytes`, refusing a file larger
// than `maxBytes`. `bytes` is changed only on success.
RegularFileError ReadRegularFile(const wxString& name, std::size_t maxBytes, std::string& bytes);

#endif
