// The program's pictures: every one decodes with the size and colours its
// header promises, and the arrows say what their buttons do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <wx/image.h>

#include "resources/Resources.h"

namespace {

// The four numbers of an XPM's first string. They start at zero, so a header that fails to scan
// compares as a zero-sized picture rather than as leftover values.
struct XpmHeader {
    int width = 0, height = 0, colours = 0, charsPerPixel = 0;
};

// Scans width, height, colour count and characters per pixel from xpm[0]. A header with fewer than
// four numbers fails the check but still returns, with the unread fields left at 0.
XpmHeader ParseHeader(const char* const* xpm)
{
    XpmHeader h;
    EXPECT_EQ(std::sscanf(xpm[0], "%d %d %d %d", &h.width, &h.height, &h.colours, &h.charsPerPixel), 4)
        << "header: " << xpm[0];
    return h;
}

// Pixel key -> colour text ("None", "#RRGGBB"), checking the form of each line.
std::map<std::string, std::string> ParseColours(const char* const* xpm, const XpmHeader& h)
{
    // Colour lines follow the header at indices 1 to h.colours. Each begins with a key of
    // h.charsPerPixel characters, followed by " c " and the colour text.
    std::map<std::string, std::string> colours;
    for (int i = 1; i <= h.colours; ++i) {
        std::string line = xpm[i];
        std::string key = line.substr(0, h.charsPerPixel);
        std::string rest = line.substr(h.charsPerPixel);
        // rfind with a start position of 0 can only match at 0, so this holds exactly when the
        // text after the key begins with " c ".
        EXPECT_EQ(rest.rfind(" c ", 0), 0u) << "colour line: " << line;
        // Checked before the insert below: assigning to the map would silently overwrite a
        // repeated key.
        EXPECT_EQ(colours.count(key), 0u) << "key used twice: '" << key << "'";
        // Drops the three characters of " c ", keeping e.g. "#FF0000" or "None".
        colours[key] = rest.substr(3);
    }
    return colours;
}

// A pixel is transparent only when the image has a mask and the pixel's RGB equals the mask
// colour. Without a mask, no pixel counts as transparent.
bool IsTransparent(const wxImage& img, int x, int y)
{
    return img.HasMask() && img.GetRed(x, y) == img.GetMaskRed() && img.GetGreen(x, y) == img.GetMaskGreen() &&
           img.GetBlue(x, y) == img.GetMaskBlue();
}

// Transparent pixels are excluded first, so a mask colour of 0,0,0 is never mistaken for drawn
// black.
bool IsBlack(const wxImage& img, int x, int y)
{
    return !IsTransparent(img, x, y) && img.GetRed(x, y) == 0 && img.GetGreen(x, y) == 0 && img.GetBlue(x, y) == 0;
}

// The palette expected of most buttons. The decode test compares against it with == to decide
// whether a picture may hold only transparent and black pixels.
const std::map<std::string, std::string> kTwoColours = {{" ", "None"}, {"0", "#000000"}};
const std::map<std::string, std::string> kFourColoursRed = {
    {" ", "None"}, {"0", "#000000"}, {"1", "#808080"}, {"2", "#FF0000"}};

struct PictureCase {
    const char* name;
    const char* const* xpm;
    int width, height;
    std::map<std::string, std::string> colours;
};

// Every button from 1 to kButtonPictureCount defaults to 16 x 16 with two colours. Button 13 is 80
// high with the red four-colour palette, and buttons 18 to 20 have their own palettes. The window
// icon comes last, at 32 x 32 with eight colours.
std::vector<PictureCase> AllPictures()
{
    std::vector<PictureCase> cases;
    for (int n = 1; n <= Resources::kButtonPictureCount; ++n) {
        PictureCase c{"", Resources::ButtonPicture(n), 16, 16, kTwoColours};
        if (n == 13)
            c.height = 80, c.colours = kFourColoursRed;
        if (n == 18)
            c.colours = {{" ", "None"}, {"0", "#000000"}, {"1", "#FFFFFF"}, {"2", "#808080"}};
        if (n == 19)
            c.colours = {{" ", "None"}, {"0", "#000000"}, {"1", "#808080"}};
        if (n == 20)
            c.colours = kFourColoursRed;
        cases.push_back(c);
    }
    cases.push_back({"window icon", Resources::WindowIcon(), 32, 32,
                     {{" ", "None"},
                      {"0", "#FFFFFF"},
                      {"1", "#C0C0C0"},
                      {"2", "#808080"},
                      {"3", "#1903BB"},
                      {"4", "#800000"},
                      {"5", "#FF0000"},
                      {"6", "#94E7F6"}}});
    return cases;
}

} // namespace

TEST(ResourcePictures, EachDecodesWithTheSizeAndColoursOfItsHeader)
{
    std::vector<PictureCase> cases = AllPictures();
    for (size_t i = 0; i < cases.size(); ++i) {
        const PictureCase& c = cases[i];
        // Labels the first 23 entries by button number (i + 1) and the rest by name. This matches
        // the cases only while the buttons fill the first 23 places.
        SCOPED_TRACE(i < 23 ? "button " + std::to_string(i + 1) : std::string(c.name));
        ASSERT_NE(c.xpm, nullptr);

        XpmHeader h = ParseHeader(c.xpm);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_EQ(h.colours, static_cast<int>(c.colours.size()));
        // Asserted rather than expected, because the row check below treats each single character
        // as a key.
        ASSERT_EQ(h.charsPerPixel, 1);
        EXPECT_EQ(ParseColours(c.xpm, h), c.colours);

        // Every row is exactly as wide as the header says and uses declared keys only.
        for (int y = 0; y < h.height; ++y) {
            // Pixel rows follow the colour lines. For a two-colour 16 x 16 picture, rows 0 to 15
            // are at indices 3 to 18.
            std::string row = c.xpm[1 + h.colours + y];
            ASSERT_EQ(static_cast<int>(row.size()), h.width) << "row " << y;
            for (char key : row)
                EXPECT_EQ(c.colours.count(std::string(1, key)), 1u) << "row " << y << " key '" << key << "'";
        }

        // Decodes with the toolkit's own XPM reader, independent of the text checks above.
        wxImage img(c.xpm);
        ASSERT_TRUE(img.IsOk());
        EXPECT_EQ(img.GetWidth(), c.width);
        EXPECT_EQ(img.GetHeight(), c.height);
        EXPECT_TRUE(img.HasMask()) << "the None colour must come out transparent";

        // For a two-colour picture the two counts must cover every pixel: 16 x 16 gives
        // transparent + black == 256.
        int transparent = 0, black = 0;
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x) {
                transparent += IsTransparent(img, x, y);
                black += IsBlack(img, x, y);
            }
        EXPECT_GT(transparent, 0);
        if (c.colours == kTwoColours) {
            EXPECT_GT(black, 0);
            EXPECT_EQ(transparent + black, c.width * c.height) << "a two-colour picture has nothing else";
        }
    }
}

// Covers both sides of the valid range, including 0 and one past kButtonPictureCount.
TEST(ResourcePictures, ButtonNumbersOutsideOneToTwentyThreeHaveNoPicture)
{
    for (int n : {-1, 0, Resources::kButtonPictureCount + 1, 100})
        EXPECT_EQ(Resources::ButtonPicture(n), nullptr) << n;
}

TEST(ResourcePictures, SizeRowShowsTheHorizontalShiftArrows)
{
    // Each pair is a size-row button and the shift button it must look like. Only the black pixel
    // patterns are compared, so the palettes may differ.
    const int pairs[][2] = {{14, 8}, {15, 7}, {16, 9}, {17, 10}};
    for (const auto& pair : pairs) {
        wxImage size(Resources::ButtonPicture(pair[0]));
        wxImage shift(Resources::ButtonPicture(pair[1]));
        ASSERT_TRUE(size.IsOk() && shift.IsOk());
        ASSERT_EQ(size.GetSize(), shift.GetSize());
        for (int y = 0; y < size.GetHeight(); ++y)
            for (int x = 0; x < size.GetWidth(); ++x)
                ASSERT_EQ(IsBlack(size, x, y), IsBlack(shift, x, y))
                    << "button " << pair[0] << " vs " << pair[1] << " at " << x << "," << y;
    }
}

// Black pixels of each line across the arrow (rows for up/down, columns for
// left/right), listed from the arrow's tip to its tail.
std::vector<int> ProfileFromTip(const wxImage& img, char direction)
{
    // Lines across the arrow are rows for up/down and columns for left/right. For 'u' and 'l' the
    // tip is at index 0. For 'd' and 'r' scanning starts from the last line, so the profile always
    // begins at the tip.
    bool vertical = direction == 'u' || direction == 'd';
    int lines = vertical ? img.GetHeight() : img.GetWidth();
    std::vector<int> profile;
    for (int i = 0; i < lines; ++i) {
        int line = (direction == 'u' || direction == 'l') ? i : lines - 1 - i;
        int count = 0;
        for (int j = 0; j < (vertical ? img.GetWidth() : img.GetHeight()); ++j)
            count += vertical ? IsBlack(img, j, line) : IsBlack(img, line, j);
        // Empty lines before the first black one are skipped. Empty lines after it are kept, so a
        // gap inside the arrow stays visible as a 0.
        if (count > 0 || !profile.empty())
            profile.push_back(count);
    }
    // Trailing empty lines beyond the tail are dropped. For example, counts of 0,1,3,5,0,0 become
    // 1,3,5.
    while (!profile.empty() && profile.back() == 0)
        profile.pop_back();
    return profile;
}

TEST(ResourcePictures, ArrowsPointTheirWayWithThinOrThickShafts)
{
    struct Arrow {
        int number;
        char direction;
        int shaft, head;
    };
    const Arrow arrows[] = {
        {1, 'u', 1, 7},  {2, 'u', 3, 9},  {11, 'd', 1, 7}, {12, 'd', 3, 9},
        {7, 'l', 1, 7},  {8, 'l', 3, 9},  {9, 'r', 1, 7},  {10, 'r', 3, 9},
    };
    for (const Arrow& a : arrows) {
        SCOPED_TRACE("button " + std::to_string(a.number));
        wxImage img(Resources::ButtonPicture(a.number));
        ASSERT_TRUE(img.IsOk());
        std::vector<int> profile = ProfileFromTip(img, a.direction);
        ASSERT_GE(profile.size(), 8u);
        // The tip is a single pixel, the head widens to its full width, and the
        // rest down to the tail is the shaft, never wider than the head.
        EXPECT_EQ(profile.front(), 1);
        // The strict > keeps the first line of greatest width. Every later line must then equal
        // the shaft width, so the head reaches its full width on one line only.
        size_t widest = 0;
        for (size_t i = 0; i < profile.size(); ++i)
            if (profile[i] > profile[widest])
                widest = i;
        EXPECT_EQ(profile[widest], a.head);
        // The head's widest line must lie in the tip half. For a profile of 14 lines, that means
        // index 6 or less.
        EXPECT_LT(widest, profile.size() / 2) << "the head is at the tip end";
        for (size_t i = widest + 1; i < profile.size(); ++i)
            EXPECT_EQ(profile[i], a.shaft) << "line " << i << " from the tip";
    }
}

TEST(ResourcePictures, RotationArcsCarryTheirHeadAtTheTurningEnd)
{
    // Counter-clockwise (3, 4): the head hangs at the left end; clockwise (5, 6) at the right.
    const struct {
        int number;
        bool headLeft;
    } arcs[] = {{3, true}, {4, true}, {5, false}, {6, false}};
    for (const auto& arc : arcs) {
        wxImage img(Resources::ButtonPicture(arc.number));
        ASSERT_TRUE(img.IsOk());
        // topmost starts at 16, one past the last row of a 16 x 16 button. It can only decrease,
        // and the ASSERT below guarantees at least one black pixel was found.
        int lowest = -1, lowestX = -1, topmost = 16;
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                if (IsBlack(img, x, y)) {
                    // The strict > keeps the first, that is leftmost, black pixel of the lowest
                    // row. Its x decides which half of the 16-wide picture holds the head.
                    if (y > lowest)
                        lowest = y, lowestX = x;
                    topmost = std::min(topmost, y);
                }
        ASSERT_GE(lowest, 0) << "button " << arc.number;
        EXPECT_EQ(lowestX < 8, arc.headLeft) << "button " << arc.number << ": tip of the head at x " << lowestX;
        // Bowed upwards and open at the bottom: the middle columns are black only
        // in the top band of the arc.
        for (int y = topmost + 3; y < img.GetHeight(); ++y)
            for (int x : {7, 8})
                EXPECT_FALSE(IsBlack(img, x, y)) << "button " << arc.number << " at " << x << "," << y;
    }
}

TEST(ResourcePictures, PairChevronsPointToThePreviousAndNextPair)
{
    // At the tips of a chevron its outer edge lies furthest out in the direction it points.
    const struct {
        int number;
        bool left;
    } chevrons[] = {{22, true}, {23, false}};
    for (const auto& c : chevrons) {
        wxImage img(Resources::ButtonPicture(c.number));
        ASSERT_TRUE(img.IsOk());
        // Records the outermost black pixels of each row that has any. Empty rows are left out, so
        // front, mid and back refer to the chevron's own rows.
        std::vector<int> leftmost, rightmost;
        for (int y = 0; y < img.GetHeight(); ++y) {
            int l = -1, r = -1;
            for (int x = 0; x < img.GetWidth(); ++x)
                if (IsBlack(img, x, y)) {
                    if (l < 0)
                        l = x;
                    r = x;
                }
            if (l >= 0)
                leftmost.push_back(l), rightmost.push_back(r);
        }
        ASSERT_GE(leftmost.size(), 5u) << "button " << c.number;
        // With five black rows, mid is 2: the point of the chevron, which must lie further out
        // than the first and last rows.
        size_t mid = leftmost.size() / 2;
        if (c.left) {
            EXPECT_LT(leftmost[mid], leftmost.front()) << "button " << c.number;
            EXPECT_LT(leftmost[mid], leftmost.back()) << "button " << c.number;
        } else {
            EXPECT_GT(rightmost[mid], rightmost.front()) << "button " << c.number;
            EXPECT_GT(rightmost[mid], rightmost.back()) << "button " << c.number;
        }
    }
}

TEST(ResourcePictures, AboutLogoHas226ColoursAndATransparentFrame)
{
    // Unlike the buttons, the logo uses two characters per pixel. ParseColours handles that
    // through h.charsPerPixel, but the single-character row check is not reused here.
    const char* const* xpm = Resources::AboutLogo();
    ASSERT_NE(xpm, nullptr);
    XpmHeader h = ParseHeader(xpm);
    EXPECT_EQ(h.width, 42);
    EXPECT_EQ(h.height, 42);
    ASSERT_EQ(h.colours, 226);
    ASSERT_EQ(h.charsPerPixel, 2);
    std::map<std::string, std::string> colours = ParseColours(xpm, h);
    ASSERT_EQ(colours.size(), 226u) << "every key distinct";
    // substr(2) skips the two-character key, leaving the rest of the first colour line.
    EXPECT_EQ(std::string(xpm[1]).substr(2), " c None") << "the first colour is the transparent one";

    wxImage img(xpm);
    ASSERT_TRUE(img.IsOk());
    ASSERT_EQ(img.GetWidth(), 42);
    ASSERT_EQ(img.GetHeight(), 42);
    ASSERT_TRUE(img.HasMask());

    int transparent = 0;
    for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 42; ++x)
            transparent += IsTransparent(img, x, y);
    // Only the top and bottom rows are required to be fully transparent; the side columns are not
    // checked.
    for (int x = 0; x < 42; ++x) {
        EXPECT_TRUE(IsTransparent(img, x, 0)) << "top row, x " << x;
        EXPECT_TRUE(IsTransparent(img, x, 41)) << "bottom row, x " << x;
    }
    // About a third of the picture is transparent.
    EXPECT_GT(transparent, 42 * 42 / 4);
    // 42 x 42 is 1764 pixels, so the bounds are more than 441 and less than 793 (1764 x 45 / 100 =
    // 793.8, truncated).
    EXPECT_LT(transparent, 42 * 42 * 45 / 100);
}
