// Temporary pictures until the real ones are drawn.
#include "resources/Resources.h"

namespace {
const char* const blank16[] = {
    "16 16 2 1", "  c None", "0 c #000000",
    "0000000000000000", "0              0", "0              0", "0              0",
    "0              0", "0              0", "0              0", "0              0",
    "0              0", "0              0", "0              0", "0              0",
    "0              0", "0              0", "0              0", "0000000000000000",
};
} // namespace

namespace Resources {
const char* const* ButtonPicture(int number)
{
    return (number >= 1 && number <= kButtonPictureCount) ? blank16 : nullptr;
}
const char* const* WindowIcon() { return blank16; }
const char* const* AboutLogo() { return blank16; }
} // namespace Resources
