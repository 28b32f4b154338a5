// The program's pictures. Each .xpm file beside this one is a C array of XPM
// rows; the arrays are static, so this file is their only user.
#include "resources/Resources.h"

#include "resources/arrow_up_thin.xpm"
#include "resources/arrow_up_thick.xpm"
#include "resources/arrow_down_thin.xpm"
#include "resources/arrow_down_thick.xpm"
#include "resources/arrow_left_thin.xpm"
#include "resources/arrow_left_thick.xpm"
#include "resources/arrow_right_thin.xpm"
#include "resources/arrow_right_thick.xpm"
#include "resources/rotate_ccw_thin.xpm"
#include "resources/rotate_ccw_thick.xpm"
#include "resources/rotate_cw_thin.xpm"
#include "resources/rotate_cw_thick.xpm"
#include "resources/extra_functions.xpm"
#include "resources/magnifier.xpm"
#include "resources/scissors.xpm"
#include "resources/extra_tools.xpm"
#include "resources/drag_align.xpm"
#include "resources/previous_pair.xpm"
#include "resources/next_pair.xpm"
#include "resources/window_icon.xpm"
#include "resources/about_logo.xpm"

namespace {
// Index 0 is unused so that picture button n is entry n. The size row
// (14 to 17) shows the same arrows as the horizontal shift buttons.
const char* const* const kButtonPictures[Resources::kButtonPictureCount + 1] = {
    nullptr,
    arrow_up_thin_xpm,     // 1: shift up
    arrow_up_thick_xpm,    // 2: shift up fast
    rotate_ccw_thin_xpm,   // 3: turn counter-clockwise
    rotate_ccw_thick_xpm,  // 4: turn counter-clockwise fast
    rotate_cw_thin_xpm,    // 5: turn clockwise
    rotate_cw_thick_xpm,   // 6: turn clockwise fast
    arrow_left_thin_xpm,   // 7: shift left
    arrow_left_thick_xpm,  // 8: shift left fast
    arrow_right_thin_xpm,  // 9: shift right
    arrow_right_thick_xpm, // 10: shift right fast
    arrow_down_thin_xpm,   // 11: shift down
    arrow_down_thick_xpm,  // 12: shift down fast
    extra_functions_xpm,   // 13: Extra Functions
    arrow_left_thick_xpm,  // 14: much smaller
    arrow_left_thin_xpm,   // 15: smaller
    arrow_right_thin_xpm,  // 16: larger
    arrow_right_thick_xpm, // 17: much larger
    magnifier_xpm,         // 18: 1:1 view
    scissors_xpm,          // 19: crop
    extra_tools_xpm,       // 20: Extra Tools
    drag_align_xpm,        // 21: drag-to-align
    previous_pair_xpm,     // 22: previous numbered pair
    next_pair_xpm,         // 23: next numbered pair
};
} // namespace

namespace Resources {

const char* const* ButtonPicture(int number)
{
    if (number < 1 || number > kButtonPictureCount)
        return nullptr;
    return kButtonPictures[number];
}

const char* const* WindowIcon()
{
    return window_icon_xpm;
}

const char* const* AboutLogo()
{
    return about_logo_xpm;
}

} // namespace Resources
