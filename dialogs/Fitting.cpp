#include "dialogs/Fitting.h"

#include <algorithm>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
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
    xRooms.push_back({text.x, right - text.x, need.x});
    yRooms.push_back({text.y, bottom - text.y, need.y});
}
} // namespace

LayoutScale FitDialogToFont(wxDialog* dialog)
{
    std::vector<wxWindow*> children(dialog->GetChildren().begin(), dialog->GetChildren().end());
    std::vector<PixelRect> rects;
    for (wxWindow* child : children)
        rects.push_back(RectOf(child));
    const wxSize client = dialog->GetClientSize();

    std::vector<TextRoom> xRooms, yRooms;
    for (size_t i = 0; i < children.size(); ++i) {
        const wxSize need = TextNeed(children[i]);
        if (need.x <= 0 && need.y <= 0)
            continue;
        const PixelRect& r = rects[i];
        if (Is<wxStaticText>(children[i])) {
            StaticTextRooms(children, rects, i, client, need, xRooms, yRooms);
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

    std::vector<bool> frames;
    for (size_t i = 0; i < children.size(); ++i) {
        rects[i] = ScaleRect(rects[i], scale);
        frames.push_back(Is<wxStaticBox>(children[i]));
    }
    int clientHeight = ScaleLength(client.y, scale.y);

    // GTK draws nothing of a slider below its minimum height; it grows
    // downwards and what stands below it makes way.
    for (size_t i = 0; i < children.size(); ++i) {
        if (!Is<wxSlider>(children[i]))
            continue;
        const int minimum = children[i]->GetBestSize().y;
        if (rects[i].height >= minimum)
            continue;
        const int by = minimum - rects[i].height;
        InsertRows(rects, frames, rects[i].y + rects[i].height, by);
        rects[i].height = minimum;
        clientHeight += by;
    }

    for (size_t i = 0; i < children.size(); ++i) {
        const PixelRect& r = rects[i];
        // A static text keeps its natural size; only its place follows.
        if (Is<wxStaticText>(children[i]))
            children[i]->Move(r.x, r.y);
        else
            children[i]->SetSize(r.x, r.y, r.width, r.height);
    }
    const wxSize fitted(ScaleLength(client.x, scale.x), clientHeight);
    if (fitted != client)
        dialog->SetClientSize(fitted);
    return scale;
}
