// Proportional layout and the aspect fit.
#include <gtest/gtest.h>

#include "mainwindow/Layout.h"
#include "mainwindow/PairvexState.h"

namespace {
const LayoutPlacement& Find(const MainLayout& l, int id)
{
    for (const LayoutPlacement& p : l.items)
        if (p.id == id)
            return p;
    static LayoutPlacement none{};
    ADD_FAILURE() << "no placement for id " << id;
    return none;
}
} // namespace

struct LayoutCase {
    int W, H;
    float fraction;
    int P, previewW, previewH, thumbW, thumbH;
};

TEST(Layout, ValuesFollowOuterSizeAndFraction)
{
    const LayoutCase cases[] = {
        {1000, 700, 0.75f, 750, 747, 647, 237, 165},
        {1000, 700, static_cast<float>(0.75 + 0.05), 800, 797, 647, 187, 130},
        {1052, 700, 0.75f, 789, 786, 647, 250, 174},
        // A tiny window: negative values are stored and applied unchanged.
        {40, 40, 0.75f, 30, 27, -13, -3, -2},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " at " << c.fraction);
        const MainLayout l = ComputeMainLayout(c.W, c.H, c.fraction);
        EXPECT_EQ(l.P, c.P);
        EXPECT_EQ(l.PreviewWidth, c.previewW);
        EXPECT_EQ(l.PreviewHeight, c.previewH);
        EXPECT_EQ(l.ThumbWidth, c.thumbW);
        EXPECT_EQ(l.ThumbHeight, c.thumbH);
        const LayoutPlacement& preview = Find(l, 1043);
        EXPECT_EQ(preview.width, c.previewW);
        EXPECT_EQ(preview.height, c.previewH);
        EXPECT_EQ(Find(l, 1041).width, c.thumbW);
        EXPECT_EQ(Find(l, 1041).height, c.thumbH);
    }
}

TEST(Layout, PlacesEveryControlOfThe1000x700Window)
{
    const MainLayout l = ComputeMainLayout(1000, 700, 0.75f);
    struct Where {
        int id, x, y, w, h;
    };
    const Where expected[] = {
        {1043, 3, 3, 747, 647},   {1041, 753, 3, 237, 165},  {1035, 753, 171, 237, 20},
        {1042, 753, 194, 237, 165}, {1036, 753, 362, 237, 20}, {1037, 753, 385, 237, 20},
        {1062, 753, 546, 237, 20}, {1045, 799, 408, 20, 20},  {1044, 799, 431, 20, 20},
        {1055, 799, 477, 20, 20},  {1056, 799, 500, 20, 20},  {1052, 753, 454, 20, 20},
        {1050, 776, 454, 20, 20},  {1083, 799, 454, 20, 20},  {1053, 822, 454, 20, 20},
        {1054, 845, 454, 20, 20},  {1047, 753, 408, 20, 20},  {1046, 776, 431, 20, 20},
        {1048, 822, 431, 20, 20},  {1049, 845, 408, 20, 20},  {1058, 799, 523, 20, 20},
        {1059, 822, 523, 20, 20},  {1060, 845, 523, 20, 20},  {1061, 868, 523, 20, 20},
        {1074, 902, 523, 20, 20},  {1075, 902, 500, 20, 20},  {1077, 902, 477, 20, 20},
        {1084, 879, 408, 20, 20},  {1085, 902, 408, 20, 20},  {1057, 970, 408, 20, 112},
    };
    for (const Where& e : expected) {
        SCOPED_TRACE(e.id);
        const LayoutPlacement& p = Find(l, e.id);
        EXPECT_EQ(p.x, e.x);
        EXPECT_EQ(p.y, e.y);
        EXPECT_TRUE(p.sized);
        EXPECT_EQ(p.width, e.w);
        EXPECT_EQ(p.height, e.h);
    }
    const LayoutPlacement& label = Find(l, 1078);
    EXPECT_EQ(label.x, 753);
    EXPECT_EQ(label.y, 529);
    EXPECT_FALSE(label.sized);
}

TEST(Layout, ThumbHeightIsTheExactProductWithSevenTenths)
{
    const int cases[][2] = {{250, 174}, {237, 165}, {10, 6}, {1, 0}, {0, 0}, {-3, -2}, {-10, -6}, {187, 130}};
    for (const auto& c : cases)
        EXPECT_EQ(ThumbHeightFor(c[0]), c[1]) << c[0];
}

struct FitCase {
    int iw, ih, bw, bh;
    int w, h;
    double scale;
};

TEST(Fit, KeepsProportionsAndNeverEnlarges)
{
    const FitCase cases[] = {
        {4000, 3000, 237, 165, 220, 165, 0.055},
        {4000, 1000, 237, 165, 237, 59, 0.05925},
        {4000, 3000, 747, 647, 747, 560, 0.18675},
        {3000, 4000, 237, 165, 123, 165, 0.041}, // the truncated width, not 165/4000
        {200, 100, 237, 165, 200, 100, 1.0},
        {200, 300, 237, 165, 110, 165, 0.55},
        {300, 100, 237, 165, 237, 79, 0.79},
        {474, 330, 237, 165, 237, 165, 0.5},     // equal ratios: height-bound
        {237, 165, 237, 165, 237, 165, 1.0},
        {0, 0, 237, 165, 0, 0, 0.0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iw << "x" << c.ih << " into " << c.bw << "x" << c.bh);
        int w = c.bw, h = c.bh;
        const double scale = FitSizeToBox(c.iw, c.ih, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_DOUBLE_EQ(scale, c.scale);
    }
}

TEST(Fit, KindChoosesImageAndBox)
{
    PairvexState s;
    s.LeftImage = wxImage(4000, 3000);
    s.RightImage = wxImage(3000, 4000);
    s.ThumbWidth = 237;
    s.ThumbHeight = 165;
    s.PreviewWidth = 747;
    s.PreviewHeight = 647;
    struct {
        bool swap;
        int which, w, h;
    } cases[] = {
        {false, 1, 220, 165}, {false, 2, 123, 165}, {true, 1, 220, 165}, {true, 2, 123, 165},
        {false, 3, 485, 647}, {true, 3, 747, 560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "swap " << c.swap << " kind " << c.which);
        s.SwapLeftRight = c.swap;
        int w = -1, h = -1; // ignored: the box is written first
        s.FitImageToBox(c.which, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    s.SwapLeftRight = true;
    int w, h;
    EXPECT_DOUBLE_EQ(s.FitImageToBox(3, &w, &h), 0.18675);
}
