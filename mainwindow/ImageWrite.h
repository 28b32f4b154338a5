// Writing a finished picture to an image file: the format chosen from the
// name, the JPEG quality, the resolution of the photograph it came from, and
// a file that is replaced only by a complete new one. Needs no window or
// display.
#ifndef PAIRVEX_IMAGEWRITE_H
#define PAIRVEX_IMAGEWRITE_H

#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include "mainwindow/Compose.h"
#include "mainwindow/SafeFile.h"

// The resolution options (dots per inch or centimetre, and the unit) that
// the toolkit's loaders set and its BMP, JPEG, PNG and TIFF writers read.
struct ImageResolution {
    std::vector<std::pair<wxString, wxString>> options;
};

// The resolution options of `source`, as its loader left them. Nothing when
// the unit is none the writers know or a value is negative or beyond any
// real resolution (a damaged file): the writers would stop on an assertion
// or overflow on those.
ImageResolution ResolutionOf(const wxImage& source);

// Writes the picture under `name`: as JPEG or PNG for a stereo kind, else
// in the format the extension names (the text after the last '.', in any
// case, among the installed handlers). JPEG files get `quality`, every file
// the given resolution, and an XPM file names its array after `name`, as
// the toolkit's save by name would. The file is replaced as ReplaceFileWith
// says (SafeFile.h): only when every byte reached the disk, keeping the
// replaced file's permissions, owner, attributes and links. Logs nothing.
// An invalid picture gives NothingToWrite; an extension no installed
// handler owns, NoWriter; a handler that cannot write this picture (GIF
// without a palette, IFF), WriterFailed.
WriteResult WriteImageFile(wxImage& image, const wxString& name, StereoKind kind, int quality,
                    const ImageResolution& resolution = ImageResolution());

#endif
