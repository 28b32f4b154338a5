// The program's pictures, carried as XPM data.
#ifndef PAIRVEX_RESOURCES_H
#define PAIRVEX_RESOURCES_H

namespace Resources {

// Number of picture buttons of the main window.
const int kButtonPictureCount = 23;

// XPM data of picture button 1..23 (WxBitmapButton1..23); null otherwise.
const char* const* ButtonPicture(int number);
// The 32 x 32 window icon.
const char* const* WindowIcon();
// The 42 x 42 logo of the About box.
const char* const* AboutLogo();

} // namespace Resources

#endif
