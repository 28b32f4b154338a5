#include "dialogs/Fitting.h"

#include <algorithm>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
// Whether a window is of a kind. (The toolkit's wxDynamicCast downcasts
// before it checks, which the undefined-behaviour sanitizer reports.)
template <class T>
bool Is(const wxWindow* window)
{
    return dynamic_cast<const T*>(window) != nullptr;
}
} // namespace

TextButton::TextButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                       const wxSize& size, const wxString& name)
    : wxButton(parent, id, label, pos, size, 0, wxDefaultValidator, name)
{
#ifdef __WXGTK3__
    GTKApplyCssStyle("button { padding: 0 4px; min-width: 0; min-height: 0; }");
#endif
}

wxSize TextButton::NeededSize() const
{
    return wxControl::DoGetBestSize();
}

wxSize TextNeed(wxWindow* control)
{
    if (const TextButton* button = dynamic_cast<const TextButton*>(control))
        return button->NeededSize();
    if (Is<wxBitmapButton>(control))
        return wxSize(0, 0);
    if (Is<wxButton>(control) || Is<wxCheckBox>(control))
        return control->GetBestSize();
    if (Is<wxStaticText>(control)) {
        if (control->GetLabel().empty())
            return wxSize(0, 0);
        // The natural size, a pixel wider than the text so GTK never wraps it.
        return control->GetBestSize();
    }
    if (Is<wxStaticBox>(control))
        return wxSize(control->GetBestSize().x, 0);
    if (Is<wxTextCtrl>(control))
        return wxSize(0, control->GetBestSize().y);
    return wxSize(0, 0);
}

namespace {
PixelRect RectOf(const wxWindow* w)
{
    const wxRect r = w->GetRect();
    return {r.x, r.y, r.width, r.height};
}

bool Encloses(const PixelRect& outer, const PixelRect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The room of a static text: up to the nearest control to its right that
// stands beside it, and down to the nearest one below it, or to the edge of
// the client area. A static box around it is no obstacle.
void StaticTextRooms(const std::vector<wxWindow*>& children, const std::vector<PixelRect>& rects, size_t self,
                     const wxSize& client, const wxSize& need, std::vector<TextRoom>& xRooms,
                     std::vector<TextRoom>& yRooms)
{
    const PixelRect text = {rects[self].x, rects[self].y, need.x, need.y};
    int right = client.x;
    int bottom = client.y;
    for (size_t i = 0; i < children.size(); ++i) {
        const PixelRect& s = rects[i];
        if (i == self || (Is<wxStaticBox>(children[i]) && Encloses(s, rects[self])))
            continue;
        const bool beside = s.y < text.y + text.height && s.y + s.height > text.y;
        const bool under = s.x < text.x + text.width && s.x + s.width > text.x;
        if (beside && s.x > text.x)
            right = std::min(right, s.x);
        if (under && s.y > text.y)
            bottom = std::min(bottom, s.y);
    }
    // A text that runs up to the window's edge keeps a margin from it, as it
    // keeps one from a neighbour by the neighbour's own padding.
    const int edgeMargin = right == client.x ? kTextEdgeMargin : 0;
    xRooms.push_back({text.x, right - text.x, need.x + edgeMargin});
    yRooms.push_back({text.y, bottom - text.y, need.y});
}

// A dialog as drawn, and what its controls need in their fonts.
struct DrawnDialog {
    std::vector<wxWindow*> children;
    std::vector<PixelRect> rects;
    std::vector<wxSize> needs; // TextNeed; for the slider, GTK's least height
    wxSize client;
};

struct Placement {
    std::vector<PixelRect> rects;
    wxSize client;
};

// The room items of the dialog along one axis, written as rows.
std::vector<RoomItem> RoomItems(const DrawnDialog& d, const std::vector<PixelRect>& rects, bool across)
{
    std::vector<RoomItem> items;
    for (size_t i = 0; i < d.children.size(); ++i) {
        RoomItem item;
        item.rect = across ? Transposed(rects[i]) : rects[i];
        if (Is<wxStaticText>(d.children[i]))
            item.kind = RoomItem::Text;
        else if (Is<wxStaticBox>(d.children[i]))
            item.kind = RoomItem::Frame;
        item.need = across ? d.needs[i].x : d.needs[i].y;
        items.push_back(item);
    }
    return items;
}

// The dialog's geometry scaled by `scale`: then, down and then across, a
// control still short of what it needs grows and what stands beyond it
// makes way (with the factors the labels need, only the slider does).
Placement Place(const DrawnDialog& d, const LayoutScale& scale)
{
    Placement p;
    for (size_t i = 0; i < d.children.size(); ++i) {
        PixelRect r = ScaleRect(d.rects[i], scale);
        // A static text keeps its natural size; only its place follows.
        if (Is<wxStaticText>(d.children[i])) {
            r.width = d.needs[i].x;
            r.height = d.needs[i].y;
        }
        p.rects.push_back(r);
    }
    std::vector<RoomItem> down = RoomItems(d, p.rects, false);
    const int height = MakeRoomDown(down, ScaleLength(d.client.y, scale.y));
    for (size_t i = 0; i < down.size(); ++i)
        p.rects[i] = down[i].rect;
    std::vector<RoomItem> across = RoomItems(d, p.rects, true);
    const int width = MakeRoomDown(across, ScaleLength(d.client.x, scale.x));
    for (size_t i = 0; i < across.size(); ++i)
        p.rects[i] = Transposed(across[i].rect);
    p.client = wxSize(width, height);
    return p;
}

// Pixels allowed for the borders of a dialog's frame beyond the maximised
// main window's.
const int kBorderAllowance = 4;

// The window manager's frame around the dialog. The toolkit knows it only
// once a window of the same kind was shown; until then the main window's
// frame (without its menu bar) stands for it. On a scaled screen the frame
// may take a fraction of a pixel more than the toolkit reports.
wxSize FrameAround(const wxDialog* dialog)
{
    wxSize frame = dialog->GetSize() - dialog->GetClientSize();
    if (const wxFrame* main = dynamic_cast<const wxFrame*>(wxGetTopLevelParent(dialog->GetParent()))) {
        wxSize mainFrame = main->GetSize() - main->GetClientSize();
        if (const wxMenuBar* bar = main->GetMenuBar())
            mainFrame.y -= bar->GetSize().y;
        // A maximised main window has no side or bottom border, which the
        // dialog's frame has: a few pixels more while the dialog's own frame
        // is not known, so that it never ends past the edge once it is.
        if (frame.x <= 0 && frame.y <= 0 && main->IsMaximized())
            mainFrame += wxSize(kBorderAllowance, kBorderAllowance);
        frame.x = std::max(frame.x, mainFrame.x);
        frame.y = std::max(frame.y, mainFrame.y);
    }
    if (dialog->GetContentScaleFactor() > 1.0) {
        frame.x += frame.x > 0 ? 1 : 0;
        frame.y += frame.y > 0 ? 1 : 0;
    }
    return frame;
}

// The largest factor from `full` down to 1 (in steps of 1/64) at which the
// dialog's length along one axis, with its frame, fits `room`; 1 where none.
double FactorThatFits(const DrawnDialog& d, LayoutScale scale, bool across, int frame, int room)
{
    double& factor = across ? scale.x : scale.y;
    const double full = factor;
    const double kStep = 1.0 / 64;
    for (factor = full; factor > 1.0; factor = std::max(1.0, factor - kStep)) {
        const wxSize client = Place(d, scale).client;
        if ((across ? client.x : client.y) + frame <= room)
            return factor;
    }
    return 1.0;
}

// Moves a shown dialog that sticks out of its display's work area (where
// its owner placed it) in by as little as needed. The window manager's frame
// may not be known yet when it is first shown; the guess stands in for it.
void KeepOnDisplay(wxDialog* dialog)
{
    const wxRect area = wxDisplay(dialog).GetClientArea();
    wxRect r = dialog->GetScreenRect();
    const wxSize withFrame = dialog->GetClientSize() + FrameAround(dialog);
    r.width = std::max(r.width, withFrame.x);
    r.height = std::max(r.height, withFrame.y);
    if (area.Contains(r))
        return;
    const int x = std::max(area.x, std::min(r.x, area.x + area.width - r.width));
    const int y = std::max(area.y, std::min(r.y, area.y + area.height - r.height));
    dialog->Move(x, y);
}
} // namespace

LayoutScale FitDialogToFont(wxDialog* dialog)
{
    DrawnDialog d;
    d.children.assign(dialog->GetChildren().begin(), dialog->GetChildren().end());
    for (wxWindow* child : d.children) {
        d.rects.push_back(RectOf(child));
        wxSize need = TextNeed(child);
        // GTK draws nothing of a slider below its least height.
        if (Is<wxSlider>(child))
            need.y = child->GetBestSize().y;
        d.needs.push_back(need);
    }
    d.client = dialog->GetClientSize();

    std::vector<TextRoom> xRooms, yRooms;
    for (size_t i = 0; i < d.children.size(); ++i) {
        const wxSize need = d.needs[i];
        if ((need.x <= 0 && need.y <= 0) || Is<wxSlider>(d.children[i]))
            continue;
        const PixelRect& r = d.rects[i];
        if (Is<wxStaticText>(d.children[i])) {
            StaticTextRooms(d.children, d.rects, i, d.client, need, xRooms, yRooms);
            continue;
        }
        if (need.x > 0)
            xRooms.push_back({r.x, r.width, need.x});
        if (need.y > 0)
            yRooms.push_back({r.y, r.height, need.y});
    }
    LayoutScale scale;
    scale.x = AxisFactor(xRooms);
    scale.y = AxisFactor(yRooms);

    // On a screen too small for the dialog so scaled, it is scaled less
    // along the axis that does not fit, down to its drawn size; a control
    // that is then short of its text's room grows, and the rows (or
    // columns) beyond it move on, so every label still reads whole.
    const wxRect area = wxDisplay(dialog).GetClientArea();
    const wxSize frame = FrameAround(dialog);
    const wxSize full = Place(d, scale).client + frame;
    if (full.y > area.height)
        scale.y = FactorThatFits(d, scale, false, frame.y, area.height);
    if (full.x > area.width)
        scale.x = FactorThatFits(d, scale, true, frame.x, area.width);
    const Placement p = Place(d, scale);

    for (size_t i = 0; i < d.children.size(); ++i) {
        const PixelRect& r = p.rects[i];
        if (Is<wxStaticText>(d.children[i]))
            d.children[i]->Move(r.x, r.y);
        else
            d.children[i]->SetSize(r.x, r.y, r.width, r.height);
    }
    if (p.client != d.client)
        dialog->SetClientSize(p.client);
    // Wherever its owner places it, the dialog is kept wholly on its display:
    // when it is shown, and when its size changes while shown (as when the
    // window manager's frame becomes known).
    dialog->Bind(wxEVT_SHOW, [dialog](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            KeepOnDisplay(dialog);
    });
    dialog->Bind(wxEVT_SIZE, [dialog](wxSizeEvent& event) {
        event.Skip();
        if (dialog->IsShown())
            KeepOnDisplay(dialog);
    });
    return scale;
}
