// Proportional layout of the main window: every position and size follows
// from the window's outer size and the preview's share of its width. Also
// the arithmetic that fits a window's fixed pixel geometry to its font.
#ifndef PAIRVEX_LAYOUT_H
#define PAIRVEX_LAYOUT_H

#include <vector>

// ---------------------------------------------------------------------------
// Fitting fixed geometry to the font
// ---------------------------------------------------------------------------

// Factors by which a window's fixed geometry is scaled along each axis.
struct LayoutScale {
    double x = 1.0;
    double y = 1.0;
};

// A length scaled to whole pixels.
int ScaleLength(int length, double factor);

struct PixelRect {
    int x, y, width, height;
};

inline bool operator==(const PixelRect& a, const PixelRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A rectangle scaled by its edges, so that neighbours that touched still touch.
PixelRect ScaleRect(const PixelRect& r, const LayoutScale& scale);

// The room a text has along one axis at scale 1 (from `start`, `length`
// pixels long) and what it needs there.
struct TextRoom {
    int start;
    int length;
    int need;
};

// Whether every room, scaled by its edges, holds its text at `factor`.
bool RoomsFit(const std::vector<TextRoom>& rooms, double factor);

// The factor for one axis: 1 when every text fits as drawn, otherwise the
// least factor at which every room, unrounded, holds its text (rounding both
// edges of a room then never takes a pixel from it).
double AxisFactor(const std::vector<TextRoom>& rooms);

// Makes room below a control that grows downwards by `by` pixels from its
// bottom edge `atY`: what stands at or below `atY` moves down by `by`, and a
// frame (`frames[i]` set) that reaches down past `atY` grows by `by`, so a
// box around the control keeps holding it. Nothing else changes.
void InsertRows(std::vector<PixelRect>& rects, const std::vector<bool>& frames, int atY, int by);

// A control of a window with fixed geometry, when room is made for it along
// one axis. The axis is written as rows (y and height); room across is made
// the same way on transposed rectangles.
struct RoomItem {
    enum Kind { Control, Frame, Text };
    Kind kind = Control;
    PixelRect rect;   // a text: its natural size, at its place
    int need = 0;     // a control or frame: the least height it needs
};

// Makes room downwards, the topmost line first: a control (or frame) that is
// shorter than it needs grows to its need from its bottom edge, and what
// stands below a text within the text's height (in the text's band; a frame
// around the text is no obstacle) moves clear of it. At each line what stands
// below moves down as InsertRows moves it. Returns the client height, grown
// by as much as the rows moved down.
int MakeRoomDown(std::vector<RoomItem>& items, int clientHeight);

// A rectangle with its axes swapped.
PixelRect Transposed(const PixelRect& r);

// ---------------------------------------------------------------------------
// The main window
// ---------------------------------------------------------------------------

struct LayoutPlacement {
    int id;          // control or panel id
    int x, y;        // position in the client area
    int width, height; // ignored when `sized` is false
    bool sized;
};

struct MainLayout {
    int P = 0;       // preview share of the outer width
    int PreviewWidth = 0;
    int PreviewHeight = 0;
    int ThumbWidth = 0;
    int ThumbHeight = 0;
    static const int kCount = 31;
    LayoutPlacement items[kCount];
};

// Computes the layout for an outer size W x H and a preview fraction. The
// control column's fixed pixel steps (button heights, the picture-button
// grid, the label's place) are scaled by `scale`; the shares of the window
// are not.
MainLayout ComputeMainLayout(int outerWidth, int outerHeight, float previewFraction,
                             const LayoutScale& scale = LayoutScale());

// The preview panel's id, and its margin at the client area's edges.
const int kMainPreviewId = 1043;
const int kMainMargin = 3;

// What the main window's client area offers the layout, and the width its
// text buttons need to show their labels whole.
struct ClientRoom {
    int width = 0;
    int height = 0;
    int textButtonWidth = 0;
};

// The layout the main window uses. Where the layout as drawn (unscaled)
// holds its control column inside the client area, no control on another,
// the scaled column is made to fit there too, at the preview's cost:
// - across, the column widens and the preview narrows until the picture
//   buttons stand a grid gap apart from the tall button at the right edge
//   and the text buttons hold their labels;
// - down, the thumbnails (seven tenths of the column's width) give up
//   height until "Save 3D Image" ends kMainMargin above the client area's
//   bottom edge; the preview ends there too.
// A window that is too small for the column as drawn, or for that text
// even so, gets ComputeMainLayout's layout, scaled.
MainLayout FitMainLayout(int outerWidth, int outerHeight, float previewFraction, const LayoutScale& scale,
                         const ClientRoom& room);

// The room of the "Size:" label left of the size row, along each axis, and
// the height of the text buttons, at scale 1.
const int kMainLabelRoomWidth = 46;
const int kMainLabelRoomHeight = 17;
const int kMainButtonHeight = 20;

// The thumbnail height for a thumbnail width: seven tenths, taken from the
// exact product with the double nearest to 0.7 (so 250 gives 174).
int ThumbHeightFor(int thumbWidth);

#endif
