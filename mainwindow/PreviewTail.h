// What the preview does with a composite before and while drawing it: crop
// picking from the recorded mouse action, paging in the 1:1 view, and the
// crop overlay's lines. Needs no window, so it can be tested alone.
#ifndef PAIRVEX_PREVIEWTAIL_H
#define PAIRVEX_PREVIEWTAIL_H

#include <vector>

#include "mainwindow/PairvexState.h"

enum OverlayPen { PenSolidWhite, PenSolidGreen, PenBlackDashed };

struct OverlayLine {
    int x1, y1, x2, y2;
    OverlayPen pen;
};

struct PreviewPlan {
    int drawX = 0; // where the composite's top-left corner is drawn
    int drawY = 0;
    std::vector<OverlayLine> lines; // drawn in this order over the composite
};

// Runs the preview's part of one paint for a composite of w x h pixels made
// at scale k: updates the crop, the pan and the pending mouse action in
// `state`, and returns where and what to draw.
PreviewPlan RunPreviewTail(PairvexState& state, int w, int h, double k);

#endif
