// The program's open of a file beside the toolkit's own LoadFile of it: the
// same picture, alpha, mask, palette, type and options.
#ifndef PAIRVEX_TOOLKITLOAD_H
#define PAIRVEX_TOOLKITLOAD_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/palette.h>

#include "mainwindow/ImageLoad.h"

// The pixel limit for the length of a test.
class PixelLimit {
public:
    // Sets the limit on construction; the destructor always puts back kDefaultImagePixelLimit
    // rather than the limit that was in force before, so nested limits end at the default once the
    // inner one goes.
    explicit PixelLimit(long long pixels) { SetImagePixelLimit(pixels); }
    ~PixelLimit() { SetImagePixelLimit(kDefaultImagePixelLimit); }
    // Copying is deleted so each limit set is undone exactly once.
    PixelLimit(const PixelLimit&) = delete;
    PixelLimit& operator=(const PixelLimit&) = delete;
};

// The same picture, alpha, mask, palette, type and options.
inline void ExpectSameImage(const wxImage& got, const wxImage& expected)
{
    // These assertions stop the check at the first mismatch in validity or size, because the
    // memcmp calls below read width x height pixels from both buffers.
    ASSERT_TRUE(got.IsOk());
    ASSERT_TRUE(expected.IsOk());
    ASSERT_EQ(got.GetWidth(), expected.GetWidth());
    ASSERT_EQ(got.GetHeight(), expected.GetHeight());
    const size_t n = static_cast<size_t>(got.GetWidth()) * got.GetHeight();
    // RGB data is three bytes a pixel and alpha one, so a 4 x 3 image compares 36 bytes here and
    // 12 below.
    EXPECT_EQ(0, std::memcmp(got.GetData(), expected.GetData(), n * 3));
    ASSERT_EQ(got.HasAlpha(), expected.HasAlpha());
    if (got.HasAlpha()) {
        EXPECT_EQ(0, std::memcmp(got.GetAlpha(), expected.GetAlpha(), n));
    }
    ASSERT_EQ(got.HasMask(), expected.HasMask());
    if (got.HasMask()) {
        EXPECT_EQ(got.GetMaskRed(), expected.GetMaskRed());
        EXPECT_EQ(got.GetMaskGreen(), expected.GetMaskGreen());
        EXPECT_EQ(got.GetMaskBlue(), expected.GetMaskBlue());
    }
    ASSERT_EQ(got.HasPalette(), expected.HasPalette());
    if (got.HasPalette()) {
        const wxPalette& a = got.GetPalette();
        const wxPalette& b = expected.GetPalette();
        // Equal counts are asserted first so the loop never asks either palette for an entry past
        // its end.
        ASSERT_EQ(a.GetColoursCount(), b.GetColoursCount());
        for (int i = 0; i < a.GetColoursCount(); ++i) {
            unsigned char r1, g1, b1, r2, g2, b2;
            a.GetRGB(i, &r1, &g1, &b1);
            b.GetRGB(i, &r2, &g2, &b2);
            EXPECT_TRUE(r1 == r2 && g1 == g2 && b1 == b2) << "palette entry " << i;
        }
    }
    EXPECT_EQ(got.GetType(), expected.GetType());
    for (const char* option :
         {"Resolution", "ResolutionX", "ResolutionY", "ResolutionUnit", "HotSpotX", "HotSpotY", "GifComment",
          "PngFormat", "PngBitDepth", "BitsPerSample", "SamplesPerPixel", "Compression", "Photometric",
          "ImageDescriptor", "OriginalWidth", "OriginalHeight"}) {
        // Presence must match; values are compared only when the expected image has the option,
        // which the check above extends to got.
        EXPECT_EQ(got.HasOption(option), expected.HasOption(option)) << option;
        if (expected.HasOption(option)) {
            EXPECT_EQ(got.GetOption(option), expected.GetOption(option)) << option;
        }
    }
}

// Our load against the toolkit's own LoadFile of the same valid file.
inline void ExpectSameAsToolkit(const wxString& name, wxBitmapType type = wxBITMAP_TYPE_ANY)
{
    SCOPED_TRACE(std::string(name.utf8_str().data()));
    wxImage expected;
    {
        // wxLogNull mutes the toolkit's log output only within this block, so messages from our
        // loader still show.
        wxLogNull quiet;
        ASSERT_TRUE(expected.LoadFile(name, type, -1));
    }
    wxImage got;
    ASSERT_TRUE(LoadImageFile(name, type, got));
    ExpectSameImage(got, expected);
}

#endif
