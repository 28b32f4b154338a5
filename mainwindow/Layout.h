// Proportional layout of the main window: every position and size follows
// from the window's outer size and the preview's share of its width.
#ifndef PAIRVEX_LAYOUT_H
#define PAIRVEX_LAYOUT_H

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

// Computes the layout for an outer size W x H and a preview fraction.
MainLayout ComputeMainLayout(int outerWidth, int outerHeight, float previewFraction);

// The thumbnail height for a thumbnail width: seven tenths, taken from the
// exact product with the double nearest to 0.7 (so 250 gives 174).
int ThumbHeightFor(int thumbWidth);

#endif
