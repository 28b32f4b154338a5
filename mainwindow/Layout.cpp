#include "mainwindow/Layout.h"

#include <algorithm>
#include <climits>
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

PixelRect Transposed(const PixelRect& r)
{
    return {r.y, r.x, r.height, r.width};
}

namespace {
bool Encloses(const PixelRect& outer, const PixelRect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Where an item lacks room: the line from which what stands below must move
// down, and by how much (0: it has its room).
struct Lack {
    int line = 0;
    int by = 0;
};

Lack LackOf(const std::vector<RoomItem>& items, size_t self, int clientHeight)
{
    const RoomItem& item = items[self];
    const PixelRect& r = item.rect;
    if (item.kind != RoomItem::Text)
        return {r.y + r.height, std::max(0, item.need - r.height)};
    // The nearest item below the text that reaches into its band.
    int line = clientHeight;
    for (size_t i = 0; i < items.size(); ++i) {
        const PixelRect& s = items[i].rect;
        if (i == self || (items[i].kind == RoomItem::Frame && Encloses(s, r)))
            continue;
        const bool under = s.x < r.x + r.width && s.x + s.width > r.x;
        if (under && s.y > r.y)
            line = std::min(line, s.y);
    }
    return {line, std::max(0, r.y + r.height - line)};
}
} // namespace

int MakeRoomDown(std::vector<RoomItem>& items, int clientHeight)
{
    std::vector<bool> frames;
    for (const RoomItem& item : items)
        frames.push_back(item.kind == RoomItem::Frame);
    // Each pass settles the topmost line where room lacks; moving what
    // stands below never takes room from anything above, so the passes end.
    for (size_t pass = 0; pass <= items.size(); ++pass) {
        std::vector<Lack> lacks;
        int line = INT_MAX;
        int by = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            lacks.push_back(LackOf(items, i, clientHeight));
            const Lack& l = lacks.back();
            if (l.by == 0 || l.line > line)
                continue;
            by = l.line < line ? l.by : std::max(by, l.by);
            line = l.line;
        }
        if (by == 0)
            break;
        std::vector<PixelRect> rects;
        for (const RoomItem& item : items)
            rects.push_back(item.rect);
        InsertRows(rects, frames, line, by);
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].rect = rects[i];
            if (items[i].kind != RoomItem::Text && lacks[i].line == line)
                items[i].rect.height += lacks[i].by;
        }
        clientHeight += by;
    }
    return clientHeight;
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

namespace {
// The shares of the window: the preview's share P of the outer width, the
// column's width T and its thumbnails' height M, and the preview's height.
struct Shares {
    int P, T, M, previewHeight;
};

Shares DrawnShares(int W, int H, float previewFraction)
{
    Shares s;
    s.P = static_cast<int>(static_cast<double>(W) * static_cast<double>(previewFraction));
    s.T = W - s.P - 13;
    s.M = ThumbHeightFor(s.T);
    s.previewHeight = H - 53;
    return s;
}

MainLayout Place(int W, const Shares& s, const LayoutScale& scale)
{
    MainLayout l;
    const int P = s.P;
    const int T = s.T;
    const int M = s.M;
    const int X0 = P + 3;
    l.P = P;
    l.PreviewWidth = P - 3;
    l.PreviewHeight = s.previewHeight;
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
        {kMainPreviewId, 3, 3, P - 3, s.previewHeight, true}, // preview panel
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
} // namespace

MainLayout ComputeMainLayout(int W, int H, float previewFraction, const LayoutScale& scale)
{
    return Place(W, DrawnShares(W, H, previewFraction), scale);
}

namespace {
bool Overlap(const LayoutPlacement& a, const LayoutPlacement& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Whether every sized control of a layout (the preview panel too, or not)
// lies inside the client area, is not empty and stands clear of the others.
bool LayoutFits(const MainLayout& l, int clientWidth, int clientHeight, bool withPreview)
{
    std::vector<const LayoutPlacement*> placed;
    for (const LayoutPlacement& p : l.items) {
        if (!p.sized || (p.id == kMainPreviewId && !withPreview))
            continue;
        if (p.width < 1 || p.height < 1 || p.x < 0 || p.y < 0 || p.x + p.width > clientWidth ||
            p.y + p.height > clientHeight)
            return false;
        for (const LayoutPlacement* q : placed)
            if (Overlap(p, *q))
                return false;
        placed.push_back(&p);
    }
    return true;
}
} // namespace

MainLayout FitMainLayout(int W, int H, float previewFraction, const LayoutScale& scale, const ClientRoom& room)
{
    const Shares drawn = DrawnShares(W, H, previewFraction);
    if (!LayoutFits(Place(W, drawn, LayoutScale()), room.width, room.height, false))
        return Place(W, drawn, scale);

    // Across: the column widens, and the preview narrows by as much, until
    // the picture buttons end a grid gap before the tall button at the
    // window's right edge, and the text buttons hold their labels. The
    // column's left edge is W - 10 - T, the tall button's W - s(30).
    const auto sx = [&](int k) { return ScaleLength(k, scale.x); };
    const auto sy = [&](int k) { return ScaleLength(k, scale.y); };
    Shares s = drawn;
    const int needed = std::max(sx(149) + sx(20) + sx(3) + sx(30) - 10, room.textButtonWidth);
    if (s.T < needed) {
        s.T = needed;
        s.P = W - 13 - s.T;
    }
    s.M = ThumbHeightFor(s.T);

    // Down: the thumbnails give up height until the rows below them end a
    // margin above the client area's bottom edge; the preview ends there too.
    const int rowsBelow = sy(216) + sy(kMainButtonHeight); // from 2M to the bottom of "Save 3D Image"
    const int bottom = room.height - kMainMargin;
    if (2 * s.M + rowsBelow > bottom)
        s.M = (bottom - rowsBelow) / 2;
    s.previewHeight = std::min(s.previewHeight, bottom - kMainMargin);

    const MainLayout fitted = Place(W, s, scale);
    // Text too large for the window to hold at all: the layout as drawn.
    if (!LayoutFits(fitted, room.width, room.height, true))
        return Place(W, drawn, scale);
    return fitted;
}
