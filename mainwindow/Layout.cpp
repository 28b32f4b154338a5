#include "mainwindow/Layout.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Fitting fixed geometry to the font
// ---------------------------------------------------------------------------

int ScaleLength(int length, double factor)
{
    return static_cast<int>(std::lround(length * factor));
}

PixelRect ScaleRect(const PixelRect& r, const LayoutScale& scale)
{
    const int left = ScaleLength(r.x, scale.x);
    const int top = ScaleLength(r.y, scale.y);
    return {left, top, ScaleLength(r.x + r.width, scale.x) - left, ScaleLength(r.y + r.height, scale.y) - top};
}

bool RoomsFit(const std::vector<TextRoom>& rooms, double factor)
{
    for (const TextRoom& room : rooms) {
        const int scaled = ScaleLength(room.start + room.length, factor) - ScaleLength(room.start, factor);
        if (scaled < room.need)
            return false;
    }
    return true;
}

double AxisFactor(const std::vector<TextRoom>& rooms)
{
    if (RoomsFit(rooms, 1.0))
        return 1.0;
    double factor = 1.0;
    for (const TextRoom& room : rooms) {
        if (room.length > 0)
            factor = std::max(factor, static_cast<double>(room.need) / room.length);
    }
    // Only the last bit of a quotient can still cost a pixel; a room of no
    // length never fits, and the search stops there.
    const double kStep = 1.0 / 512;
    const double kLimit = 8.0;
    while (!RoomsFit(rooms, factor) && factor < kLimit)
        factor += kStep;
    return factor;
}

void InsertRows(std::vector<PixelRect>& rects, const std::vector<bool>& frames, int atY, int by)
{
    for (size_t i = 0; i < rects.size(); ++i) {
        PixelRect& r = rects[i];
        const bool frame = i < frames.size() && frames[i];
        if (r.y >= atY)
            r.y += by;
        else if (frame && r.y + r.height > atY)
            r.height += by;
    }
}

// ---------------------------------------------------------------------------
// The main window
// ---------------------------------------------------------------------------

int ThumbHeightFor(int thumbWidth)
{
    // The product must not be rounded to double first: 250 x 0.7 would come
    // out as exactly 175 instead of a hair below it.
    return static_cast<int>(static_cast<long double>(thumbWidth) * 0.7);
}

MainLayout ComputeMainLayout(int W, int H, float previewFraction, const LayoutScale& scale)
{
    MainLayout l;
    const int P = static_cast<int>(static_cast<double>(W) * static_cast<double>(previewFraction));
    const int T = W - P - 13;
    const int M = ThumbHeightFor(T);
    const int X0 = P + 3;
    l.P = P;
    l.PreviewWidth = P - 3;
    l.PreviewHeight = H - 53;
    l.ThumbWidth = T;
    l.ThumbHeight = M;

    // The column's fixed steps, scaled: a picture-button column `k` pixels
    // right of the column's left edge, a row `k` pixels below 2M.
    const auto col = [&](int k) { return X0 + ScaleLength(k, scale.x); };
    const auto row = [&](int k) { return 2 * M + ScaleLength(k, scale.y); };
    const auto below = [&](int k) { return M + ScaleLength(k, scale.y); };
    const int bw = ScaleLength(20, scale.x); // picture buttons
    const int bh = ScaleLength(20, scale.y);
    const int th = ScaleLength(kMainButtonHeight, scale.y); // text buttons

    const LayoutPlacement items[MainLayout::kCount] = {
        {1043, 3, 3, P - 3, H - 53, true},                 // preview panel
        {1041, X0, 3, T, M, true},                         // left thumbnail
        {1035, X0, below(6), T, th, true},                 // Open Left Image
        {1042, X0, below(29), T, M, true},                 // right thumbnail
        {1036, X0, row(32), T, th, true},                  // Open Right Image
        {1037, X0, row(55), T, th, true},                  // Create 3D Image
        {1062, X0, row(216), T, th, true},                 // Save 3D Image
        {1045, col(46), row(78), bw, bh, true},            // up, thick
        {1044, col(46), row(101), bw, bh, true},           // up, thin
        {1055, col(46), row(147), bw, bh, true},           // down, thin
        {1056, col(46), row(170), bw, bh, true},           // down, thick
        {1052, col(0), row(124), bw, bh, true},            // left, thick
        {1050, col(23), row(124), bw, bh, true},           // left, thin
        {1083, col(46), row(124), bw, bh, true},           // drag-to-align
        {1053, col(69), row(124), bw, bh, true},           // right, thin
        {1054, col(92), row(124), bw, bh, true},           // right, thick
        {1047, col(0), row(78), bw, bh, true},             // counter-clockwise, thick
        {1046, col(23), row(101), bw, bh, true},           // counter-clockwise, thin
        {1048, col(69), row(101), bw, bh, true},           // clockwise, thin
        {1049, col(92), row(78), bw, bh, true},            // clockwise, thick
        {1058, col(46), row(193), bw, bh, true},           // size down, thick
        {1059, col(69), row(193), bw, bh, true},           // size down, thin
        {1060, col(92), row(193), bw, bh, true},           // size up, thin
        {1061, col(115), row(193), bw, bh, true},          // size up, thick
        {1074, col(149), row(193), bw, bh, true},          // 1:1 view
        {1075, col(149), row(170), bw, bh, true},          // crop
        {1077, col(149), row(147), bw, bh, true},          // Extra Tools
        {1084, col(126), row(78), bw, bh, true},           // previous pair
        {1085, col(149), row(78), bw, bh, true},           // next pair
        {1057, W - ScaleLength(30, scale.x), row(78), bw, ScaleLength(112, scale.y), true}, // Extra Functions
        {1078, X0, row(199), 0, 0, false},                 // "Size:" label, only moved
    };
    for (int i = 0; i < MainLayout::kCount; ++i)
        l.items[i] = items[i];
    return l;
}
