// Arithmetic at the ends of the int range: the saturating helpers, and the
// preview's crop picking and overlay with crops and pans that a settings
// file or a far pan can bring.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "mainwindow/IntRange.h"
#include "mainwindow/PreviewTail.h"

TEST(IntRange, StepsAndConversionsStopAtTheLimits)
{
    struct Add {
        int a, b, sum;
    };
    const Add adds[] = {
        {INT_MIN, -5, INT_MIN}, {INT_MIN + 3, -5, INT_MIN}, {INT_MIN + 5, -5, INT_MIN}, {INT_MIN + 6, -5, INT_MIN + 1},
        {INT_MAX, 10, INT_MAX}, {INT_MAX - 9, 10, INT_MAX}, {INT_MAX - 10, 10, INT_MAX}, {INT_MAX - 11, 10, INT_MAX - 1},
        {INT_MAX, INT_MIN, -1}, {INT_MIN, INT_MIN, INT_MIN}, {-7, 3, -4},
    };
    for (const Add& c : adds)
        EXPECT_EQ(SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;

    struct Trunc {
        long double v;
        int expected;
    };
    const Trunc truncs[] = {
        {2147483646.9L, INT_MAX - 1}, {2147483647.0L, INT_MAX}, {2147483647.9L, INT_MAX}, {2147483648.0L, INT_MAX},
        {1e300L, INT_MAX},            {-2147483647.9L, INT_MIN + 1}, {-2147483648.0L, INT_MIN},
        {-2147483648.9L, INT_MIN},    {-1e300L, INT_MIN},           {-0.9L, 0},
        {0.9L, 0},                    {HUGE_VALL, INT_MAX},         {-HUGE_VALL, INT_MIN},
        {NAN, 0},
    };
    for (const Trunc& c : truncs)
        EXPECT_EQ(TruncToInt(c.v), c.expected) << static_cast<double>(c.v);

    EXPECT_EQ(ClampToInt(1LL << 40), INT_MAX);
    EXPECT_EQ(ClampToInt(-(1LL << 40)), INT_MIN);
    EXPECT_EQ(ClampToInt(-12), -12);
}

TEST(PreviewTailLimits, CropOverlayAtTheLimitsIsClippedToTheArea)
{
    PairvexState s;
    s.PreviewWidth = 100;
    s.PreviewHeight = 80;
    s.ActualSizeView = true;
    s.PanX = s.PanY = -5;
    s.CropLeft = s.CropTop = INT_MIN;
    s.CropRight = s.CropBottom = INT_MAX;
    const PreviewPlan plan = RunPreviewTail(s, 300, 200, 1.0);
    // Left and top edges lie far outside: cut to 0 and hidden; the right and
    // bottom ones beyond the area: cut to its size and hidden too.
    EXPECT_TRUE(plan.lines.empty());

    s.CropLeft = 10;
    s.CropTop = INT_MIN;
    s.CropRight = INT_MAX;
    s.CropBottom = 50;
    const PreviewPlan part = RunPreviewTail(s, 300, 200, 1.0);
    // Only the left edge from the top of the area and the bottom edge to its
    // right end remain.
    ASSERT_EQ(part.lines.size(), 4u);
    EXPECT_EQ(part.lines[0].x1, 5);
    EXPECT_EQ(part.lines[0].y1, 0);
    EXPECT_EQ(part.lines[0].y2, 45);
    EXPECT_EQ(part.lines[2].x1, 5);
    EXPECT_EQ(part.lines[2].x2, 100);
    EXPECT_EQ(part.lines[2].y1, 45);
}

TEST(PreviewTailLimits, CornerPickedAtATinyScaleStopsAtTheLimit)
{
    PairvexState s;
    s.PreviewWidth = 100;
    s.PreviewHeight = 80;
    s.CropPhase = CropAwaitFirst;
    s.MouseX = 50;
    s.MouseY = 0;
    s.MouseAction = 1;
    RunPreviewTail(s, 1, 1, 1e-12);
    EXPECT_EQ(s.CropLeft, INT_MAX);
    EXPECT_EQ(s.CropTop, 0);

    // In the 1:1 view a pan far out is taken away from the press position.
    PairvexState v;
    v.PreviewWidth = 100;
    v.PreviewHeight = 80;
    v.ActualSizeView = true;
    v.CropPhase = CropAwaitFirst;
    v.MouseX = 10;
    v.MouseY = 5;
    v.PanX = INT_MIN;
    v.PanY = -3;
    v.MouseAction = 1;
    RunPreviewTail(v, 100, 80, 1.0);
    EXPECT_EQ(v.CropLeft, INT_MAX);
    EXPECT_EQ(v.CropTop, 8);
}
