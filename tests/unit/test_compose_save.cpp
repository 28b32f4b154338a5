// The save tail: crop, resize, JPEG quality, side-by-side stereo files,
// refused crops and sizes, formats without a writer, and writing through a
// temporary file so that a failed save leaves the folder as it was.
#include <gtest/gtest.h>

#include "PairFixture.h"
#include "TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "mainwindow/Compose.h"
#include "mainwindow/ImageWrite.h"

namespace {

using Folder = TestFolder;

// Many colours, a different one in nearly every pixel.
wxImage Pattern(int w, int h, int seed)
{
    // The casts wrap each channel modulo 256, so the colours repeat only over large spans.
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = static_cast<unsigned char>(x * 3 + seed);
            p[1] = static_cast<unsigned char>(y * 5 + seed * 7);
            p[2] = static_cast<unsigned char>((x ^ y) + seed * 13);
        }
    return image;
}

wxImage Load(const wxString& name)
{
    // A failed load leaves the image invalid, which the tests check through IsOk.
    wxImage image;
    image.LoadFile(name, wxBITMAP_TYPE_ANY);
    return image;
}

std::vector<unsigned char> Bytes(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    return std::vector<unsigned char>(p, p + size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// The moving half as the side-by-side layout defines it, pixel by pixel.
wxImage MovingHalf(const Composition& c, int x0, int y0, int w, int h)
{
    // The true clears the half to black, so pixels the moving image does not cover stay zero as in
    // the saved file.
    wxImage half(w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Offset by the crop origin first, then undo the shift to reach the moving image.
            const int mx = x0 + x - c.dx, my = y0 + y - c.dy;
            if (c.moving.IsOk() && mx >= 0 && my >= 0 && mx < c.moving.GetWidth() && my < c.moving.GetHeight())
                half.SetRGB(x, y, c.moving.GetRed(mx, my), c.moving.GetGreen(mx, my), c.moving.GetBlue(mx, my));
        }
    return half;
}

TEST(SaveTail, CropAndResizeJpegAtTheChosenQuality)
{
    Folder folder;
    PairvexState s = Pair(Pattern(64, 48, 1), Pattern(64, 48, 2));
    s.CropLeft = 8;
    s.CropTop = 4;
    s.CropRight = 56;
    // Right and bottom act as exclusive edges: the crop is 48 x 40 from (8, 4), the rectangle used
    // below.
    s.CropBottom = 44;
    s.ResizeWidth = 24;
    s.ResizeHeight = 20;
    s.JpgQuality = 40;
    ASSERT_TRUE(ComposeAndSave(s, folder.File("x.jpg")).Ok());
    const wxImage back = Load(folder.File("x.jpg"));
    EXPECT_EQ(back.GetWidth(), 24);
    EXPECT_EQ(back.GetHeight(), 20);

    // The same picture written by the toolkit at that quality.
    const Composition c = ComposePipeline(s, ModeSave, StereoNone);
    // Crop, then scale at normal quality, then apply the JPEG quality: the saved file must match
    // this sequence byte for byte.
    wxImage expected = c.base.GetSubImage(wxRect(8, 4, 48, 40)).Scale(24, 20, wxIMAGE_QUALITY_NORMAL);
    expected.SetOption(wxIMAGE_OPTION_QUALITY, 40);
    ASSERT_TRUE(expected.SaveFile(folder.File("expected.jpg"), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(ReadFileBytes(folder.File("x.jpg")), ReadFileBytes(folder.File("expected.jpg")));
    s.JpgQuality = 95;
    ASSERT_TRUE(ComposeAndSave(s, folder.File("y.jpg")).Ok());
    // A different quality must change the file, showing the setting reaches the writer.
    EXPECT_NE(ReadFileBytes(folder.File("y.jpg")), ReadFileBytes(folder.File("expected.jpg")));
}

TEST(SaveTail, PlainFormatsByExtension)
{
    Folder folder;
    PairvexState s = Pair(Pattern(20, 10, 3), Pattern(20, 10, 4));
    const Composition c = ComposePipeline(s, ModeSave, StereoNone);
    // Upper-case "PNG" is still accepted for plain files; the JPEG file is lossy, so only its
    // width is checked.
    for (const char* name : {"a.png", "a.bmp", "a.PNG", "a.tif", "b.jpeg"}) {
        ASSERT_TRUE(ComposeAndSave(s, folder.File(name)).Ok()) << name;
        const wxImage back = Load(folder.File(name));
        ASSERT_TRUE(back.IsOk()) << name;
        EXPECT_EQ(back.GetWidth(), 20);
        if (std::string(name) != "b.jpeg") {
            EXPECT_EQ(Bytes(back), Bytes(c.base)) << name;
        }
    }
    // The quality option changes nothing in a PNG file.
    s.JpgQuality = 10;
    ASSERT_TRUE(ComposeAndSave(s, folder.File("q.png")).Ok());
    EXPECT_EQ(ReadFileBytes(folder.File("q.png")), ReadFileBytes(folder.File("a.png")));
}

TEST(SaveTail, NamesWithoutAWriterFail)
{
    Folder folder;
    PairvexState s = Pair(Pattern(20, 10, 3), Pattern(20, 10, 4));
    // No writer exists for these names, including the upper-case stereo extension, which is not
    // recognised.
    for (const char* name : {"x.JPS", "x.gif", "x.xyz", "noextension", "x."}) {
        EXPECT_FALSE(ComposeAndSave(s, folder.File(name)).Ok()) << name;
    }
    // A refused save leaves neither the file nor a temporary one behind.
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_FALSE(ComposeAndSave(s, wxEmptyString).Ok());
    EXPECT_FALSE(ComposeAndSave(s, folder.File("missing/x.png")).Ok());
    EXPECT_TRUE(folder.Names().empty());
}

TEST(SaveTail, StereoFileHoldsBaseLeftAndMovingRight)
{
    Folder folder;
    PairvexState s = Pair(Pattern(1000, 500, 5), Pattern(1000, 500, 6));
    ASSERT_TRUE(ComposeAndSave(s, folder.File("x.pns")).Ok());
    ASSERT_TRUE(ComposeAndSave(s, folder.File("x.jps")).Ok());
    const wxImage png = Load(folder.File("x.pns"));
    ASSERT_EQ(png.GetWidth(), 2000);
    ASSERT_EQ(png.GetHeight(), 500);
    // The base, the right picture here, fills the left half and the moving left picture the right
    // half; PNG keeps both exact.
    EXPECT_EQ(Bytes(png.GetSubImage(wxRect(0, 0, 1000, 500))), Bytes(s.RightImage));
    EXPECT_EQ(Bytes(png.GetSubImage(wxRect(1000, 0, 1000, 500))), Bytes(s.LeftImage));

    // JPEG only approximately: the mean difference stays small.
    const wxImage jpg = Load(folder.File("x.jps"));
    ASSERT_EQ(jpg.GetWidth(), 2000);
    ASSERT_EQ(jpg.GetHeight(), 500);
    const std::vector<unsigned char> a = Bytes(png), b = Bytes(jpg);
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    // A mean absolute difference below 12 per byte accepts JPEG loss while catching a swapped or
    // shifted half.
    EXPECT_LT(sum / a.size(), 12.0);
}

TEST(SaveTail, ShiftedStereoHasBlackColumnsOnTheRight)
{
    Folder folder;
    PairvexState s = Pair(Pattern(40, 20, 7), Pattern(40, 20, 8));
    s.OffsetX = 10;
    ASSERT_TRUE(ComposeAndSave(s, folder.File("x.pns")).Ok());
    const wxImage png = Load(folder.File("x.pns"));
    ASSERT_EQ(png.GetWidth(), 80);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int r = png.GetRed(40 + x, y), g = png.GetGreen(40 + x, y), b = png.GetBlue(40 + x, y);
            if (x < 10) {
                // With dx = 10 the moving image covers no pixel left of column 10 of its half, so
                // those stay black.
                EXPECT_EQ(r + g + b, 0) << x << "," << y;
            } else {
                EXPECT_EQ(r, s.LeftImage.GetRed(x - 10, y));
                EXPECT_EQ(b, s.LeftImage.GetBlue(x - 10, y));
            }
        }
    }
    // The base half keeps its own pixels: no mix in a stereo file.
    EXPECT_EQ(Bytes(png.GetSubImage(wxRect(0, 0, 40, 20))), Bytes(s.RightImage));
}

TEST(SaveTail, StereoCropAndResizeAgreeWithTheToolkit)
{
    PairvexState s = Pair(Pattern(64, 36, 9), Pattern(64, 36, 10));
    s.OffsetX = -3;
    s.OffsetY = 2;
    s.RotationAngle = 0.05;
    s.CropLeft = 4;
    s.CropTop = 2;
    s.CropRight = 60;
    // Crop 56 x 32 from (4, 2); the rotation and shift make the moving half depend on the growth
    // handling.
    s.CropBottom = 34;
    struct Size {
        int w, h;
    };
    // Growth, an exact shrink (56 x 32 -> 28 x 16), and no resize.
    for (Size size : {Size{1920, 1080}, Size{28, 16}, Size{0, 0}}) {
        s.ResizeWidth = size.w;
        s.ResizeHeight = size.h;
        const Composition c = ComposePipeline(s, ModeSave, StereoPng);
        wxImage out;
        ASSERT_TRUE(BuildSaveImage(s, c, StereoPng, out));
        // Zero sizes mean no resize, so each half keeps the crop's 56 x 32.
        const int w = size.w ? size.w : 56, h = size.h ? size.h : 32;
        ASSERT_EQ(out.GetWidth(), 2 * w);
        ASSERT_EQ(out.GetHeight(), h);
        EXPECT_FALSE(out.HasAlpha());
        EXPECT_FALSE(out.HasMask());
        const wxImage left = c.base.GetSubImage(wxRect(4, 2, 56, 32)).Scale(w, h, wxIMAGE_QUALITY_NORMAL);
        // Each half is cropped and scaled on its own, the moving one rebuilt pixel by pixel from
        // the composition.
        const wxImage right = MovingHalf(c, 4, 2, 56, 32).Scale(w, h, wxIMAGE_QUALITY_NORMAL);
        EXPECT_EQ(Bytes(out.GetSubImage(wxRect(0, 0, w, h))), Bytes(left)) << w;
        EXPECT_EQ(Bytes(out.GetSubImage(wxRect(w, 0, w, h))), Bytes(right)) << w;
    }
}

TEST(SaveTail, FullHdStereoIsTwiceAsWide)
{
    Folder folder;
    PairvexState s = Pair(Pattern(320, 180, 11), Pattern(320, 180, 12));
    s.ResizeWidth = 1920;
    s.ResizeHeight = 1080;
    ASSERT_TRUE(ComposeAndSave(s, folder.File("hd.jps")).Ok());
    const wxImage back = Load(folder.File("hd.jps"));
    // The resize applies per half, 1920 each.
    EXPECT_EQ(back.GetWidth(), 3840);
    EXPECT_EQ(back.GetHeight(), 1080);
}

TEST(SaveTail, PngStereoIsFullyOpaque)
{
    // The base half lacks (1, 0, 0), the colour the toolkit would pick as a
    // mask for a widened canvas; the moving half is full of it.
    Folder folder;
    wxImage right(8, 4, false), left(8, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            right.SetRGB(x, y, 100 + x, 50 + y, 7);
            // Odd-parity pixels get (1, 0, 0), so the moving half is full of that colour while the
            // base half has none.
            left.SetRGB(x, y, (x + y) % 2 ? 1 : x * 20, 0, 0);
        }
    PairvexState s = Pair(left, right);
    ASSERT_TRUE(ComposeAndSave(s, folder.File("x.pns")).Ok());
    const wxImage back = Load(folder.File("x.pns"));
    ASSERT_TRUE(back.IsOk());
    EXPECT_FALSE(back.HasAlpha());
    EXPECT_FALSE(back.HasMask());
    // Pixel (1, 0) of the moving half has odd parity and must still be (1, 0, 0), not treated as
    // transparent.
    EXPECT_EQ(back.GetRed(8 + 1, 0), 1);
    EXPECT_EQ(Bytes(back.GetSubImage(wxRect(8, 0, 8, 4))), Bytes(left));
}

struct CropCase {
    int left, top, right, bottom;
};

TEST(SaveTail, InvalidCropsWriteNothing)
{
    Folder folder;
    PairvexState s = Pair(Pattern(30, 20, 1), Pattern(30, 20, 2));
    // Zero or reversed extents, negative corners, edges past 30 x 20 and the extreme int corners
    // are all refused, for plain and stereo names alike.
    const CropCase cases[] = {
        {5, 5, 5, 10},  {5, 5, 10, 5},   {10, 5, 5, 10}, {5, 10, 10, 5}, {-1, 0, 10, 10},
        {0, -1, 10, 10}, {0, 0, 31, 20}, {0, 0, 30, 21}, {0, 0, -5, 10}, {2147483647, 0, -2147483647 - 1, 10},
    };
    for (const CropCase& c : cases) {
        s.CropLeft = c.left;
        s.CropTop = c.top;
        s.CropRight = c.right;
        s.CropBottom = c.bottom;
        for (const char* name : {"c.png", "c.pns"})
            EXPECT_FALSE(ComposeAndSave(s, folder.File(name)).Ok()) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    }
    EXPECT_TRUE(folder.Names().empty());

    // Only the first corner picked: no crop at all.
    s.CropLeft = 5;
    s.CropTop = 5;
    // Right and bottom both 0 mean no second corner, so the picture is saved uncropped, whereas a
    // lone negative right edge is refused above.
    s.CropRight = 0;
    s.CropBottom = 0;
    ASSERT_TRUE(ComposeAndSave(s, folder.File("c.png")).Ok());
    EXPECT_EQ(Load(folder.File("c.png")).GetWidth(), 30);
    // A crop of the whole picture from the origin is valid.
    s.CropLeft = s.CropTop = 0;
    s.CropRight = 30;
    s.CropBottom = 20;
    ASSERT_TRUE(ComposeAndSave(s, folder.File("d.png")).Ok());
    EXPECT_EQ(Load(folder.File("d.png")).GetHeight(), 20);
}

TEST(SaveTail, InvalidResizeSizesWriteNothing)
{
    Folder folder;
    PairvexState s = Pair(Pattern(30, 20, 1), Pattern(30, 20, 2));
    // A zero side, negative sides and sizes too large to create are all refused before anything is
    // written.
    const int sizes[][2] = {{100, 0},          {-5, 10},          {10, -5},       {2147483647, 2147483647},
                            {100000, 100000},  {1073741824, 1},   {-2147483647 - 1, 1}};
    for (const auto& size : sizes) {
        s.ResizeWidth = size[0];
        s.ResizeHeight = size[1];
        for (const char* name : {"r.png", "r.jps"})
            EXPECT_FALSE(ComposeAndSave(s, folder.File(name)).Ok()) << size[0] << "x" << size[1] << " " << name;
    }
    // Fits as a plain picture, but twice the width does not.
    s.ResizeWidth = 400000000;
    s.ResizeHeight = 1;
    wxImage out;
    // 400000000 x 1 fits alone, but the side-by-side picture needs twice that width, so building
    // fails and out stays invalid.
    EXPECT_FALSE(BuildSaveImage(s, ComposePipeline(s, ModeSave, StereoJpeg), StereoJpeg, out));
    EXPECT_FALSE(out.IsOk());
    EXPECT_TRUE(folder.Names().empty());
}

TEST(SaveTail, ExistingFileSurvivesAFailedSave)
{
    Folder folder;
    PairvexState s = Pair(Pattern(30, 20, 1), Pattern(30, 20, 2));
    const std::string precious = "precious bytes\n";
    for (const char* name : {"old.gif", "old.png", "old.pns"}) {
        WriteFileBytes(folder.File(name), precious);
        // A 99 right edge lies beyond the 30-wide picture, so the PNG and stereo saves fail on the
        // crop, while 0 gives the GIF no crop and it fails at writing.
        s.CropRight = std::string(name) == "old.gif" ? 0 : 99; // the GIF fails on writing, the others on the crop
        EXPECT_FALSE(ComposeAndSave(s, folder.File(name)).Ok()) << name;
        EXPECT_EQ(ReadFileBytes(folder.File(name)), precious) << name;
    }
    // Each existing file keeps its bytes and no temporary file is left beside them.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"old.gif", "old.png", "old.pns"}));
}

TEST(SaveTail, SuccessReplacesTheFileAndLeavesNoTemporaryFile)
{
    Folder folder;
    PairvexState s = Pair(Pattern(30, 20, 1), Pattern(30, 20, 2));
    WriteFileBytes(folder.File("out.png"), "old");
    ASSERT_TRUE(ComposeAndSave(s, folder.File("out.png")).Ok());
    ASSERT_TRUE(ComposeAndSave(s, folder.File("out.jps")).Ok());
    EXPECT_EQ(Load(folder.File("out.png")).GetWidth(), 30);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.jps", "out.png"}));
    // The permissions of any new file (the umask's), not those of a private
    // temporary file.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(folder.File("out.jps").fn_str(), &st), 0);
    // The new file gets 0666 minus the umask, as a freshly created file would.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(SaveTail, SaveThroughASymbolicLinkKeepsTheLink)
{
    Folder folder;
    PairvexState s = Pair(Pattern(30, 20, 1), Pattern(30, 20, 2));
    WriteFileBytes(folder.File("real.png"), "old");
    ASSERT_EQ(symlink("real.png", folder.File("link.png").fn_str()), 0);
    ASSERT_TRUE(ComposeAndSave(s, folder.File("link.png")).Ok());
    // The link must still be a link and the picture must land in its target.
    EXPECT_TRUE(wxFileName::Exists(folder.File("link.png"), wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW));
    EXPECT_EQ(Load(folder.File("real.png")).GetWidth(), 30);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.png", "real.png"}));
}

TEST(SaveTail, ComposesAlsoBeforeA3DImageWasCreated)
{
    Folder folder;
    PairvexState s = Pair(Pattern(30, 20, 1), Pattern(30, 20, 2));
    // The pipeline does not depend on a 3D image having been created first.
    s.Image3DCreated = false;
    EXPECT_TRUE(ComposeAndSave(s, folder.File("early.png")).Ok());
}

TEST(SaveTail, BuildLeavesOutUntouchedOnFailure)
{
    PairvexState s = Pair(Pattern(30, 20, 1), Pattern(30, 20, 2));
    wxImage out = Pattern(3, 3, 9);
    s.CropRight = 99;
    // A crop beyond the picture fails, and out keeps its previous 3 x 3 content.
    EXPECT_FALSE(BuildSaveImage(s, ComposePipeline(s, ModeSave, StereoNone), StereoNone, out));
    EXPECT_EQ(out.GetWidth(), 3);
    // A default composition, with no base, also fails without touching out.
    EXPECT_FALSE(BuildSaveImage(s, Composition(), StereoNone, out));
    EXPECT_EQ(out.GetWidth(), 3);
}

TEST(WriteImageFile, WritesTheGivenPictureAsTheKindSays)
{
    Folder folder;
    wxImage picture = Pattern(16, 8, 4);
    // A stereo kind fixes the format whatever the name says.
    ASSERT_TRUE(WriteImageFile(picture, folder.File("p.bmp"), StereoPng, 90).Ok());
    wxImage back;
    ASSERT_TRUE(back.LoadFile(folder.File("p.bmp"), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(Bytes(back), Bytes(picture));
    // The quality is applied without leaving the option set on the caller's picture.
    EXPECT_FALSE(picture.HasOption(wxIMAGE_OPTION_QUALITY));
    EXPECT_FALSE(WriteImageFile(picture, folder.File("p.gif"), StereoNone, 90).Ok());
    // The failed GIF write leaves no file of its own.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"p.bmp"}));
}

} // namespace
