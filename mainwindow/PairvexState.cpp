/*
 * Resets the state's options at two depths and fits an image into the thumbnail or preview box
 * without enlarging it. FitImageToBox picks the image and its box from the state, then leaves the
 * arithmetic to FitSizeToBox. ForgetPreview drops the shared preview cache, along with the source
 * references it holds.
 */
#include "mainwindow/PairvexState.h"

void PairvexState::ResetOptions(int level)
{
    OffsetY = 0;
    OffsetX = 0;
    RotationAngle = 0.0;
    SizeFactor = 1.0;
    CropPhase = CropIdle;
    CropLeft = CropRight = CropTop = CropBottom = 0;
    ActualSizeView = false;
    PanX = PanY = 0;
    DragState = 0;
    PreviewScale = 1.0;
    Image3DCreated = false;
    // Every level except 1 returns here. The file names, loaded flags, channel sources, batch and
    // output settings are kept.
    if (level != 1)
        return;

    LeftFileName.clear();
    RightFileName.clear();
    OutputFileName.clear();
    LeftLoaded = RightLoaded = false;
    JpgQuality = 95;
    BatchCount = 1;
    RedSource = SourceLeft;
    GreenSource = SourceRight;
    BlueSource = SourceRight;
    BatchRequested = false;
    ExtraToolsOpen = false;
    ColorReduction = ReductionNone;
    SwapLeftRight = RotateRight180 = RotateLeft180 = false;
    ResizeWidth = ResizeHeight = 0;
    LiveColors = LiveColorsPlus = SmartResize = false;
    PreviewFraction = 0.75f;
}

double FitSizeToBox(int iw, int ih, int* width, int* height)
{
    const int bw = *width;
    const int bh = *height;
    if (iw <= 0 || ih <= 0) {
        // An image without pixels fits as nothing; callers draw nothing for it.
        *width = 0;
        *height = 0;
        return 0.0;
    }
    bool heightBound;
    // An image that already fits keeps its own size, so the scale returned is exactly 1.
    if (iw <= bw && ih <= bh) {
        *width = iw;
        *height = ih;
        heightBound = false;
    } else if (iw <= bw) {
        heightBound = true;
    } else if (ih <= bh) {
        heightBound = false;
    } else {
        // Both sides too large: the tighter ratio decides, a tie goes to the height.
        heightBound = !(static_cast<double>(iw) / bw > static_cast<double>(ih) / bh);
    }
    // Example: a 4000x3000 image in an 800x800 box gives 5 > 3.75, so the width binds. The height
    // becomes 3000*800/4000 = 600 and the scale is 0.2. The products are taken in long long so
    // they cannot overflow int.
    if (!(iw <= bw && ih <= bh)) {
        if (heightBound)
            *width = static_cast<int>(static_cast<long long>(bh) * iw / ih);
        else
            *height = static_cast<int>(static_cast<long long>(ih) * bw / iw);
    }
    return static_cast<double>(*width) / iw;
}

double PairvexState::FitImageToBox(int which, int* width, int* height) const
{
    const wxImage* image;
    if (which == 1) {
        image = &LeftImage;
        *width = ThumbWidth;
        *height = ThumbHeight;
    } else if (which == 2) {
        image = &RightImage;
        *width = ThumbWidth;
        *height = ThumbHeight;
    } else {
        // In the preview, the base image is the left one when SwapLeftRight is set, and the right
        // one otherwise.
        image = SwapLeftRight ? &LeftImage : &RightImage;
        *width = PreviewWidth;
        *height = PreviewHeight;
    }
    // An image that is not ok counts as zero-sized, so the box comes back 0x0 with scale 0.
    const int iw = image->IsOk() ? image->GetWidth() : 0;
    const int ih = image->IsOk() ? image->GetHeight() : 0;
    return FitSizeToBox(iw, ih, width, height);
}

void PairvexState::ForgetPreview()
{
    PreviewKeep.cache.reset();
}
