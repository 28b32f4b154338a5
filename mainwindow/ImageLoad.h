// Opening image files without letting a damaged or hostile file take the
// program down. Only regular files are opened. The picture's size is read
// from the file's header before any pixel is decoded, and a picture larger
// than the limit is refused. JPEG, PNG and TIFF are decoded in this process
// by their own libraries, which are fuzzed and kept upstream; every other
// format goes to the toolkit's own decoder in a short-lived child process
// with memory and time limits, so that a decoder that crashes, hangs or
// fails an assertion on a broken file only fails that open.
// Needs no window or display. The work is shared out: ImageHeader reads
// sizes, ImageDecode decodes in this process, IsolatedDecode in a child;
// this file runs the toolkit's handler search over them and tells the user
// why a file was refused.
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
// every file the toolkit reads right (a binary PNM of samples over 255 and
// a TGA with an origin open with their own colours and size, and a GIF is
// read no further than the picture it shows, see LoadWithHandler), and
// fails instead of crashing, hanging, asserting or taking gigabytes for
// any other. A failure is logged as one error: why the program refused the
// file (or that the file is damaged or cannot be opened), the first few
// lines the decoders logged and a count of the rest, and the toolkit's own
// line for a failed load. What the decoders say about a file that opens
// comes as one message too. `image` changes only on success.
bool LoadImageFile(const wxString& name, wxBitmapType type, wxImage& image);

// The limit in force, and a way for tests and the fuzzer to lower it.
long long ImagePixelLimit();
void SetImagePixelLimit(long long pixels);

#endif
