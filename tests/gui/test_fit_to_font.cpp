// Every window as GTK draws it in its default font with the Czech labels:
// each text reads whole in its control's own font with the control's own
// padding, no label runs under a neighbour, and the slider is drawn.
#include <wx/bmpbuttn.h>
#include <wx/slider.h>
#include <wx/statbox.h>

#include "GuiTest.h"
#include "dialogs/About.h"
#include "dialogs/Batch.h"
#include "dialogs/Extra.h"
#include "dialogs/Fitting.h"
#include "dialogs/Spextra.h"

namespace {

// Whether a window is of a kind. (The toolkit's wxDynamicCast downcasts
// before it checks, which the undefined-behaviour sanitizer reports.)
template <class T>
bool Is(const wxWindow* window)
{
    return dynamic_cast<const T*>(window) != nullptr;
}


std::string Describe(wxWindow* w)
{
    return Utf8(w->GetName() + wxT(" \"") + w->GetLabel() + wxT("\""));
}

bool Encloses(const wxRect& outer, const wxRect& inner)
{
    return outer.Contains(inner.GetTopLeft()) && outer.Contains(inner.GetBottomRight());
}

// Checks every child of a shown window.
void ExpectEveryTextReadsWhole(wxWindow* window)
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
        const bool labelled = (Is<wxButton>(c) && !Is<wxBitmapButton>(c)) ||
                              Is<wxCheckBox>(c) || Is<wxStaticText>(c);
        if (labelled && !c->GetLabel().empty()) {
            const wxSize extent = c->GetTextExtent(c->GetLabel());
            EXPECT_LE(extent.x, need.x);
            EXPECT_LE(extent.y, need.y);
            EXPECT_LE(extent.x, r.width);
        }
        if (Is<wxSlider>(c) || Is<wxCheckBox>(c)) {
            EXPECT_GE(r.height, c->GetBestSize().y) << "below GTK's least height";
            EXPECT_GE(r.width, c->GetBestSize().x);
        }

        // Nothing stands on anything else, but a box holds what it frames.
        for (wxWindow* other : children) {
            if (other == c)
                continue;
            const wxRect o = other->GetRect();
            if (Is<wxStaticBox>(c) || Is<wxStaticBox>(other)) {
                const bool framed = (Is<wxStaticBox>(other) && Encloses(o, r)) ||
                                    (Is<wxStaticBox>(c) && Encloses(r, o));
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

class FitToFontTest : public MainWindowTest {};

} // namespace

TEST_F(FitToFontTest, MainWindow)
{
    // The program starts maximised; these are common screen sizes (without a
    // window manager the window takes the size it is given).
    for (const wxSize& size : {wxSize(1024, 768), wxSize(1366, 768), wxSize(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        frame->SetSize(size);
        Pump(150);
        ExpectEveryTextReadsWhole(frame);
    }
}

TEST_F(FitToFontTest, ExtraFunctions)
{
    Extra* dlg = new Extra(frame, 1, wxT("Extra"));
    dlg->Show();
    ExpectEveryTextReadsWhole(dlg);
    // The slider is drawn: GTK's least height for it.
    EXPECT_GE(dlg->WxSlider1->GetSize().y, dlg->WxSlider1->GetBestSize().y);
    dlg->Destroy();
    Pump();
}

TEST_F(FitToFontTest, ExtraTools)
{
    ChooseMenu(frame, 1079);
    Spextra* tools = nullptr;
    for (wxWindow* child : frame->GetChildren())
        if (Spextra* s = dynamic_cast<Spextra*>(child))
            tools = s;
    ASSERT_NE(tools, nullptr);
    ExpectEveryTextReadsWhole(tools);
    // It stands on the screen beside the main window's right edge.
    const wxRect screen(wxGetDisplaySize());
    EXPECT_TRUE(screen.Contains(tools->GetScreenRect()));
    Click(tools->WxButton5);
    Pump();
}

TEST_F(FitToFontTest, BatchProgressWithTheLongestNumbers)
{
    Batch* box = new Batch(frame, 1, wxT("Batch"), wxDefaultPosition, wxDefaultSize, wxCAPTION);
    box->Show();
    box->SetText(4, wxT("99999"));
    box->SetText(3, wxT("99999"));
    ExpectEveryTextReadsWhole(box);
    // Everything fits as drawn: the box keeps its geometry.
    EXPECT_EQ(box->Scale.x, 1.0);
    EXPECT_EQ(box->Scale.y, 1.0);
    delete box;
    Pump();
}

TEST_F(FitToFontTest, About)
{
    About* about = new About(frame, 1, wxT("About"));
    about->Show();
    ExpectEveryTextReadsWhole(about);
    EXPECT_EQ(about->Scale.x, 1.0);
    EXPECT_EQ(about->Scale.y, 1.0);
    about->Destroy();
    Pump();
}
