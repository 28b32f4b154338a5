// Checks that a shown window holds its controls as GTK draws them: each text
// reads whole in its control's own font with the control's own padding,
// every control lies inside the client area and none stands on another.
#ifndef PAIRVEX_TEXTFIT_H
#define PAIRVEX_TEXTFIT_H

#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "GuiTest.h"
#include "dialogs/Fitting.h"

// Whether a window is of a kind. (The toolkit's wxDynamicCast downcasts
// before it checks, which the undefined-behaviour sanitizer reports.)
template <class T>
bool IsA(const wxWindow* window)
{
    return dynamic_cast<const T*>(window) != nullptr;
}

inline std::string Describe(wxWindow* w)
{
    return Utf8(w->GetName() + wxT(" \"") + w->GetLabel() + wxT("\""));
}

// Checks every child of a shown window.
inline void ExpectEveryTextReadsWhole(wxWindow* window)
{
    Pump(100);
    ASSERT_TRUE(window->IsShownOnScreen());
    const wxSize client = window->GetClientSize();
    std::vector<wxWindow*> children(window->GetChildren().begin(), window->GetChildren().end());
    int texts = 0;
    for (wxWindow* c : children) {
        SCOPED_TRACE(Describe(c));
        const wxRect r = c->GetRect();
        EXPECT_TRUE(wxRect(client).Contains(r)) << "outside the client area " << client.x << "x" << client.y;

        const wxSize need = TextNeed(c);
        if (need.x > 0 || need.y > 0)
            ++texts;
        EXPECT_LE(need.x, r.width);
        EXPECT_LE(need.y, r.height);
        // What GTK reports as needed covers the text itself, measured in the
        // control's own font.
        const bool labelled = (IsA<wxButton>(c) && !IsA<wxBitmapButton>(c)) || IsA<wxCheckBox>(c) ||
                              IsA<wxStaticText>(c);
        if (labelled && !c->GetLabel().empty()) {
            const wxSize extent = c->GetTextExtent(c->GetLabel());
            EXPECT_LE(extent.x, need.x);
            EXPECT_LE(extent.y, need.y);
            EXPECT_LE(extent.x, r.width);
        }
        // A text does not run into the window's edge.
        if (IsA<wxStaticText>(c) && need.x > 0) {
            EXPECT_LE(r.x + need.x + kTextEdgeMargin, client.x) << "at the right edge";
        }
        if (IsA<wxSlider>(c) || IsA<wxCheckBox>(c)) {
            EXPECT_GE(r.height, c->GetBestSize().y) << "below GTK's least height";
            EXPECT_GE(r.width, c->GetBestSize().x);
        }

        // Nothing stands on anything else, but a box holds what it frames.
        for (wxWindow* other : children) {
            if (other == c)
                continue;
            const wxRect o = other->GetRect();
            if (IsA<wxStaticBox>(c) || IsA<wxStaticBox>(other)) {
                const bool framed =
                    (IsA<wxStaticBox>(other) && o.Contains(r)) || (IsA<wxStaticBox>(c) && r.Contains(o));
                if (framed || !r.Intersects(o))
                    continue;
                // Two boxes, or a control half in a box.
                ADD_FAILURE() << "crosses " << Describe(other);
                continue;
            }
            EXPECT_FALSE(r.Intersects(o)) << "overlaps " << Describe(other);
        }
    }
    EXPECT_GT(texts, 0);
}

#endif
