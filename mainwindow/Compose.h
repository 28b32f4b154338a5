// The pixel pipeline of the 3D image: scaling, half turns, rotation, shift,
// colour reduction, channel mix, live colours, and the save tail (crop,
// resize, side-by-side stereo layout, writing). Needs no window or display.
#ifndef PAIRVEX_COMPOSE_H
#define PAIRVEX_COMPOSE_H

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "mainwindow/PairvexState.h"
#include "mainwindow/SafeFile.h"

// ---------------------------------------------------------------------------
// Image operations that give exactly the bytes of the toolkit's calls
// ---------------------------------------------------------------------------

// Same result as image.Scale(width, height, wxIMAGE_QUALITY_NORMAL) for a
// valid image and a positive size (an unchanged size shares the data). An
// invalid image, a size below 1 or one too large to allocate gives an
// empty image instead of a toolkit assertion.
wxImage ScaleImage(const wxImage& image, int width, int height);
// Same result as two clockwise quarter turns (Rotate90(true) twice); empty
// for an invalid image.
wxImage RotateImage180(const wxImage& image);
// Same result as image.Rotate(angle, wxPoint(0, 0), true, nullptr); empty
// for an invalid image, an angle that is not finite or a result too large
// to allocate. With `turnedFirst` the same result as rotating
// RotateImage180(image), without making the turned copy.
wxImage RotateImage(const wxImage& image, double angle, bool turnedFirst = false);

// Brings the two images to one size when both sides are loaded and their
// widths differ: the wider one is scaled to the other's width and height.
// An empty image on either side leaves both as they are.
void EqualizePairSizes(PairvexState& state);

// ---------------------------------------------------------------------------
// Composition
// ---------------------------------------------------------------------------

enum StereoKind { StereoNone = 0, StereoJpeg = 1, StereoPng = 2 };

// The stereo kind of an output name: its last three characters, compared
// case-sensitively ("jps" JPEG, "pns" PNG).
StereoKind StereoKindOf(const wxString& name);

// `base` and `moving` may share their pixels with the source images (a
// stereo kind leaves an unreduced base image as it is; an unscaled,
// unturned moving image is the source itself): read them, or change them
// only through calls that copy shared data first (SetRGB), never by
// writing through GetData().
struct Composition {
    wxImage base;    // the composite (the base half of a stereo file), plain RGB for kind none; not IsOk() when empty
    wxImage moving;  // the moving image as read by the mix; not IsOk() when empty
    int dx = 0;      // shift at which `moving` is read
    int dy = 0;
    double k = 1.0;  // scale from source pixels to working pixels
};

// Scales both images, turns and rotates, places the moving image, reduces
// the colours of both, mixes the channels and boosts the colours. The
// fitted preview (ModePreview without ActualSizeView) works at the preview
// box's fit scale, the 1:1 view and ModeSave at full size. The preview
// always mixes; in ModeSave a stereo kind skips the mix and the live
// colours (the stereo file holds both images as aligned). No base picture,
// a box too small for it or a moving image too large to hold give an empty
// composite; no moving picture, one scaled below one pixel or an angle
// that is not finite give an empty moving image, which reads as 0. ModeSave
// first lets go of the images the state's preview keeps (PreviewCache.h),
// so that they do not add to the save's peak memory.
Composition ComposePipeline(const PairvexState& state, int mode, StereoKind kind);

// ---------------------------------------------------------------------------
// The composition in two stages, for the preview that keeps the first
// ---------------------------------------------------------------------------

// The working images before the shift and the mix. Like a Composition's,
// they may share their pixels with the source images: read them only.
struct ComposeLayers {
    bool ok = false;          // false: nothing can be composed, the composite is empty
    double k = 1.0;           // scale from source pixels to working pixels
    wxImage base;             // scaled and turned: the composite's size
    bool baseReduced = false; // whether the colour reduction was applied to `base` already
    wxImage moving;           // scaled, turned, rotated and reduced; not IsOk() when empty
    int mw = 0;               // the moving image's size before the rotation
    int mh = 0;
};

// Scaling, half turns, rotation and the colour reduction of the moving
// image, as ComposePipeline does them; `reduceBase` reduces the base too, in
// a buffer of its own when it shares the source's. Reads neither the shift
// nor the channel sources nor the live colours.
ComposeLayers MakeLayers(const PairvexState& state, int mode, bool reduceBase);

// The shift at which the layers' moving image is read for the state's offset.
void LayerShift(const PairvexState& state, const ComposeLayers& layers, int* dx, int* dy);

// Mixes the part `area` (composite pixels) of the composite that the layers
// and the state's shift, channel sources and live colours give, into `out`
// (area.width * 3 bytes a row, rows packed). The bytes are those of the same
// part of ComposePipeline's composite. False, with nothing written, when the
// layers hold nothing or the area is empty or not wholly inside the base.
bool MixLayersInto(const PairvexState& state, const ComposeLayers& layers, const wxRect& area, unsigned char* out);

// The save tail's picture: crop, resize and, for a stereo kind, the
// side-by-side canvas (fully opaque, no mask). Returns false, with `out`
// untouched, when there is nothing that may be written: an empty composite,
// an invalid crop, a resize size that is not positive or too large to
// allocate.
bool BuildSaveImage(const PairvexState& state, const Composition& composition, StereoKind kind, wxImage& out);

// The whole save mode: compose at full size, build and write. Composes
// also while Image3DCreated is false. A picture that cannot be made (an
// invalid crop or size) gives NothingToWrite; otherwise the result is
// WriteImageFile's.
WriteResult ComposeAndSave(const PairvexState& state, const wxString& name);

#endif
