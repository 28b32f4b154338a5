// The preview's kept images: after every change of an option, of a source
// image or of the sources' content, the preview made through the cache has
// the bytes of one composed from scratch; a change that only moves or mixes
// (shift, channel sources, live colours, crop, pan) makes nothing again; a
// save and a batch step let go of what they should.
#include <gtest/gtest.h>

#include "PairFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "mainwindow/BatchWork.h"
#include "mainwindow/Compose.h"
#include "mainwindow/ImageOps.h"
#include "mainwindow/PreviewCache.h"
#include "mainwindow/Settings.h"

namespace {

// Neighbouring pixels differ, and the seed changes every pixel.
wxImage Picture(int w, int h, int seed)
{
    // The third argument leaves the pixel data uncleared; the loop below writes all three bytes of
    // every pixel.
    wxImage image(w, h, false);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            // Casting to unsigned char wraps each value modulo 256; at (0,0) with seed 1 the red
            // byte is 29.
            p[0] = static_cast<unsigned char>(x * 7 + y * 3 + seed * 29);
            // The (x & 3) term makes green differ between neighbouring columns even where the
            // other terms change slowly.
            p[1] = static_cast<unsigned char>(y * 11 + seed * 13 + (x & 3) * 40);
            p[2] = static_cast<unsigned char>((x + y) * 5 + seed * 7);
        }
    return image;
}

::testing::AssertionResult SameImage(const wxImage& expected, const wxImage& actual)
{
    // Two missing images count as the same; one missing and one present is a failure.
    if (expected.IsOk() != actual.IsOk())
        return ::testing::AssertionFailure() << (actual.IsOk() ? "an image where none was expected" : "no image");
    if (!expected.IsOk())
        return ::testing::AssertionSuccess();
    if (expected.GetSize() != actual.GetSize())
        return ::testing::AssertionFailure() << "size " << actual.GetWidth() << "x" << actual.GetHeight()
                                             << ", expected " << expected.GetWidth() << "x" << expected.GetHeight();
    // Only the three RGB bytes of each pixel are compared; for a 90 x 60 image n is 90 * 60 * 3 =
    // 16200.
    const size_t n = size_t(expected.GetWidth()) * expected.GetHeight() * 3;
    for (size_t i = 0; i < n; ++i)
        if (expected.GetData()[i] != actual.GetData()[i])
            return ::testing::AssertionFailure() << "byte " << i << " is " << int(actual.GetData()[i]) << ", expected "
                                                 << int(expected.GetData()[i]);
    return ::testing::AssertionSuccess();
}

// The preview through the state's cache against one made from scratch.
::testing::AssertionResult SameAsFromScratch(PairvexState& state)
{
    // The reference is the preview-mode pipeline with no stereo output; the second call goes
    // through the state's kept images.
    const Composition cold = ComposePipeline(state, ModePreview, StereoNone);
    const Composition kept = ComposePreview(state);
    // The scale must match exactly, not within a tolerance.
    if (cold.k != kept.k)
        return ::testing::AssertionFailure() << "scale " << kept.k << ", expected " << cold.k;
    // The shift and the moving image are only compared when a composite exists, so a missing
    // composite fails on neither.
    if (cold.base.IsOk() && (cold.dx != kept.dx || cold.dy != kept.dy))
        return ::testing::AssertionFailure() << "shift " << kept.dx << "," << kept.dy << ", expected " << cold.dx
                                             << "," << cold.dy;
    ::testing::AssertionResult base = SameImage(cold.base, kept.base);
    if (!base)
        return ::testing::AssertionFailure() << "composite: " << base.message();
    if (cold.base.IsOk()) {
        ::testing::AssertionResult moving = SameImage(cold.moving, kept.moving);
        if (!moving)
            return ::testing::AssertionFailure() << "moving image: " << moving.message();
    }
    return ::testing::AssertionSuccess();
}

// Counts how often the cache has made its kept images again; tests compare the count before and
// after a change.
unsigned long Builds(PairvexState& state)
{
    return PreviewCacheOf(state).Builds();
}

// Two 90 x 60 pictures with different seeds, in a 50 x 40 box smaller than either, shifted on both
// axes, so neither the fitted scale nor the shift starts at a neutral value.
PairvexState StartingPair()
{
    PairvexState s = Pair(Picture(90, 60, 1), Picture(90, 60, 2));
    s.PreviewWidth = 50;
    s.PreviewHeight = 40;
    s.OffsetX = 4;
    s.OffsetY = -3;
    return s;
}

struct Change {
    const char* what;
    // False only for changes that move or mix, which must reuse what the cache holds.
    bool makesAgain; // whether the kept images must be made again
    std::function<void(PairvexState&)> apply;
};

// Every kind of change the preview can meet between two paints.
std::vector<Change> Changes()
{
    // The first five changes only move or mix; all the others must make the kept images again.
    return {
        {"shift right", false, [](PairvexState& s) { s.OffsetX += 7; }},
        {"shift up", false, [](PairvexState& s) { s.OffsetY -= 5; }},
        {"channel sources", false,
         [](PairvexState& s) {
             s.RedSource = SourceRight;
             s.BlueSource = SourceLeft;
         }},
        {"live colours", false,
         [](PairvexState& s) {
             s.LiveColors = true;
             s.LiveColorsPlus = !s.LiveColorsPlus;
         }},
        {"crop, pan and mouse", false,
         [](PairvexState& s) {
             s.CropLeft = 3;
             s.CropRight = 20;
             s.PanX = -4;
             s.MouseAction = 1;
         }},
        {"box width", true, [](PairvexState& s) { s.PreviewWidth += 9; }},
        {"box height", true, [](PairvexState& s) { s.PreviewHeight -= 7; }},
        {"size factor", true, [](PairvexState& s) { s.SizeFactor += 0.02; }},
        {"rotation", true, [](PairvexState& s) { s.RotationAngle += 0.025; }},
        {"rotation back to 0", true, [](PairvexState& s) { s.RotationAngle = 0; }},
        {"moving half turn", true, [](PairvexState& s) { s.RotateLeft180 = !s.RotateLeft180; }},
        {"base half turn", true, [](PairvexState& s) { s.RotateRight180 = !s.RotateRight180; }},
        {"swap", true, [](PairvexState& s) { s.SwapLeftRight = !s.SwapLeftRight; }},
        {"grey", true, [](PairvexState& s) { s.ColorReduction = ReductionGrey; }},
        {"fewer colours", true, [](PairvexState& s) { s.ColorReduction = ReductionLessColors; }},
        {"1:1 view", true, [](PairvexState& s) { s.ActualSizeView = !s.ActualSizeView; }},
        {"new left image of the same size", true,
         [](PairvexState& s) { s.LeftImage = Picture(s.LeftImage.GetWidth(), s.LeftImage.GetHeight(), 40); }},
        {"right image freed, then a new one of the same size", true,
         [](PairvexState& s) {
             // The new image may come to the very addresses the old one had.
             const wxSize size = s.RightImage.GetSize();
             // Dropping the old image before assigning a new one of the same size lets the new
             // pixels land where the old ones were.
             s.RightImage = wxImage();
             s.RightImage = Picture(size.x, size.y, 41);
         }},
        {"pixels changed in place, generation bumped", true,
         [](PairvexState& s) {
             // The image stays the same object: only the generation tells.
             std::memset(s.LeftImage.GetData(), 77, size_t(s.LeftImage.GetWidth()) * s.LeftImage.GetHeight() * 3);
             // The generation is bumped because the image object and its size stay the same; only
             // the counter shows the pixels changed.
             ++s.SourceGeneration;
         }},
        {"changed through the toolkit", true, [](PairvexState& s) { s.RightImage.SetRGB(wxRect(0, 0, 30, 30), 9, 8, 7); }},
        {"settings file", true,
         [](PairvexState& s) {
             // The settings are written from a changed copy and read back into the state; an
             // ASSERT failing here returns only from this lambda.
             PairvexState other = s;
             other.RotationAngle = -0.03;
             other.SizeFactor = 0.97;
             other.RotateRight180 = true;
             other.ColorReduction = ReductionNone;
             other.SwapLeftRight = false;
             ASSERT_TRUE(ReadSettingsText(SettingsText(other), s));
         }},
        {"Smart Resize", true,
         [](PairvexState& s) {
             s.LeftImage = Picture(120, 70, 42);
             s.SmartResize = true;
             // The left picture is first given a size, 120 x 70, different from the right's 90 x
             // 60, before the sizes are evened with Smart Resize on.
             EqualizePairSizes(s);
         }},
        {"box larger than the picture", true,
         [](PairvexState& s) {
             s.PreviewWidth = 400;
             s.PreviewHeight = 300;
         }},
        {"box too small for any picture", true, [](PairvexState& s) { s.PreviewWidth = 0; }},
        {"box back", true,
         [](PairvexState& s) {
             s.PreviewWidth = 61;
             s.PreviewHeight = 45;
         }},
        {"moving image below one pixel", true, [](PairvexState& s) { s.SizeFactor = 0.001; }},
        {"angle that is no number", true,
         [](PairvexState& s) {
             s.SizeFactor = 1.1;
             // The size factor is set back above 1 so that only the angle is out of range.
             s.RotationAngle = std::nan("");
         }},
        {"no left image", true, [](PairvexState& s) { s.LeftImage = wxImage(); }},
        {"no right image", true, [](PairvexState& s) { s.RightImage = wxImage(); }},
    };
}

// Each change starts from a fresh pair, in both the fitted and the 1:1 view, with a rotation and a
// colour reduction, so the kept images are more than plain copies.
TEST(PreviewCache, EachChangeAloneGivesThePreviewMadeFromScratch)
{
    for (const Change& change : Changes()) {
        for (bool actualSize : {false, true}) {
            SCOPED_TRACE(std::string(change.what) + (actualSize ? " in the 1:1 view" : ""));
            PairvexState s = StartingPair();
            s.ActualSizeView = actualSize;
            s.RotationAngle = 0.01;
            s.ColorReduction = ReductionLessColors;
            // The first paint fills the cache and must already match the reference.
            ASSERT_TRUE(SameAsFromScratch(s));
            const unsigned long before = Builds(s);
            change.apply(s);
            EXPECT_TRUE(SameAsFromScratch(s));
            // Twice, the second time from what was kept.
            EXPECT_TRUE(SameAsFromScratch(s));
            if (!change.makesAgain) {
                EXPECT_EQ(Builds(s), before) << "a change that only moves or mixes made the images again";
            }
            // At most one build per change, even over two paints: the second paint has to come
            // from what was kept.
            EXPECT_LE(Builds(s), before + 1);
        }
    }
}

// Changes pile up on one state for two rounds; the "1:1 view" change flips the view, so some
// changes meet it on and some off.
TEST(PreviewCache, ChangesInSequenceGiveThePreviewMadeFromScratch)
{
    PairvexState s = StartingPair();
    ASSERT_TRUE(SameAsFromScratch(s));
    for (int round = 0; round < 2; ++round) {
        for (const Change& change : Changes()) {
            SCOPED_TRACE(std::string(change.what) + (s.ActualSizeView ? " in the 1:1 view" : ""));
            const unsigned long before = Builds(s);
            change.apply(s);
            EXPECT_TRUE(SameAsFromScratch(s));
            if (!change.makesAgain) {
                EXPECT_EQ(Builds(s), before);
            }
            // Pictures back for the next changes.
            if (!s.LeftImage.IsOk() || !s.RightImage.IsOk()) {
                if (!s.LeftImage.IsOk())
                    s.LeftImage = Picture(90, 60, 50 + round);
                if (!s.RightImage.IsOk())
                    s.RightImage = Picture(90, 60, 60 + round);
                EXPECT_TRUE(SameAsFromScratch(s));
            }
        }
    }
}

// Five shifts in a row must only mix again: the build count stays where the first paint left it.
TEST(PreviewCache, OnlyMixesAgainWhenOnlyTheShiftChanged)
{
    PairvexState s = StartingPair();
    s.RotationAngle = 0.02;
    ComposePreview(s);
    const unsigned long builds = Builds(s);
    for (int step = 0; step < 5; ++step) {
        s.OffsetX += 10;
        s.OffsetY -= 1;
        EXPECT_TRUE(SameAsFromScratch(s));
    }
    EXPECT_EQ(Builds(s), builds);
}

TEST(PreviewCache, AnyPartOfThePreviewHasTheBytesOfThatPartOfTheWhole)
{
    // The 1:1 view mixes and draws only the part that lands on the panel.
    PairvexState s = StartingPair();
    s.ActualSizeView = true;
    s.RotationAngle = -0.04;
    s.OffsetX = 11;
    s.LiveColors = s.LiveColorsPlus = true;
    s.ColorReduction = ReductionGrey;
    const Composition whole = ComposePipeline(s, ModePreview, StereoNone);
    ASSERT_TRUE(whole.base.IsOk());
    PreviewCache& cache = PreviewCacheOf(s);
    // The areas cover the whole 90 x 60 composite, both corner pixels, an inner block, the right
    // half and the bottom half.
    const wxRect areas[] = {{0, 0, 90, 60}, {0, 0, 1, 1}, {89, 59, 1, 1}, {10, 5, 30, 40}, {45, 0, 45, 60}, {0, 30, 90, 30}};
    for (const wxRect& area : areas) {
        SCOPED_TRACE(testing::Message() << area.x << "," << area.y << " " << area.width << "x" << area.height);
        EXPECT_TRUE(SameImage(whole.base.GetSubImage(area), cache.Mix(s, area)));
    }
    // Areas not wholly inside the composite give nothing.
    for (const wxRect& area : {wxRect(-1, 0, 5, 5), wxRect(0, 0, 91, 5), wxRect(80, 55, 11, 5), wxRect(0, 0, 0, 5)})
        EXPECT_FALSE(cache.Mix(s, area).IsOk());
}

TEST(PreviewCache, ABufferStillHeldByTheCallerIsNeverWrittenAgain)
{
    PairvexState s = StartingPair();
    const wxImage first = ComposePreview(s).base;
    // Copy duplicates the pixel data, so later writes into the first buffer would show up as a
    // difference.
    const wxImage firstBytes = first.Copy();
    s.OffsetX += 20;
    const wxImage second = ComposePreview(s).base;
    // After a shift the cache hands out a new buffer instead of writing over the one the caller
    // still holds.
    EXPECT_NE(first.GetData(), second.GetData());
    EXPECT_TRUE(SameImage(firstBytes, first));
}

TEST(PreviewCache, ACopyOfTheStateStartsWithoutKeptImages)
{
    PairvexState s = StartingPair();
    ComposePreview(s);
    PairvexState copy = s;
    // The copy shares nothing kept with the original; each then makes its own, and assigning back
    // must still give the reference preview.
    EXPECT_FALSE(copy.PreviewKeep.cache);
    copy.RightImage = Picture(90, 60, 9);
    EXPECT_TRUE(SameAsFromScratch(copy));
    EXPECT_TRUE(SameAsFromScratch(s));
    s = copy;
    EXPECT_TRUE(SameAsFromScratch(s));
}

// Whether nothing but the test holds this image any more.
bool HeldByTheTestAlone(const wxImage& image)
{
    return IsExclusive(image);
}

TEST(PreviewCache, SaveLetsGoOfEverythingKept)
{
    for (bool actualSize : {false, true}) {
        SCOPED_TRACE(actualSize ? "1:1 view" : "fitted view");
        PairvexState s = StartingPair();
        s.RotationAngle = 0.01;
        s.ActualSizeView = actualSize;
        ComposePreview(s);
        // A source replaced since the last paint is not held into the save.
        const wxImage oldLeft = s.LeftImage;
        s.LeftImage = Picture(90, 60, 5);
        EXPECT_FALSE(HeldByTheTestAlone(oldLeft));
        const unsigned long builds = Builds(s);
        // A save lets go of the old source and of the kept images: the next preview makes them
        // once more.
        ComposePipeline(s, ModeSave, StereoNone);
        EXPECT_TRUE(HeldByTheTestAlone(oldLeft));
        EXPECT_TRUE(SameAsFromScratch(s));
        EXPECT_EQ(Builds(s), builds + 1);
        // The preview mode keeps what it made.
        ComposePipeline(s, ModePreview, StereoNone);
        EXPECT_TRUE(SameAsFromScratch(s));
        EXPECT_EQ(Builds(s), builds + 1);
    }
}

TEST(PreviewCache, BatchStepLetsGoOfTheShownPairAndThePreviewShowsTheNewOne)
{
    // A temporary file name is made, the file removed and a directory created at that name to hold
    // the pair.
    const wxString dir = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-test"));
    wxRemoveFile(dir);
    ASSERT_TRUE(wxMkdir(dir));
    ASSERT_TRUE(Picture(90, 60, 21).SaveFile(dir + wxT("/l1.png"), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(Picture(90, 60, 22).SaveFile(dir + wxT("/r1.png"), wxBITMAP_TYPE_PNG));
    PairvexState s = StartingPair();
    s.RotationAngle = 0.01;
    ComposePreview(s);
    const wxImage shownLeft = s.LeftImage, shownRight = s.RightImage;
    BatchNames names;
    ASSERT_TRUE(SplitBatchNames(dir + wxT("/l1.png"), dir + wxT("/r1.png"), dir + wxT("/o1.png"), names));
    // The batch step lets go of the pair that was shown; the state then holds the pair read from
    // disk.
    EXPECT_EQ(RunBatchPass(s, names), BatchPassWritten);
    EXPECT_TRUE(HeldByTheTestAlone(shownLeft));
    EXPECT_TRUE(HeldByTheTestAlone(shownRight));
    // PNG keeps pixels unchanged, so a red byte of the loaded left image equals that of the
    // seed-21 picture.
    EXPECT_EQ(s.LeftImage.GetRed(1, 0), Picture(90, 60, 21).GetRed(1, 0));
    EXPECT_TRUE(SameAsFromScratch(s));
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

} // namespace
