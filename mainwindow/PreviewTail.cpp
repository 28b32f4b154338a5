/*
 * Turns one paint's recorded mouse action into crop corners, then 1:1-view paging, then overlay
 * lines. Because of that order, the overlay already shows a corner picked in the same paint. Each
 * step that acts on a press resets MouseAction to none. A double click is left for Overlay, which
 * draws it green and clears the corner it took back.
 */
#include "mainwindow/PreviewTail.h"

#include "mainwindow/IntRange.h"

namespace {
enum { ActionNone = 0, ActionLeft = 1, ActionRight = 2, ActionDouble = 3 };

// Crop corners come from settings files too and may lie anywhere in the int
// range: positions are worked out wide and held within int.
int Trunc(long double v)
{
    return TruncToInt(v);
}

void PickCrop(PairvexState& s, double k)
{
    const bool dbl = s.MouseAction == ActionDouble;
    // Acts on a left press only while a corner is awaited, and on any double click.
    if (!((s.MouseAction == ActionLeft && s.CropPhase > CropIdle) || dbl))
        return;
    // A double click steps one phase back: it takes back the corner its
    // first press has just set.
    if (dbl && s.CropPhase <= CropAwaitSecond)
        ++s.CropPhase;
    int px, py;
    // The 1:1 view undoes the pan; the fitted view divides by the scale k.
    if (s.ActualSizeView) {
        px = ClampToInt(static_cast<long long>(s.MouseX) - s.PanX);
        py = ClampToInt(static_cast<long long>(s.MouseY) - s.PanY);
    } else {
        px = Trunc(s.MouseX / static_cast<long double>(k));
        py = Trunc(s.MouseY / static_cast<long double>(k));
    }
    if (s.CropPhase == CropAwaitFirst) {
        s.CropLeft = px;
        s.CropTop = py;
        if (!dbl) {
            s.CropPhase = CropAwaitSecond;
            s.MouseAction = ActionNone;
        }
    } else if (s.CropPhase == CropAwaitSecond) {
        s.CropRight = px;
        s.CropBottom = py;
        if (!dbl) {
            s.CropPhase = CropIdle;
            s.MouseAction = ActionNone;
        }
    } else if (!dbl) {
        s.MouseAction = ActionNone;
    }
}

void Page(PairvexState& s, int w, int h)
{
    // A right click always pages. A left click pages only when no corner is awaited, so one press
    // never both picks and pages.
    if (!(s.MouseAction == ActionRight || (s.MouseAction == ActionLeft && s.CropPhase == CropIdle)))
        return;
    int fw, fh;
    s.FitImageToBox(3, &fw, &fh);
    const int hw = fw / 2;
    const int hh = fh / 2;
    // A click moves the view half the fitted box towards its side. Example: with fw 800 and a
    // click at x 100, PanX goes from -1000 to -600, showing more of the left.
    s.PanX = SaturatingAdd(s.PanX, s.MouseX <= hw ? hw : -hw);
    s.PanY = SaturatingAdd(s.PanY, s.MouseY <= hh ? hh : -hh);
    s.MouseAction = ActionNone;
    // Keeps PanX within [fw - w, 0]; a composite narrower than the box ends up at 0.
    if (s.PanX < fw - w)
        s.PanX = fw - w;
    if (s.PanX > 0)
        s.PanX = 0;
    if (s.PanY < fh - h)
        s.PanY = fh - h;
    if (s.PanY > 0)
        s.PanY = 0;
}

void Overlay(PairvexState& s, int w, int h, double k, std::vector<OverlayLine>& lines)
{
    // A corner of 0 counts as unset: an unset right or bottom runs the line to the composite's or
    // the preview's edge.
    if (s.CropLeft == 0 && s.CropRight == 0)
        return;
    int x1, y1, x2, y2;
    bool left = true, top = true, right = true, bottom = true;
    if (!s.ActualSizeView) {
        x1 = Trunc(s.CropLeft * static_cast<long double>(k));
        y1 = Trunc(s.CropTop * static_cast<long double>(k));
        x2 = s.CropRight != 0 ? Trunc(s.CropRight * static_cast<long double>(k)) : w;
        y2 = s.CropBottom != 0 ? Trunc(s.CropBottom * static_cast<long double>(k)) : h;
    } else {
        x1 = ClampToInt(static_cast<long long>(s.CropLeft) + s.PanX);
        y1 = ClampToInt(static_cast<long long>(s.CropTop) + s.PanY);
        x2 = s.CropRight != 0 ? ClampToInt(static_cast<long long>(s.CropRight) + s.PanX) : s.PreviewWidth;
        y2 = s.CropBottom != 0 ? ClampToInt(static_cast<long long>(s.CropBottom) + s.PanY) : s.PreviewHeight;
        // Clip to the preview area; an edge that was cut off is not drawn.
        const int pw = s.PreviewWidth, ph = s.PreviewHeight;
        auto hideAll = [&] { left = top = right = bottom = false; };
        // x1 beyond the left edge hides only the left line; beyond the right edge, the whole
        // rectangle is outside and nothing is drawn.
        if (x1 < 0) { x1 = 0; left = false; }
        if (x1 > pw) { x1 = pw; hideAll(); }
        if (x2 < 0) { x2 = 0; hideAll(); }
        if (x2 > pw) { x2 = pw; right = false; }
        if (y1 < 0) { y1 = 0; top = false; }
        if (y1 > ph) { y1 = ph; hideAll(); }
        if (y2 < 0) { y2 = 0; hideAll(); }
        if (y2 > ph) { y2 = ph; bottom = false; }
    }
    const OverlayPen solid = s.MouseAction == ActionDouble ? PenSolidGreen : PenSolidWhite;
    // Black dashes over a solid line make a black-and-white dashed edge.
    for (OverlayPen pen : {solid, PenBlackDashed}) {
        if (left)
            lines.push_back({x1, y1, x1, y2, pen});
        if (top)
            lines.push_back({x1, y1, x2, y1, pen});
    }
    // The right and bottom edges are drawn only once the bottom is set.
    if (s.CropBottom != 0) {
        for (OverlayPen pen : {solid, PenBlackDashed}) {
            if (right)
                lines.push_back({x2, y1, x2, y2, pen});
            if (bottom)
                lines.push_back({x1, y2, x2, y2, pen});
        }
    }
    if (s.MouseAction == ActionDouble) {
        if (s.CropPhase == CropAwaitFirst)
            s.CropLeft = s.CropTop = 0;
        else if (s.CropPhase == CropAwaitSecond)
            s.CropRight = s.CropBottom = 0;
        s.MouseAction = ActionNone;
    }
}
} // namespace

PreviewPlan RunPreviewTail(PairvexState& s, int w, int h, double k)
{
    PreviewPlan plan;
    PickCrop(s, k);
    if (s.ActualSizeView) {
        Page(s, w, h);
        plan.drawX = s.PanX;
        plan.drawY = s.PanY;
    }
    Overlay(s, w, h, k, plan.lines);
    return plan;
}
