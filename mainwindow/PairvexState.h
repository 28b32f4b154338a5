// The main window's state: the stereo pair, every option, the alignment,
// the crop, the view and the batch flags. Kept apart from the window so that
// the pixel pipeline, the settings text and the tests can use it without a
// display.
#ifndef PAIRVEX_STATE_H
#define PAIRVEX_STATE_H

#include <memory>

#include <wx/image.h>
#include <wx/string.h>

class _PairvexFrmApp;
class PreviewCache;

// Holds the preview's working images from one paint to the next (see
// PreviewCache.h). The images are a shortcut only, so a copy of the state,
// and a state that is assigned to, starts without them.
class PreviewCacheSlot {
public:
    PreviewCacheSlot() = default;
    PreviewCacheSlot(const PreviewCacheSlot&) {}
    PreviewCacheSlot& operator=(const PreviewCacheSlot&)
    {
        cache.reset();
        return *this;
    }
    std::shared_ptr<PreviewCache> cache;
};

// Channel sources of the 3D image.
enum { SourceNone = 0, SourceLeft = 1, SourceRight = 2 };
// Colour reduction of both working images.
enum { ReductionNone = 0, ReductionGrey = 1, ReductionLessColors = 2 };
// Crop picking phases.
enum { CropIdle = 0, CropAwaitSecond = 1, CropAwaitFirst = 2 };
// Modes of the composition.
enum { ModePreview = 1, ModeSave = 2 };

struct PairvexState {
    // Layout values, written by every layout pass.
    int PreviewWidth = 0;
    int PreviewHeight = 0;
    int ThumbWidth = 0;
    int ThumbHeight = 0;

    // The stereo pair.
    wxImage LeftImage;
    wxImage RightImage;
    bool LeftLoaded = false;
    bool RightLoaded = false;
    bool Image3DCreated = false;
    wxString LeftFileName;
    wxString RightFileName;
    wxString OutputFileName;

    int BatchCount = 1;
    signed char RedSource = SourceLeft;
    signed char GreenSource = SourceRight;
    signed char BlueSource = SourceRight;

    // Alignment of the moving image.
    int OffsetY = 0;
    int OffsetX = 0;
    double RotationAngle = 0.0;
    double SizeFactor = 1.0;

    int ResizeWidth = 0;
    int ResizeHeight = 0;
    unsigned char ColorReduction = ReductionNone;
    bool SwapLeftRight = false;
    bool RotateRight180 = false;
    bool RotateLeft180 = false;

    // Crop rectangle in base-image pixels and its picking phase.
    int CropPhase = CropIdle;
    int CropLeft = 0;
    int CropRight = 0;
    int CropTop = 0;
    int CropBottom = 0;

    // Preview view and mouse state.
    bool ActualSizeView = false;
    int MouseX = 0;
    int MouseY = 0;
    int MouseAction = 0;
    int PanX = 0;
    int PanY = 0;

    int JpgQuality = 95;
    bool LiveColors = false;
    bool LiveColorsPlus = false;
    bool SmartResize = false;

    unsigned char DragState = 0;
    int DragStartX = 0;
    int DragStartY = 0;
    double PreviewScale = 1.0;

    bool BatchRequested = false;
    bool BatchCancel = false;
    _PairvexFrmApp* OwnerApp = nullptr;
    bool ExtraToolsOpen = false;
    float PreviewFraction = 0.75f;

    // Code that changes a source image's pixels in place (through
    // GetData()) bumps this, so the preview is made again. Replacing
    // LeftImage or RightImage, or changing them through the toolkit's own
    // calls, needs no bump: the preview sees the new image.
    unsigned SourceGeneration = 0;
    PreviewCacheSlot PreviewKeep;

    // Level 1 resets everything; any other level only the alignment, the
    // crop, the view and the created flag.
    void ResetOptions(int level);

    // Fits the image chosen by `which` (1 left, 2 right: thumbnail box;
    // 3 the base image: preview box) into its box without enlarging it.
    // Writes the fitted size and returns the scale (fitted width / width).
    double FitImageToBox(int which, int* width, int* height) const;

    // Lets go of the preview's working images, and of the references to the
    // source images that they keep, before work that replaces the sources.
    void ForgetPreview();
};

// The fit itself: the box size in, the fitted size out, the scale returned.
double FitSizeToBox(int imageWidth, int imageHeight, int* width, int* height);

#endif
