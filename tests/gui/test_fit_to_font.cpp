// Every window as GTK draws it in its default font with the Czech labels:
// each text reads whole in its control's own font with the control's own
// padding, no label runs under a neighbour, and the slider is drawn.
#include "ExtraTools.h"
#include "GuiTest.h"
#include "TextFit.h"
#include "dialogs/About.h"
#include "dialogs/Batch.h"
#include "dialogs/Extra.h"
#include "dialogs/Spextra.h"

namespace {

class FitToFontTest : public MainWindowTest {};

} // namespace

TEST_F(FitToFontTest, MainWindow)
{
    // The program starts maximised; these are common screen sizes (without a
    // window manager the window takes the size it is given), with either
    // share of the preview.
    for (bool wide : {false, true}) {
        if (wide)
            ChooseMenu(frame, 1081);
        ASSERT_EQ(frame->PreviewFraction, wide ? static_cast<float>(0.8) : 0.75f);
        for (const wxSize& size : {wxSize(1024, 768), wxSize(1366, 768), wxSize(1920, 1080)}) {
            SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << (wide ? " wide preview" : ""));
            frame->SetSize(size);
            Pump(150);
            ExpectEveryTextReadsWhole(frame);
        }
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
    Spextra* tools = OpenExtraTools(frame);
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
