// The raw-buffer scaling and rotations against the toolkit's own calls:
// every byte, every size class, every angle class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <wx/image.h>

#include "mainwindow/Compose.h"
#include "mainwindow/ImageOps.h"
#include "mainwindow/Parallel.h"

namespace {

// Selects the fill in MakeImage. Failure messages stream the enum's integer value, so Noise prints
// as 0, Gradient as 1 and Blocks as 2.
enum Pattern { Noise, Gradient, Blocks };

// Noise has no two equal neighbours to speak of; the gradient changes
// slowly; blocks are flat areas where the weighted means come out whole.
wxImage MakeImage(int w, int h, Pattern pattern, unsigned seed)
{
    // The image is left uncleared because the loop writes all three bytes of every pixel, w*h*3
    // bytes in total.
    wxImage image(w, h, false);
    // A fixed seed makes each image reproducible. Only Noise draws from the generator, taking
    // three values per pixel.
    std::mt19937 rng(seed);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y) {
        // The pixel data is packed RGB with rows back to back, so stepping p by 3 per pixel walks
        // the whole buffer in row order.
        for (int x = 0; x < w; ++x, p += 3) {
            switch (pattern) {
            case Noise:
                p[0] = static_cast<unsigned char>(rng());
                p[1] = static_cast<unsigned char>(rng());
                p[2] = static_cast<unsigned char>(rng());
                break;
            case Gradient:
                // Red ramps from 0 to 255 across the row. For w=5, x=2 gives 510/4=127 and x=4
                // gives 255. A one-pixel-wide image divides by 1 and stays 0 rather than dividing
                // by zero.
                p[0] = static_cast<unsigned char>(x * 255 / (w > 1 ? w - 1 : 1));
                p[1] = static_cast<unsigned char>(y * 255 / (h > 1 ? h - 1 : 1));
                // Blue is 255 on every diagonal where x+y is a multiple of 7, and 128 elsewhere.
                p[2] = static_cast<unsigned char>((x + y) % 7 == 0 ? 255 : 128);
                break;
            case Blocks: {
                // cell is constant over each 4-wide, 3-tall block, so neighbours inside a block
                // are equal. For x=5, y=2 it is 1*131 + 0*71 + seed. Adding the seed shifts the
                // colours between images.
                const unsigned cell = static_cast<unsigned>((x / 4) * 131 + (y / 3) * 71) + seed;
                // The casts keep only the low byte of each product. The forced 255 for red and 0
                // for green put both ends of the byte range into the picture.
                p[0] = static_cast<unsigned char>(cell * 37 % 3 == 0 ? 255 : cell * 37);
                p[1] = static_cast<unsigned char>(cell * 11 % 4 == 0 ? 0 : cell * 11);
                p[2] = static_cast<unsigned char>(cell * 5 % 5 == 0 ? 1 : cell * 5);
                break;
            }
            }
        }
    }
    return image;
}

// Used only in size-mismatch messages: "empty" for an image that is not ok, otherwise "WxH".
std::string Describe(const wxImage& a)
{
    if (!a.IsOk())
        return "empty";
    return std::to_string(a.GetWidth()) + "x" + std::to_string(a.GetHeight());
}

// Same size, same pixel bytes, same alpha, same mask colour.
::testing::AssertionResult SameImage(const wxImage& expected, const wxImage& actual)
{
    // Both images must agree on being ok. When they are, their sizes must also match. Two empty
    // images pass at the next check.
    if (expected.IsOk() != actual.IsOk() || (expected.IsOk() && (expected.GetWidth() != actual.GetWidth() ||
                                                                 expected.GetHeight() != actual.GetHeight())))
        return ::testing::AssertionFailure() << "size " << Describe(actual) << ", expected " << Describe(expected);
    if (!expected.IsOk())
        return ::testing::AssertionSuccess();
    // Width is widened to size_t before multiplying, so the pixel count is computed in size_t.
    const size_t n = static_cast<size_t>(expected.GetWidth()) * expected.GetHeight();
    const unsigned char* e = expected.GetData();
    const unsigned char* a = actual.GetData();
    // Reports the first differing byte with its pixel position. For example, byte 7 is pixel 2,
    // which in a 5-wide image is (2,0).
    for (size_t i = 0; i < n * 3; ++i) {
        if (e[i] != a[i])
            return ::testing::AssertionFailure()
                   << "byte " << i << " (pixel " << (i / 3) % expected.GetWidth() << "," << (i / 3) / expected.GetWidth()
                   << ") is " << int(a[i]) << ", expected " << int(e[i]);
    }
    if (expected.HasAlpha() != actual.HasAlpha())
        return ::testing::AssertionFailure() << "alpha presence differs";
    // Alpha holds one byte per pixel, so exactly n bytes are compared.
    if (expected.HasAlpha() && std::memcmp(expected.GetAlpha(), actual.GetAlpha(), n) != 0)
        return ::testing::AssertionFailure() << "alpha differs";
    if (expected.HasMask() != actual.HasMask())
        return ::testing::AssertionFailure() << "mask presence differs";
    // The mask is defined by its colour alone. The pixels it selects were already compared above.
    if (expected.HasMask() && (expected.GetMaskRed() != actual.GetMaskRed() ||
                               expected.GetMaskGreen() != actual.GetMaskGreen() ||
                               expected.GetMaskBlue() != actual.GetMaskBlue()))
        return ::testing::AssertionFailure() << "mask colour differs";
    return ::testing::AssertionSuccess();
}

// Each pixel's alpha is i*53 truncated to a byte, so pixel 5 gets 265, which wraps to 9. This
// gives the scaler and rotator uneven alpha to interpolate.
wxImage WithAlpha(wxImage image)
{
    image.SetAlpha();
    unsigned char* a = image.GetAlpha();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        a[i] = static_cast<unsigned char>(i * 53);
    return image;
}

wxImage WithMask(wxImage image)
{
    // A colour that the picture holds, so the mask matters.
    image.SetMaskColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
    return image;
}

// A source size w x h and a target size tw x th.
struct ScaleCase {
    int w, h, tw, th;
};

// The cases cover 1x1 in and out, shrinking and enlarging on one axis or both, ratios that don't
// divide evenly, a one-row growth (37 to 38), and a 3000x2 strip squeezed to 7x1.
const ScaleCase kScaleCases[] = {
    {1, 1, 1, 1},    {1, 1, 5, 3},    {5, 3, 1, 1},     {6, 4, 3, 2},    {6, 4, 3, 4},    {6, 4, 6, 2},
    {12, 12, 4, 3},  {7, 5, 3, 2},    {3, 2, 7, 5},     {10, 10, 4, 25}, {64, 48, 17, 13}, {100, 37, 100, 38},
    {2, 1, 4, 1},    {9, 9, 3, 3},    {90, 60, 45, 20}, {8, 8, 3, 8},    {5, 7, 10, 14},  {3000, 2, 7, 1},
};

TEST(ScaleImage, SameBytesAsTheToolkit)
{
    // The seed is incremented for each image, so every case and pattern gets its own pixels.
    unsigned seed = 1;
    for (const ScaleCase& c : kScaleCases) {
        for (Pattern pattern : {Noise, Gradient, Blocks}) {
            const wxImage source = MakeImage(c.w, c.h, pattern, seed++);
            // A deep copy taken before the call. The check after the call fails if ScaleImage
            // wrote into the source's buffer.
            const wxImage before = source.Copy();
            // The reference is the toolkit's own Scale at normal quality, and every byte must
            // match it.
            const wxImage expected = source.Scale(c.tw, c.th, wxIMAGE_QUALITY_NORMAL);
            EXPECT_TRUE(SameImage(expected, ScaleImage(source, c.tw, c.th)))
                << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th << " pattern " << pattern;
            EXPECT_TRUE(SameImage(before, source)) << "source changed";
        }
    }
}

TEST(ScaleImage, AlphaAndMaskImagesMatchTheToolkit)
{
    for (const ScaleCase& c : kScaleCases) {
        // Alpha is tested on noise, and the mask on blocks, whose flat areas keep the masked
        // colour present after scaling.
        const wxImage alpha = WithAlpha(MakeImage(c.w, c.h, Noise, 7));
        EXPECT_TRUE(SameImage(alpha.Scale(c.tw, c.th, wxIMAGE_QUALITY_NORMAL), ScaleImage(alpha, c.tw, c.th)))
            << "alpha " << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
        const wxImage masked = WithMask(MakeImage(c.w, c.h, Blocks, 9));
        EXPECT_TRUE(SameImage(masked.Scale(c.tw, c.th, wxIMAGE_QUALITY_NORMAL), ScaleImage(masked, c.tw, c.th)))
            << "mask " << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
    }
}

// An unchanged size must return an image sharing the source's buffer, so comparing the data
// pointers proves that no copy was made.
TEST(ScaleImage, UnchangedSizeSharesThePixels)
{
    const wxImage source = MakeImage(8, 5, Noise, 3);
    const wxImage same = ScaleImage(source, 8, 5);
    EXPECT_EQ(source.GetData(), same.GetData());
}

TEST(ScaleImage, RefusedSizesGiveAnEmptyImage)
{
    const wxImage source = MakeImage(4, 4, Noise, 4);
    // Zero and negative sides, plus sizes whose pixel counts are far beyond an int: 100000x100000
    // is ten billion pixels. All must yield an image that is not ok.
    const int sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}, {4, -3}, {2147483647, 2147483647}, {100000, 100000}, {1, 800000000}};
    for (const auto& s : sizes)
        EXPECT_FALSE(ScaleImage(source, s[0], s[1]).IsOk()) << s[0] << "x" << s[1];
    // A source that is not ok is refused even for an ordinary target size.
    EXPECT_FALSE(ScaleImage(wxImage(), 3, 3).IsOk());
    // The size refusal must also hold when an alpha buffer would be scaled.
    EXPECT_FALSE(ScaleImage(WithAlpha(source), 100000, 100000).IsOk());
}

TEST(RotateImage180, SameBytesAsTwoQuarterTurns)
{
    const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {5, 3}, {64, 48}};
    for (const auto& s : sizes) {
        const wxImage plain = MakeImage(s[0], s[1], Noise, 11);
        // The reference is two clockwise quarter turns by the toolkit, checked on plain, alpha and
        // masked copies.
        EXPECT_TRUE(SameImage(plain.Rotate90(true).Rotate90(true), RotateImage180(plain))) << s[0] << "x" << s[1];
        const wxImage alpha = WithAlpha(plain.Copy());
        EXPECT_TRUE(SameImage(alpha.Rotate90(true).Rotate90(true), RotateImage180(alpha)));
        const wxImage masked = WithMask(plain.Copy());
        EXPECT_TRUE(SameImage(masked.Rotate90(true).Rotate90(true), RotateImage180(masked)));
    }
    EXPECT_FALSE(RotateImage180(wxImage()).IsOk());
}

TEST(RotateImage, SameBytesAsTheToolkit)
{
    const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {7, 5}, {33, 20}, {64, 48}, {120, 80}};
    // The angles include both sides of a quarter turn (1.5707 and 1.5708), exactly ±pi/2, a half
    // turn, a full turn, a tiny 1e-7, and turns past pi in both directions.
    const double angles[] = {0.01, -0.01, 0.005, -0.025, 0.3, -1.2, 1.5707, M_PI / 2, -M_PI / 2, 1.5708,
                             M_PI, 3.0, -2.5, 1e-7, 0.175, 2 * M_PI, 0.785398};
    unsigned seed = 100;
    for (const auto& s : sizes) {
        for (double angle : angles) {
            for (Pattern pattern : {Noise, Gradient, Blocks}) {
                const wxImage source = MakeImage(s[0], s[1], pattern, seed++);
                const wxImage before = source.Copy();
                // The reference rotates about (0,0) with interpolation on and no offset requested.
                // Those are the settings the two-argument RotateImage must reproduce.
                const wxImage expected = source.Rotate(angle, wxPoint(0, 0), true, nullptr);
                EXPECT_TRUE(SameImage(expected, RotateImage(source, angle)))
                    << s[0] << "x" << s[1] << " angle " << angle << " pattern " << pattern;
                EXPECT_TRUE(SameImage(before, source)) << "source changed";
            }
        }
    }
}

TEST(RotateImage, LargerPicturesMatchTheToolkit)
{
    // Enough pixels for every branch of the interpolation to be taken often.
    for (Pattern pattern : {Noise, Gradient, Blocks}) {
        // A 400x300 source, with three pattern classes, gives each interpolation branch many
        // pixels.
        const wxImage source = MakeImage(400, 300, pattern, 77);
        for (double angle : {0.01, -0.035, 0.5}) {
            EXPECT_TRUE(SameImage(source.Rotate(angle, wxPoint(0, 0), true, nullptr), RotateImage(source, angle)))
                << "angle " << angle << " pattern " << pattern;
        }
    }
}

// The rotation of a half-turned picture, read from the picture itself: the
// toolkit's bytes of two quarter turns and a rotation.
TEST(RotateImage, TurnedFirstMatchesTheToolkitsTurnThenRotation)
{
    // The sizes include 400x300, so the turned path is checked on a larger picture as well.
    const int sizes[][2] = {{1, 1}, {1, 5}, {5, 1}, {7, 5}, {64, 48}, {400, 300}};
    unsigned seed = 300;
    for (const auto& s : sizes) {
        for (double angle : {0.01, -0.025, 0.5, -1.2, M_PI, 1e-7}) {
            for (Pattern pattern : {Noise, Gradient, Blocks}) {
                const wxImage source = MakeImage(s[0], s[1], pattern, seed++);
                // The third argument of RotateImage is checked against the toolkit's half turn
                // followed by its rotation.
                const wxImage expected = source.Rotate90(true).Rotate90(true).Rotate(angle, wxPoint(0, 0), true, nullptr);
                EXPECT_TRUE(SameImage(expected, RotateImage(source, angle, true)))
                    << s[0] << "x" << s[1] << " angle " << angle << " pattern " << pattern;
            }
        }
    }
    // The alpha plane must follow the half turn and the rotation too.
    const wxImage alpha = WithAlpha(MakeImage(30, 20, Noise, 5));
    EXPECT_TRUE(SameImage(alpha.Rotate90(true).Rotate90(true).Rotate(0.2, wxPoint(0, 0), true, nullptr),
                          RotateImage(alpha, 0.2, true)));
}

// Pictures large enough that the passes are split over the threads (on a
// machine with more than one core): every band must give the toolkit's bytes.
TEST(PixelPassesOnEveryCore, MatchTheToolkit)
{
    // 3000x2000 noise, reduced to 750x500 and enlarged to 3100x2050, so both directions of scaling
    // run on a large picture.
    const wxImage source = MakeImage(3000, 2000, Noise, 31);
    EXPECT_TRUE(SameImage(source.Scale(750, 500, wxIMAGE_QUALITY_NORMAL), ScaleImage(source, 750, 500)));
    EXPECT_TRUE(SameImage(source.Scale(3100, 2050, wxIMAGE_QUALITY_NORMAL), ScaleImage(source, 3100, 2050)));
    EXPECT_TRUE(SameImage(source.Rotate90(true).Rotate90(true), RotateImage180(source)));

    // A view of the whole image narrowed to a 2900x1900 frame at offset (10,20). Scaling it to its
    // own size must equal the toolkit's sub-image of that rectangle, which checks the offsets in
    // every band.
    RgbView frame = WholeView(source);
    frame.ox = 10;
    frame.oy = 20;
    frame.fw = 2900;
    frame.fh = 1900;
    wxImage copied(2900, 1900, false);
    // The last argument is the destination row stride in bytes: 2900 pixels times 3.
    ScaleInto(frame, 2900, 1900, copied.GetData(), 2900 * 3);
    EXPECT_TRUE(SameImage(source.GetSubImage(wxRect(10, 20, 2900, 1900)), copied));

    const wxImage smaller = MakeImage(1000, 700, Gradient, 32);
    for (double angle : {0.01, -0.3})
        EXPECT_TRUE(SameImage(smaller.Rotate(angle, wxPoint(0, 0), true, nullptr), RotateImage(smaller, angle)))
            << "angle " << angle;
}

TEST(PixelPassesOnEveryCore, GiveTheBytesOfOneThread)
{
    const wxImage source = MakeImage(1200, 900, Blocks, 33);
    // PixelThreadLimit returns a reference. Setting it to 1 produces single-thread results, and
    // these are compared below against the same calls made after it is set back to 0.
    PixelThreadLimit() = 1;
    const wxImage rotated = RotateImage(source, 0.02), turned = RotateImage180(source),
                  shrunk = ScaleImage(source, 400, 300), stretched = ScaleImage(source, 2500, 1900);
    PixelThreadLimit() = 0;
    EXPECT_TRUE(SameImage(rotated, RotateImage(source, 0.02)));
    EXPECT_TRUE(SameImage(turned, RotateImage180(source)));
    EXPECT_TRUE(SameImage(shrunk, ScaleImage(source, 400, 300)));
    EXPECT_TRUE(SameImage(stretched, ScaleImage(source, 2500, 1900)));
}

TEST(RotateImage, AlphaAndMaskImagesMatchTheToolkit)
{
    const wxImage alpha = WithAlpha(MakeImage(30, 20, Noise, 5));
    const wxImage masked = WithMask(MakeImage(30, 20, Blocks, 6));
    // 1.5707963 lies just below a quarter turn, next to the exact case.
    for (double angle : {0.01, -0.4, 1.5707963}) {
        EXPECT_TRUE(SameImage(alpha.Rotate(angle, wxPoint(0, 0), true, nullptr), RotateImage(alpha, angle)));
        EXPECT_TRUE(SameImage(masked.Rotate(angle, wxPoint(0, 0), true, nullptr), RotateImage(masked, angle)));
    }
}

TEST(RotateImage, InvalidInputGivesAnEmptyImage)
{
    const wxImage source = MakeImage(4, 4, Noise, 8);
    EXPECT_FALSE(RotateImage(wxImage(), 0.1).IsOk());
    // NaN and both infinities give no usable angle, and each must produce an image that is not ok.
    EXPECT_FALSE(RotateImage(source, std::nan("")).IsOk());
    EXPECT_FALSE(RotateImage(source, HUGE_VAL).IsOk());
    EXPECT_FALSE(RotateImage(source, -HUGE_VAL).IsOk());
}

} // namespace
