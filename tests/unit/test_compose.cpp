// The composition's pixel pipeline on tiny pictures with exact bytes:
// channel sources, shift, colour reduction, live colours, half turns,
// rotation, swapped roles, the fitted preview and empty images.
#include <gtest/gtest.h>

#include "PairFixture.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <wx/image.h>

#include "mainwindow/Compose.h"
#include "mainwindow/Parallel.h"

namespace {

// Plain channel triple compared field by field, so EXPECT_EQ can check a whole pixel; the
// operator<< below lets gtest print it when a check fails.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

wxImage Solid(int w, int h, Rgb c)
{
    // The false leaves the pixel buffer uninitialised, which is why the loops below must set every
    // pixel.
    wxImage image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, c.r, c.g, c.b);
    return image;
}

// Every pixel different: red follows x, green follows y.
wxImage Ramp(int w, int h, int blue)
{
    // Red (x * 7 + 3) % 256 and green (y * 11 + 5) % 256 give distinct values per column and per
    // row, e.g. x = 2 gives red 17 and y = 1 gives green 16, so a misplaced read shows.
    wxImage image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, (x * 7 + 3) % 256, (y * 11 + 5) % 256, blue);
    return image;
}

Rgb At(const wxImage& image, int x, int y)
{
    return Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Copies only the RGB plane, width * height * 3 bytes; alpha and mask are ignored. The size_t cast
// keeps the product out of int arithmetic.
std::vector<unsigned char> Bytes(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    return std::vector<unsigned char>(p, p + size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// One row of the channel-source table: the three source codes as plain ints, cast to signed char
// before they reach the state.
struct SourceCase {
    int red, green, blue;
    bool swap;
    Rgb expected;
};

TEST(ComposePipeline, ChannelSources)
{
    const Rgb left{200, 150, 100}, right{10, 20, 30};
    // Read from the expectations: code 1 takes that channel from the left picture and 2 from the
    // right; 0, 3, -1, 127 and -128 all read 0. Swapping exchanges the meaning of 1 and 2, so {1,
    // 2, 2, true} gives (10, 150, 100).
    const SourceCase cases[] = {
        {1, 2, 2, false, {200, 20, 30}},   {2, 2, 2, false, {10, 20, 30}},   {1, 1, 1, false, {200, 150, 100}},
        {0, 0, 0, false, {0, 0, 0}},       {3, 2, 1, false, {0, 20, 100}},   {-1, 1, 2, false, {0, 150, 30}},
        {2, 0, 1, false, {10, 0, 100}},    {1, 2, 2, true, {10, 150, 100}},  {2, 1, 1, true, {200, 20, 30}},
        {127, -128, 2, true, {0, 0, 100}},
    };
    for (const SourceCase& c : cases) {
        PairvexState s = Pair(Solid(3, 2, left), Solid(3, 2, right));
        s.RedSource = static_cast<signed char>(c.red);
        s.GreenSource = static_cast<signed char>(c.green);
        s.BlueSource = static_cast<signed char>(c.blue);
        s.SwapLeftRight = c.swap;
        // Both modes must agree; the solid colours make the check independent of any preview
        // scaling.
        for (int mode : {ModeSave, ModePreview}) {
            // A preview box has to be set for ModePreview to produce a base image at all.
            s.PreviewWidth = s.PreviewHeight = 100;
            const Composition comp = ComposePipeline(s, mode, StereoNone);
            ASSERT_TRUE(comp.base.IsOk());
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(At(comp.base, x, y), c.expected)
                        << "sources " << c.red << "," << c.green << "," << c.blue << " swap " << c.swap << " mode " << mode;
        }
    }
}

TEST(ComposePipeline, ShiftReadsTheMovingImageAtAnOffset)
{
    // Red from the moving image, green and blue from the base.
    const wxImage left = Ramp(30, 6, 77);
    PairvexState s = Pair(left, Solid(30, 6, {1, 2, 3}));
    s.OffsetX = 10;
    s.OffsetY = -2;
    const Composition comp = ComposePipeline(s, ModeSave, StereoNone);
    // In save mode the shift is the offset itself, unscaled.
    EXPECT_EQ(comp.dx, 10);
    EXPECT_EQ(comp.dy, -2);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 30; ++x) {
            // The composite pixel (x, y) reads the moving image at (x - dx, y - dy) = (x - 10, y +
            // 2); e.g. (10, 3) reads (0, 5), while (10, 4) would need row 6 of a 6-row image and
            // so reads red 0.
            const bool covered = x >= 10 && y + 2 < 6;
            const int red = covered ? left.GetRed(x - 10, y + 2) : 0;
            EXPECT_EQ(At(comp.base, x, y), (Rgb{red, 2, 3})) << x << "," << y;
        }
    }
}

TEST(ComposePipeline, ShiftInTheFittedPreviewIsScaledAndTruncated)
{
    // 40 x 8 into a 10 x 10 box: k = 0.25; 41 * 0.25 = 10.25 and -9 * 0.25 = -2.25.
    PairvexState s = Pair(Solid(40, 8, {255, 255, 255}), Solid(40, 8, {0, 0, 0}));
    s.PreviewWidth = s.PreviewHeight = 10;
    s.OffsetX = 41;
    s.OffsetY = -9;
    const Composition comp = ComposePipeline(s, ModePreview, StereoNone);
    // Width-bound fit: 10 / 40 = 0.25, since 10 / 8 is larger.
    EXPECT_DOUBLE_EQ(comp.k, 0.25);
    EXPECT_EQ(comp.dx, 10);
    // Truncation toward zero: -2.25 becomes -2, not the floor -3.
    EXPECT_EQ(comp.dy, -2);
    ASSERT_EQ(comp.base.GetWidth(), 10);
    // 8 * 0.25 = 2 rows.
    ASSERT_EQ(comp.base.GetHeight(), 2);
    // Shifted right by the whole width: no red anywhere.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(comp.base.GetRed(x, 0), 0);
}

struct ReductionCase {
    int reduction;
    Rgb in;
    Rgb expected;
};

TEST(ComposePipeline, ColourReductionOnBothImages)
{
    // Grey is the integer mean of the channels, (255 + 0 + 0) / 3 = 85 and 61 / 3 = 20. LessColors
    // draws the channels toward each other, (10, 20, 30) becoming (15, 20, 25), and turns white
    // into 254. An unknown code such as 7 behaves like ReductionNone.
    const ReductionCase cases[] = {
        {ReductionGrey, {255, 0, 0}, {85, 85, 85}},        {ReductionLessColors, {255, 0, 0}, {169, 42, 42}},
        {ReductionGrey, {10, 20, 31}, {20, 20, 20}},       {ReductionLessColors, {10, 20, 30}, {15, 20, 25}},
        {ReductionLessColors, {255, 255, 255}, {254, 254, 254}}, {ReductionNone, {255, 0, 0}, {255, 0, 0}},
        {7, {255, 0, 0}, {255, 0, 0}},
    };
    for (const ReductionCase& c : cases) {
        // All channels from the base, then all from the moving image.
        for (int source : {SourceRight, SourceLeft}) {
            PairvexState s = Pair(Solid(2, 2, c.in), Solid(2, 2, c.in));
            s.ColorReduction = static_cast<unsigned char>(c.reduction);
            s.RedSource = s.GreenSource = s.BlueSource = static_cast<signed char>(source);
            const Composition comp = ComposePipeline(s, ModeSave, StereoNone);
            EXPECT_EQ(At(comp.base, 1, 1), c.expected) << "reduction " << c.reduction << " source " << source;
        }
    }
}

struct LiveCase {
    Rgb in;
    bool plus;
    Rgb expected;
};

TEST(ComposePipeline, LiveColours)
{
    // Live colours raise red and green and leave blue alone: red 100 becomes 130 and 195 becomes
    // 253, while 196 already clips at 255; green 220 gives 252 and 221 clips. With the plus flag
    // and full blue, red 196 stays 196, 244 becomes 245 and green 221 becomes 222, yet 245 in both
    // saturates.
    const LiveCase cases[] = {
        {{195, 0, 0}, false, {253, 0, 0}},     {{196, 0, 0}, false, {255, 0, 0}},   {{0, 220, 0}, false, {0, 252, 0}},
        {{0, 221, 0}, false, {0, 255, 0}},     {{100, 0, 0}, false, {130, 0, 0}},   {{0, 20, 0}, false, {0, 22, 0}},
        {{0, 40, 0}, false, {0, 45, 0}},       {{0, 100, 0}, false, {0, 114, 0}},   {{0, 0, 77}, false, {0, 0, 77}},
        {{196, 0, 255}, true, {196, 0, 255}},  {{244, 0, 255}, true, {245, 0, 255}}, {{0, 221, 255}, true, {0, 222, 255}},
        {{245, 245, 255}, true, {255, 255, 255}}, {{195, 220, 255}, true, {253, 252, 255}},
        {{100, 100, 0}, true, {130, 114, 0}},
    };
    for (const LiveCase& c : cases) {
        // The same picture on both sides with every channel from the base, so only the colour step
        // can alter the pixel.
        PairvexState s = Pair(Solid(1, 1, c.in), Solid(1, 1, c.in));
        s.RedSource = s.GreenSource = s.BlueSource = SourceRight;
        s.LiveColors = true;
        s.LiveColorsPlus = c.plus;
        const Composition comp = ComposePipeline(s, ModeSave, StereoNone);
        EXPECT_EQ(At(comp.base, 0, 0), c.expected) << c.in << " plus " << c.plus;
    }
}

TEST(ComposePipeline, LiveColoursPlusWithoutBlueSaturatesTheWholeBand)
{
    // 196 is the first red that plain live colours clip; with green 221 and zero blue, every red
    // up to 244 must saturate under the plus flag, unlike the full-blue rows of the table above.
    for (int r = 196; r <= 244; ++r) {
        PairvexState s = Pair(Solid(1, 1, {0, 0, 0}), Solid(1, 1, {r, 221, 0}));
        s.RedSource = s.GreenSource = s.BlueSource = SourceRight;
        s.LiveColors = s.LiveColorsPlus = true;
        EXPECT_EQ(At(ComposePipeline(s, ModeSave, StereoNone).base, 0, 0), (Rgb{255, 255, 0})) << r;
    }
}

TEST(ComposePipeline, PlusAloneDoesNothing)
{
    PairvexState s = Pair(Solid(1, 1, {100, 100, 100}), Solid(1, 1, {100, 100, 100}));
    s.RedSource = s.GreenSource = s.BlueSource = SourceRight;
    // Without LiveColors the plus flag has no effect; with it, 100 would have become 130.
    s.LiveColorsPlus = true;
    EXPECT_EQ(At(ComposePipeline(s, ModeSave, StereoNone).base, 0, 0), (Rgb{100, 100, 100}));
}

TEST(ComposePipeline, StereoKindsSkipTheMixAndTheLiveColours)
{
    const wxImage right = Ramp(4, 3, 9);
    for (StereoKind kind : {StereoJpeg, StereoPng}) {
        PairvexState s = Pair(Solid(4, 3, {200, 200, 200}), right);
        s.LiveColors = s.LiveColorsPlus = true;
        const Composition comp = ComposePipeline(s, ModeSave, kind);
        // Stereo output keeps the two roles apart: the base is the right image and the moving one
        // the left, each byte for byte.
        EXPECT_EQ(Bytes(comp.base), Bytes(right));
        EXPECT_EQ(Bytes(comp.moving), Bytes(s.LeftImage));
        // The reduction still applies to both halves.
        s.ColorReduction = ReductionGrey;
        const Composition grey = ComposePipeline(s, ModeSave, kind);
        EXPECT_EQ(At(grey.moving, 0, 0), (Rgb{200, 200, 200}));
        const Rgb c = At(right, 2, 1);
        // Integer mean, matching the grey rule in the reduction table.
        const int v = (c.r + c.g + c.b) / 3;
        EXPECT_EQ(At(grey.base, 2, 1), (Rgb{v, v, v}));
    }
    // The preview always mixes.
    PairvexState s = Pair(Solid(4, 3, {200, 200, 200}), right);
    s.PreviewWidth = s.PreviewHeight = 50;
    // A mixed preview takes red from the left picture, 200, where the unmixed right ramp would
    // hold 3 at the origin.
    EXPECT_EQ(ComposePipeline(s, ModePreview, StereoPng).base.GetRed(0, 0), 200);
}

TEST(ComposePipeline, HalfTurnsFollowTheRoles)
{
    // 2 x 1 pictures: a half turn swaps the two pixels.
    wxImage left(2, 1, false), right(2, 1, false);
    left.SetRGB(0, 0, 10, 11, 12);
    left.SetRGB(1, 0, 20, 21, 22);
    right.SetRGB(0, 0, 30, 31, 32);
    right.SetRGB(1, 0, 40, 41, 42);
    struct Case {
        bool swap, turnBase, turnMoving;
        Rgb first; // the composite's left pixel with all channels from the base, red from the moving image
    };
    // RotateRight180 turns whichever picture is the base and RotateLeft180 whichever is moving,
    // also after a swap: with swap and the base turn, green 21 comes from the left picture's
    // turned pixel and red 30 from the unturned right one.
    const Case cases[] = {
        {false, false, false, {10, 31, 32}}, {false, true, false, {10, 41, 42}}, {false, false, true, {20, 31, 32}},
        {false, true, true, {20, 41, 42}},   {true, true, false, {30, 21, 22}},  {true, false, true, {40, 11, 12}},
    };
    for (const Case& c : cases) {
        PairvexState s = Pair(left, right);
        s.SwapLeftRight = c.swap;
        s.RotateRight180 = c.turnBase;
        s.RotateLeft180 = c.turnMoving;
        EXPECT_EQ(At(ComposePipeline(s, ModeSave, StereoNone).base, 0, 0), c.first)
            << c.swap << c.turnBase << c.turnMoving;
    }
}

TEST(ComposePipeline, RotationShiftUsesTheOtherSidesGrowth)
{
    // A landscape moving image: the width and the height grow by different
    // amounts, so exchanging them would show.
    const wxImage left = Ramp(60, 20, 40);
    for (double angle : {0.3, -0.2}) {
        for (int offset : {0, 5}) {
            PairvexState s = Pair(left, Solid(60, 20, {0, 0, 0}));
            s.RotationAngle = angle;
            s.OffsetX = offset;
            s.OffsetY = -offset;
            // The expected moving image is the toolkit's own rotation about the origin, with
            // interpolation, and no offset passed back.
            const wxImage turned = left.Rotate(angle, wxPoint(0, 0), true, nullptr);
            // Half of the growth of each side; the pipeline centres the enlarged image by these
            // amounts.
            const int gw = (turned.GetWidth() - 60) / 2, gh = (turned.GetHeight() - 20) / 2;
            // If the two growths were equal, mixing them up in dx and dy would pass unnoticed.
            ASSERT_NE(gw, gh);
            const Composition comp = ComposePipeline(s, ModeSave, StereoNone);
            // The horizontal shift subtracts the height's growth and the vertical one the width's,
            // the exchange this test pins down.
            EXPECT_EQ(comp.dx, offset - gh) << angle;
            EXPECT_EQ(comp.dy, -offset - gw) << angle;
            ASSERT_EQ(comp.moving.GetWidth(), turned.GetWidth());
            ASSERT_EQ(comp.moving.GetHeight(), turned.GetHeight());
            EXPECT_EQ(Bytes(comp.moving), Bytes(turned));
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 60; ++x) {
                    // Undo the shift to find the moving pixel under composite pixel (x, y);
                    // outside the turned image red reads 0.
                    const int mx = x - comp.dx, my = y - comp.dy;
                    const bool inside = mx >= 0 && my >= 0 && mx < turned.GetWidth() && my < turned.GetHeight();
                    EXPECT_EQ(comp.base.GetRed(x, y), inside ? turned.GetRed(mx, my) : 0) << x << "," << y;
                }
            }
        }
    }
}

TEST(ComposePipeline, FittedPreviewScalesBothImages)
{
    // 40 x 20 base in a 10 x 10 box: width-bound, 10 x 5, k = 0.25.
    PairvexState s = Pair(Ramp(40, 20, 1), Ramp(40, 20, 2));
    s.PreviewWidth = s.PreviewHeight = 10;
    Composition comp = ComposePipeline(s, ModePreview, StereoNone);
    // Width-bound: 10 / 40 = 0.25 against 10 / 20 = 0.5.
    EXPECT_DOUBLE_EQ(comp.k, 0.25);
    EXPECT_EQ(comp.base.GetWidth(), 10);
    EXPECT_EQ(comp.base.GetHeight(), 5);
    EXPECT_EQ(comp.moving.GetWidth(), 10);
    EXPECT_EQ(comp.moving.GetHeight(), 5);
    // Green and blue come from the base scaled by the toolkit's rules.
    const wxImage scaled = s.RightImage.Scale(10, 5, wxIMAGE_QUALITY_NORMAL);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(comp.base.GetGreen(x, y), scaled.GetGreen(x, y));

    // The size factor on top: 40 * 0.25 * 0.5 = 5, 20 * 0.25 * 0.5 = 2.5.
    s.SizeFactor = 0.5;
    comp = ComposePipeline(s, ModePreview, StereoNone);
    EXPECT_EQ(comp.moving.GetWidth(), 5);
    // 2.5 is truncated to 2.
    EXPECT_EQ(comp.moving.GetHeight(), 2);

    // The 1:1 view and the save mode work at full size.
    s.SizeFactor = 1.0;
    s.ActualSizeView = true;
    comp = ComposePipeline(s, ModePreview, StereoNone);
    // The 1:1 view ignores the box and works at k = 1.
    EXPECT_DOUBLE_EQ(comp.k, 1.0);
    EXPECT_EQ(comp.base.GetWidth(), 40);
    s.ActualSizeView = false;
    comp = ComposePipeline(s, ModeSave, StereoNone);
    EXPECT_DOUBLE_EQ(comp.k, 1.0);
    EXPECT_EQ(comp.base.GetHeight(), 20);
}

TEST(ComposePipeline, MovingSizeIsFormedInExtendedPrecision)
{
    // 20 * 1.15 and 40 * 1.15 fall just below 23 and 46 in extended
    // precision (in double precision they round up to the whole numbers);
    // 30 * 1.15 lies above 34.
    PairvexState s = Pair(Solid(20, 40, {1, 1, 1}), Solid(20, 20, {2, 2, 2}));
    s.SizeFactor = 1.15;
    Composition comp = ComposePipeline(s, ModeSave, StereoNone);
    // 22.999... truncated to 22; 45.999... gives 45 below.
    EXPECT_EQ(comp.moving.GetWidth(), 22);
    EXPECT_EQ(comp.moving.GetHeight(), 45);
    s.LeftImage = Solid(30, 3, {1, 1, 1});
    comp = ComposePipeline(s, ModeSave, StereoNone);
    // 34.5 truncated to 34, and 3 * 1.15 = 3.45 to 3.
    EXPECT_EQ(comp.moving.GetWidth(), 34);
    EXPECT_EQ(comp.moving.GetHeight(), 3);
}

TEST(ComposePipeline, SwapWithDifferentSizesFitsTheLeftImage)
{
    PairvexState s = Pair(Ramp(40, 20, 1), Ramp(20, 40, 2));
    s.PreviewWidth = s.PreviewHeight = 10;
    s.SwapLeftRight = true;
    Composition comp = ComposePipeline(s, ModePreview, StereoNone);
    // After the swap the left 40 x 20 image is the base and sets the fit, 10 / 40 = 0.25.
    EXPECT_DOUBLE_EQ(comp.k, 0.25);
    EXPECT_EQ(comp.base.GetWidth(), 10); // the left image's proportions
    EXPECT_EQ(comp.base.GetHeight(), 5);
    EXPECT_EQ(comp.moving.GetWidth(), 5); // the right image at the same scale
    EXPECT_EQ(comp.moving.GetHeight(), 10);
    comp = ComposePipeline(s, ModeSave, StereoNone);
    EXPECT_EQ(comp.base.GetWidth(), 40);
    EXPECT_EQ(comp.base.GetHeight(), 20);

    s.SwapLeftRight = false;
    // Unswapped, the 20 x 40 right image is the base and is height-bound, 10 / 40 = 0.25, giving 5
    // x 10.
    comp = ComposePipeline(s, ModePreview, StereoNone);
    EXPECT_EQ(comp.base.GetWidth(), 5);
    EXPECT_EQ(comp.base.GetHeight(), 10);
}

TEST(ComposePipeline, EmptyMovingImageReadsAsZero)
{
    struct Case {
        double sizeFactor;
        bool invalidLeft;
    };
    // Each case leaves no moving image: 4 * 0.2 = 0.8 truncates to zero pixels, zero, negative and
    // NaN factors give no size, and an invalid left picture has nothing to scale.
    const Case cases[] = {{0.0, false}, {-1.0, false}, {0.2, false}, {std::nan(""), false}, {1.0, true}};
    for (const Case& c : cases) {
        PairvexState s = Pair(c.invalidLeft ? wxImage() : Solid(4, 4, {9, 9, 9}), Solid(4, 4, {50, 60, 70}));
        s.SizeFactor = c.sizeFactor;
        // Rotation, a half turn and live colours are switched on so that each later step must cope
        // with the missing moving image.
        s.RotationAngle = 0.2;
        s.RotateLeft180 = true;
        s.LiveColors = true;
        s.RedSource = SourceLeft;
        s.GreenSource = SourceRight;
        s.BlueSource = SourceLeft;
        const Composition comp = ComposePipeline(s, ModeSave, StereoNone);
        ASSERT_TRUE(comp.base.IsOk());
        EXPECT_FALSE(comp.moving.IsOk());
        // Red and blue come from the missing moving image and read 0; green 60 from the base is
        // lifted to 68 by live colours.
        EXPECT_EQ(At(comp.base, 3, 3), (Rgb{0, 68, 0})) << c.sizeFactor; // green 60 boosted
    }
}

TEST(ComposePipeline, AngleThatIsNoNumberPlacesNothing)
{
    PairvexState s = Pair(Solid(4, 4, {9, 9, 9}), Solid(4, 4, {50, 60, 70}));
    // A NaN or infinite angle drops the moving image but keeps the base; the live colours stay
    // off, so green and blue keep 60 and 70.
    for (double angle : {std::nan(""), HUGE_VAL}) {
        s.RotationAngle = angle;
        const Composition comp = ComposePipeline(s, ModeSave, StereoNone);
        ASSERT_TRUE(comp.base.IsOk());
        EXPECT_FALSE(comp.moving.IsOk());
        EXPECT_EQ(At(comp.base, 0, 0), (Rgb{0, 60, 70}));
    }
}

TEST(ComposePipeline, EmptyBaseGivesNoComposite)
{
    PairvexState s = Pair(Solid(4, 4, {9, 9, 9}), wxImage());
    // Without a base nothing is composed, and ComposeAndSave fails before any file exists.
    EXPECT_FALSE(ComposePipeline(s, ModeSave, StereoNone).base.IsOk());
    EXPECT_FALSE(ComposeAndSave(s, wxT("/tmp/pairvex-never-written.png")).Ok());
    EXPECT_FALSE(wxFileExists(wxT("/tmp/pairvex-never-written.png")));

    // A preview box too small for the picture.
    s = Pair(Solid(40, 4, {9, 9, 9}), Solid(40, 4, {1, 1, 1}));
    s.PreviewWidth = 20;
    // A zero box height leaves no room for any picture.
    s.PreviewHeight = 0;
    EXPECT_FALSE(ComposePipeline(s, ModePreview, StereoNone).base.IsOk());
    s = Pair(Solid(400, 4, {9, 9, 9}), Solid(400, 4, {1, 1, 1}));
    // k = 39 / 400 = 0.0975 and 4 * 0.0975 = 0.39 truncates to a height of 0.
    s.PreviewWidth = 39;
    s.PreviewHeight = 1000;
    EXPECT_FALSE(ComposePipeline(s, ModePreview, StereoNone).base.IsOk()); // fits as 39 x 0
}

TEST(ComposePipeline, ImpossibleMovingSizeGivesNoComposite)
{
    PairvexState s = Pair(Solid(4, 4, {9, 9, 9}), Solid(4, 4, {1, 1, 1}));
    // Unlike an empty moving image, a moving size too large to create fails the whole composite;
    // even 100000 means a 400000 x 400000 picture.
    for (double factor : {1e12, HUGE_VAL, 100000.0}) {
        s.SizeFactor = factor;
        EXPECT_FALSE(ComposePipeline(s, ModeSave, StereoNone).base.IsOk()) << factor;
    }
}

TEST(ComposePipeline, ExtremeOffsetsReadNothing)
{
    PairvexState s = Pair(Solid(4, 4, {9, 9, 9}), Solid(4, 4, {1, 1, 1}));
    // The extreme int offsets, with a rotation so that growth is subtracted as well; the moving
    // image then covers nothing and red reads 0 while green and blue keep 1 from the base.
    for (int offset : {2147483647, -2147483647 - 1}) {
        s.OffsetX = s.OffsetY = offset;
        s.RotationAngle = 0.1;
        const Composition comp = ComposePipeline(s, ModeSave, StereoNone);
        EXPECT_EQ(At(comp.base, 2, 2), (Rgb{0, 1, 1}));
    }
}

TEST(ComposePipeline, SourcesAreNeverChanged)
{
    // Same sizes, so the working images start out sharing the sources' data.
    const wxImage left = Ramp(12, 8, 3), right = Ramp(12, 8, 200);
    const std::vector<unsigned char> leftBytes = Bytes(left), rightBytes = Bytes(right);
    PairvexState s = Pair(left, right);
    s.PreviewWidth = s.PreviewHeight = 100;
    // Every reduction, colour, mode and stereo combination, including BuildSaveImage, runs before
    // the sources are compared once at the end.
    for (unsigned char reduction : {ReductionNone, ReductionGrey, ReductionLessColors}) {
        for (bool live : {false, true}) {
            s.ColorReduction = reduction;
            s.LiveColors = s.LiveColorsPlus = live;
            for (int mode : {ModePreview, ModeSave}) {
                for (StereoKind kind : {StereoNone, StereoPng}) {
                    Composition comp = ComposePipeline(s, mode, kind);
                    wxImage picture;
                    BuildSaveImage(s, comp, kind, picture);
                }
            }
        }
    }
    EXPECT_EQ(Bytes(s.LeftImage), leftBytes);
    EXPECT_EQ(Bytes(s.RightImage), rightBytes);
}

TEST(ComposePipeline, CompositeIsPlainRgbEvenFromAlphaOrMaskSources)
{
    wxImage right = Ramp(6, 4, 5);
    right.SetAlpha();
    // 24 bytes are the whole 6 x 4 alpha plane, made fully transparent.
    std::memset(right.GetAlpha(), 0, 24);
    wxImage left = Ramp(6, 4, 9);
    left.SetMaskColour(3, 5, 9);
    PairvexState s = Pair(left, right);
    // A 3 x 3 box forces the preview to scale the masked and transparent inputs.
    s.PreviewWidth = s.PreviewHeight = 3;
    for (int mode : {ModePreview, ModeSave}) {
        const Composition comp = ComposePipeline(s, mode, StereoNone);
        ASSERT_TRUE(comp.base.IsOk());
        EXPECT_FALSE(comp.base.HasAlpha());
        EXPECT_FALSE(comp.base.HasMask());
    }
    // The alpha is dropped only from the composite; the source image keeps it.
    EXPECT_TRUE(s.RightImage.HasAlpha());
}

TEST(ComposePipeline, FullSizeOnEveryCoreGivesTheBytesOfOneThread)
{
    // Large enough that the mix, the reduction, the turns and the rotation
    // are split over the threads.
    wxImage left(2400, 1800, false), right(2400, 1800, false);
    // Two different moduli give the pictures distinct, irregular bytes, so an offset between
    // thread slices would change the output.
    for (size_t i = 0; i < size_t(2400) * 1800 * 3; ++i) {
        left.GetData()[i] = static_cast<unsigned char>(i * 7 % 251);
        right.GetData()[i] = static_cast<unsigned char>(i * 13 % 241);
    }
    struct Options {
        double angle;
        unsigned char reduction;
        bool turnBase, turnMoving, live;
        StereoKind kind;
    };
    const Options cases[] = {
        {0, ReductionNone, false, false, false, StereoNone},
        {0.01, ReductionGrey, false, false, true, StereoNone},
        {-0.02, ReductionLessColors, true, true, true, StereoNone},
        {0.01, ReductionLessColors, false, true, false, StereoPng},
    };
    for (const Options& o : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << o.angle << " reduction " << int(o.reduction) << " kind " << o.kind);
        PairvexState s = Pair(left, right);
        s.RotationAngle = o.angle;
        s.ColorReduction = o.reduction;
        s.RotateRight180 = o.turnBase;
        s.RotateLeft180 = o.turnMoving;
        s.LiveColors = s.LiveColorsPlus = o.live;
        s.OffsetX = 37;
        s.OffsetY = -21;
        // PixelThreadLimit is a shared setting: the first run is held to one thread, and it is set
        // back to 0 before the second run, which the test's name describes as running on every
        // core, so it is also left at 0 for later tests.
        PixelThreadLimit() = 1;
        const Composition one = ComposePipeline(s, ModeSave, o.kind);
        PixelThreadLimit() = 0;
        const Composition all = ComposePipeline(s, ModeSave, o.kind);
        ASSERT_TRUE(one.base.IsOk() && all.base.IsOk() && one.moving.IsOk() && all.moving.IsOk());
        EXPECT_TRUE(Bytes(one.base) == Bytes(all.base));
        EXPECT_TRUE(Bytes(one.moving) == Bytes(all.moving));
        EXPECT_EQ(one.dx, all.dx);
        EXPECT_EQ(one.dy, all.dy);
    }
}

TEST(StereoKindOf, LastThreeCharactersCaseSensitive)
{
    // Only the last three characters count, so "ajps" with no dot is also a JPEG stereo name.
    EXPECT_EQ(StereoKindOf(wxT("a.jps")), StereoJpeg);
    EXPECT_EQ(StereoKindOf(wxT("a.pns")), StereoPng);
    EXPECT_EQ(StereoKindOf(wxT("ajps")), StereoJpeg);
    // Upper case is not recognised, and a name shorter than three characters is never stereo.
    EXPECT_EQ(StereoKindOf(wxT("a.JPS")), StereoNone);
    EXPECT_EQ(StereoKindOf(wxT("a.jpg")), StereoNone);
    EXPECT_EQ(StereoKindOf(wxT("ps")), StereoNone);
}

} // namespace
