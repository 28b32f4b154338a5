// Raw-buffer helpers of the pixel pipeline. They work on the RGB bytes of
// plain images (no alpha, no mask) and give the same bytes as the toolkit's
// own calls, which stay the fallback for every other kind of image.
#ifndef PAIRVEX_IMAGEOPS_H
#define PAIRVEX_IMAGEOPS_H

#include <cstddef>

#include <wx/image.h>

// Whether a w x h RGB picture may be allocated: both sizes positive and the
// byte count within what the toolkit's own images accept (INT_MAX bytes).
bool RgbSizeOk(long long width, long long height);

// A new RGB image of that size with uninitialised pixels, owning its buffer;
// not IsOk() when the size is refused or the memory cannot be had.
wxImage NewRgbImage(int width, int height);

// An image without alpha and without a mask colour.
bool IsPlainRgb(const wxImage& image);

// Whether writing through GetData() changes no other image: the data is
// held by this image alone.
bool IsExclusive(const wxImage& image);

// A frame of fw x fh pixels laid over an RGB buffer: frame pixel (x, y) is
// the buffer's pixel (ox + x, oy + y), black where that lies outside the
// buffer (or everywhere when data is null).
struct RgbView {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    long long ox = 0;
    long long oy = 0;
    int fw = 0;
    int fh = 0;
};

// The view of a whole plain image.
RgbView WholeView(const wxImage& image);

// Scales the frame of `view` to dw x dh exactly as the toolkit's normal
// quality scaling would scale that frame made into an image of its own
// (same size: a copy; an exact integer shrink: block averages; otherwise
// nearest pixels), writing rows of dst that are dstStride bytes apart.
void ScaleInto(const RgbView& view, int dw, int dh, unsigned char* dst, std::size_t dstStride);

#endif
