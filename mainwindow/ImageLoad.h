// Opening image files without letting a damaged or hostile file take the
// program down. Only regular files are opened. The picture's size is read
// from the file's header before any pixel is decoded, and a picture larger
// than the limit is refused. JPEG, PNG and TIFF are decoded in this process
// by their own libraries, which are fuzzed and kept upstream; every other
// format goes to the toolkit's own decoder in a short-lived child process
// with memory and time limits, so that a decoder that crashes, hangs or
// fails an assertion on a broken file only fails that open.
// Needs no window or display.
#ifndef PAIRVEX_IMAGELOAD_H
#define PAIRVEX_IMAGELOAD_H

#include <wx/image.h>
#include <wx/string.h>

// The largest picture that is opened, in pixels: 2^28, about 268
// megapixels, enough for any camera and most panoramas.
const long long kDefaultImagePixelLimit = 1LL << 28;

// Loads `name` into `image` as the toolkit's image.LoadFile(name, type, -1)
// would: `type` is wxBITMAP_TYPE_ANY (the format recognised from the
// content, handlers tried in the toolkit's order) or one format. Gives the
// same picture, alpha, mask colour, palette and options as that call for
// every file the toolkit reads, and fails (logging the reasons as errors,
// as the toolkit's load does) instead of crashing, hanging, asserting or
// taking gigabytes for any other. `image` changes only on success.
bool LoadImageFile(const wxString& name, wxBitmapType type, wxImage& image);

// The size that a file's header gives, as far as the program reads headers
// itself (JPEG, PNG and TIFF through their libraries; BMP, GIF, PNM and PCX
// from their fixed fields): true with the size, or false when the content
// is none of these or the header cannot be read. `fd` is read with pread()
// and its offset is left alone.
bool ReadImageHeaderSize(int fd, long long* width, long long* height);

// The limit in force, and a way for tests and the fuzzer to lower it.
long long ImagePixelLimit();
void SetImagePixelLimit(long long pixels);

// How long a child process may decode before it is stopped, in
// milliseconds; tests shorten it.
int IsolatedDecodeTimeLimit();
void SetIsolatedDecodeTimeLimit(int milliseconds);

#endif
