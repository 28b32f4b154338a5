// Writing a finished picture to an image file: the format chosen from the
// name, the JPEG quality, and a file that is replaced only by a complete
// new one. Needs no window or display.
#ifndef PAIRVEX_IMAGEWRITE_H
#define PAIRVEX_IMAGEWRITE_H

#include <wx/image.h>
#include <wx/string.h>

#include "mainwindow/Compose.h"

// Writes the picture under `name`: as JPEG or PNG for a stereo kind, else
// in the format the extension names (the text after the last '.', in any
// case, among the installed handlers). JPEG files get `quality`. The file
// is written beside `name` under a temporary name and renamed over it only
// when the write succeeded, so a failed write leaves an existing file as it
// was; a symbolic link is followed and kept, a write-protected file is not
// replaced. Logs nothing; returns whether the file was written.
bool WriteImageFile(wxImage& image, const wxString& name, StereoKind kind, int quality);

#endif
