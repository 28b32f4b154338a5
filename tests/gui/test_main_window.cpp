// The main window: labels, commands, layout on paint and the thumbnails.
#include "GuiTest.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/rawbmp.h>

#include "mainwindow/Czech.h"
#include "mainwindow/Platform.h"

namespace {
// Pumps until the window has settled and no paint is pending.
void Settle()
{
    // Every layout and paint-count check calls this after a change, so that counts and sizes are
    // read from a window with no paint or resize still queued.
    Pump(150);
}

wxImage Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    // The constructor is told not to clear the pixels; the SetRGB over the full rectangle then
    // sets each of them, so every pixel carries the one colour and any sampled point shows which
    // picture was drawn.
    wxImage image(w, h, false);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    return image;
}

// Draws one panel's content through the window's own drawing code into a
// bitmap filled with grey first, and returns the result.
wxImage DrawnThumbnail(_PairvexFrm* frame, int which, int w, int h)
{
    // A 24-bit bitmap converts to an RGB image whose bytes can be compared exactly with IsColour.
    wxBitmap bitmap(w, h, 24);
    {
        // The inner scope destroys the memory DC, which releases the bitmap, before ConvertToImage
        // reads it.
        wxMemoryDC dc(bitmap);
        // Grey 128 is the ground: any pixel the thumbnail code leaves alone stays 128,128,128,
        // which the tests use to find where drawing stopped.
        dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
        dc.Clear();
        // The tests pass 1 for the left thumbnail and 2 for the right.
        frame->DrawThumbnail(which, dc);
    }
    return bitmap.ConvertToImage();
}

bool IsColour(const wxImage& image, int x, int y, unsigned char r, unsigned char g, unsigned char b)
{
    // Exact byte equality with no tolerance, so callers only sample solid colours that survive a
    // 24-bit bitmap unchanged.
    return image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
}
} // namespace

TEST_F(MainWindowTest, ShowsCzechLabels)
{
    EXPECT_EQ(frame->WxButton1->GetLabel(), Cz("Otevřít levý obraz"));
    EXPECT_EQ(frame->WxButton2->GetLabel(), Cz("Otevřít pravý obraz"));
    EXPECT_EQ(frame->WxButton3->GetLabel(), Cz("Vytvořit 3D obraz"));
    EXPECT_EQ(frame->WxButton4->GetLabel(), Cz("Uložit 3D obraz"));
    EXPECT_EQ(frame->WxStaticText1->GetLabel(), Cz("Velikost:"));

    wxMenuBar* bar = frame->GetMenuBar();
    // The bar shown by the frame must be the same object the frame keeps as MainMenuBar; ASSERT
    // stops the test here so the lookups below never run on a wrong or null bar.
    ASSERT_EQ(bar, frame->MainMenuBar);
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabelText(0), Cz("Soubor"));
    // The third menu's neighbour is compared with a plain string, not through Cz.
    EXPECT_EQ(bar->GetMenuLabelText(1), wxT("Extra"));
    EXPECT_EQ(bar->GetMenuLabelText(2), Cz("Nápověda"));
    const struct {
        int id;
        const char* label;
    } items[] = {
        {1066, "Otevřít levý obraz"}, {1067, "Otevřít pravý obraz"}, {1068, "Vytvořit 3D obraz"},
        {1069, "Uložit 3D obraz"},    {1070, "Konec"},               {1071, "Extra funkce"},
        {1079, "Extra nástroje"},     {1081, "Velikost displeje"},   {1072, "Ukaž nápovědu"},
        {1080, "Webová stránka Pairvex"}, {1073, "O programu"},
    };
    // Each id is looked up across the whole bar, and the id is streamed so a failing label names
    // its item.
    for (const auto& item : items)
        EXPECT_EQ(bar->GetLabel(item.id), Cz(item.label)) << item.id;
    // The counts 5 + 3 + 3 = 11 match the eleven rows of the table, so no menu holds an item the
    // table leaves out.
    EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 5u);
    EXPECT_EQ(bar->GetMenu(1)->GetMenuItemCount(), 3u);
    EXPECT_EQ(bar->GetMenu(2)->GetMenuItemCount(), 3u);
}

TEST_F(MainWindowTest, HasEveryControlWithItsIdAndName)
{
    // All 23 bitmap buttons must be findable by their name under the frame; ASSERT ends the pass
    // before wxDynamicCast could be handed a null pointer.
    for (int n = 1; n <= 23; ++n) {
        wxWindow* w = wxWindow::FindWindowByName(wxString::Format(wxT("WxBitmapButton%d"), n), frame);
        ASSERT_NE(w, nullptr) << n;
        EXPECT_NE(wxDynamicCast(w, wxBitmapButton), nullptr) << n;
    }
    EXPECT_EQ(frame->WxBitmapButton1->GetId(), 1044);
    EXPECT_EQ(frame->WxBitmapButton8->GetId(), 1052);
    EXPECT_EQ(frame->WxBitmapButton23->GetId(), 1085);
    EXPECT_EQ(frame->PreviewPanel->GetId(), 1043);
    EXPECT_EQ(frame->PreviewPanel->GetName(), wxT("panel"));
    EXPECT_EQ(frame->LeftThumbPanel->GetId(), 1041);
    EXPECT_EQ(frame->RightThumbPanel->GetId(), 1042);
    EXPECT_EQ(frame->WxButton4->GetName(), wxT("WxButton4"));
    // Exactly one icon is set, 32 pixels wide.
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetWidth(), 32);
}

TEST_F(MainWindowTest, StartsWithEveryOptionAtItsDefault)
{
    // A new window has no left or right picture and no 3D image.
    EXPECT_FALSE(frame->LeftLoaded || frame->RightLoaded || frame->Image3DCreated);
    EXPECT_EQ(frame->RedSource, 1);
    EXPECT_EQ(frame->GreenSource, 2);
    EXPECT_EQ(frame->BlueSource, 2);
    EXPECT_EQ(frame->JpgQuality, 95);
    EXPECT_EQ(frame->BatchCount, 1);
    EXPECT_EQ(frame->SizeFactor, 1.0);
    // The preview share starts at 0.75; the screen-size menu toggles it to 0.8.
    EXPECT_EQ(frame->PreviewFraction, 0.75f);
    EXPECT_EQ(frame->MouseAction, 0);
    EXPECT_TRUE(frame->LeftFileName.empty());
}

// One row per alignment button: the button as a pointer to member, and the change one click must
// make to each of the four alignment members from the reset state.
struct AlignmentStep {
    wxBitmapButton* _PairvexFrm::*button;
    int dOffsetX, dOffsetY;
    double dAngle, dSize;
};

TEST_F(MainWindowTest, AlignmentButtonsStepTheirMember)
{
    // Vertical offset steps are 1 and 5, horizontal 1 and 10, angle steps 0.005 and 0.025, size
    // steps 0.005 and 0.02, each in both directions.
    const AlignmentStep steps[] = {
        {&_PairvexFrm::WxBitmapButton2, 0, -5, 0, 0},      {&_PairvexFrm::WxBitmapButton1, 0, -1, 0, 0},
        {&_PairvexFrm::WxBitmapButton11, 0, 1, 0, 0},      {&_PairvexFrm::WxBitmapButton12, 0, 5, 0, 0},
        {&_PairvexFrm::WxBitmapButton8, -10, 0, 0, 0},     {&_PairvexFrm::WxBitmapButton7, -1, 0, 0, 0},
        {&_PairvexFrm::WxBitmapButton9, 1, 0, 0, 0},       {&_PairvexFrm::WxBitmapButton10, 10, 0, 0, 0},
        {&_PairvexFrm::WxBitmapButton4, 0, 0, 0.025, 0},   {&_PairvexFrm::WxBitmapButton3, 0, 0, 0.005, 0},
        {&_PairvexFrm::WxBitmapButton5, 0, 0, -0.005, 0},  {&_PairvexFrm::WxBitmapButton6, 0, 0, -0.025, 0},
        {&_PairvexFrm::WxBitmapButton14, 0, 0, 0, -0.02},  {&_PairvexFrm::WxBitmapButton15, 0, 0, 0, -0.005},
        {&_PairvexFrm::WxBitmapButton16, 0, 0, 0, 0.005},  {&_PairvexFrm::WxBitmapButton17, 0, 0, 0, 0.02},
    };
    Settle();
    // Each button is tried without and with a created 3D image, because only a created image makes
    // a click repaint.
    for (bool created : {false, true}) {
        for (const AlignmentStep& s : steps) {
            SCOPED_TRACE(testing::Message() << (frame->*(s.button))->GetName() << " created " << created);
            // The expected values below are the bare steps, so this reset must leave both offsets
            // and the angle at zero and the size at 1.0.
            frame->ResetOptions(2);
            frame->Image3DCreated = created;
            Settle();
            // The counter starts after settling, so it counts only paints caused by the click.
            PaintCounter paints(frame);
            Click(frame->*(s.button));
            EXPECT_EQ(frame->OffsetX, s.dOffsetX);
            EXPECT_EQ(frame->OffsetY, s.dOffsetY);
            EXPECT_EQ(frame->RotationAngle, s.dAngle);
            // Compared exactly: the window adds the step to 1.0 as a double, giving the same value
            // as this sum, e.g. 1.0 + -0.02.
            EXPECT_EQ(frame->SizeFactor, 1.0 + s.dSize);
            Settle();
            if (created)
                EXPECT_GE(paints.count, 1);
            else
                EXPECT_EQ(paints.count, 0);
        }
    }
}

TEST_F(MainWindowTest, RotationAndSizeStepsAddInDoublePrecision)
{
    // Five steps of +0.005 followed by one of -0.025 must cancel to exactly 0.0.
    for (int i = 0; i < 5; ++i)
        Click(frame->WxBitmapButton3);
    Click(frame->WxBitmapButton6);
    EXPECT_EQ(frame->RotationAngle, 0.0);

    // Fifty steps of -0.02 would reach 0 in exact arithmetic, but rounding in each double addition
    // leaves about -6.2e-16; the size factor is not clamped at zero.
    for (int i = 0; i < 50; ++i)
        Click(frame->WxBitmapButton14);
    EXPECT_LT(frame->SizeFactor, 0.0);
    EXPECT_NEAR(frame->SizeFactor, -6.2e-16, 0.05e-16);
}

TEST_F(MainWindowTest, ScreenSizeTogglesThePreviewShare)
{
    // Item 1081 is the display-size entry in the Extra menu.
    ChooseMenu(frame, 1081);
    EXPECT_EQ(frame->PreviewFraction, static_cast<float>(0.8));
    Settle();
    const int outer = frame->GetSize().GetWidth();
    // The width is the float share widened to double, times the outer width, truncated, minus 3;
    // for an outer width of 1000 that is int(800.0000119...) - 3 = 797.
    EXPECT_EQ(frame->PreviewWidth, static_cast<int>(outer * static_cast<double>(0.8f)) - 3);
    ChooseMenu(frame, 1081);
    EXPECT_EQ(frame->PreviewFraction, 0.75f);
}

TEST_F(MainWindowTest, HelpAndWebPageGoToTheBrowser)
{
    wxArrayString opened;
    // The stub records each URL and reports failure, so no browser starts.
    Platform::SetBrowserLauncher([&](const wxString& url) {
        opened.Add(url);
        return false;
    });
    ChooseMenu(frame, 1072);
    ChooseMenu(frame, 1080);
    // The launcher is put back before the ASSERT below, since a failed ASSERT returns early and
    // would leave the stub in place for later tests.
    Platform::SetBrowserLauncher(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    // Help is looked up in the current working directory, joined with a forward slash.
    EXPECT_EQ(opened[0], wxGetCwd() + wxT("/helpcz.html"));
    EXPECT_EQ(opened[1], wxString::FromUTF8(kWebPageUrl));
}

// A plain TEST, because each pass builds and ends its own window rather than using the fixture's.
TEST(MainWindowLife, ExitAndCloseBoxEndTheWindow)
{
    for (bool viaMenu : {true, false}) {
        _PairvexFrm* frame = NewMainWindow();
        if (viaMenu)
            ChooseMenu(frame, 1070);
        else
            frame->Close();
        // Pumping lets the close run its course before the list of top-level windows is checked.
        Pump(50);
        EXPECT_TRUE(wxTopLevelWindows.empty()) << (viaMenu ? "Exit" : "close box");
        // Clears anything left over, so a window that did not close cannot leak into the next
        // pass.
        DestroyAllWindows();
    }
}

TEST_F(MainWindowTest, PaintLaysOutByTheOuterSize)
{
    // A maximized frame would ignore SetSize.
    frame->Maximize(false);
    frame->SetSize(1000, 700);
    Settle();
    // ASSERT, because every number below is traced from a 1000 x 700 outer size.
    ASSERT_EQ(frame->GetSize(), wxSize(1000, 700));
    // 747 = int(1000 * 0.75) - 3.
    EXPECT_EQ(frame->PreviewWidth, 747);
    EXPECT_EQ(frame->PreviewHeight, 647);
    EXPECT_EQ(frame->ThumbWidth, 237);
    EXPECT_EQ(frame->ThumbHeight, 165);
    EXPECT_EQ(frame->PreviewPanel->GetPosition(), wxPoint(3, 3));
    EXPECT_EQ(frame->PreviewPanel->GetSize(), wxSize(747, 647));
    // The button column starts 3 pixels past the preview panel: 3 + 747 + 3 = 753, and 753 + 237 =
    // 990.
    EXPECT_EQ(frame->WxButton1->GetPosition(), wxPoint(753, 171));
    EXPECT_EQ(frame->WxButton4->GetRect(), wxRect(753, 546, 237, 20));
    EXPECT_EQ(frame->WxStaticText1->GetPosition(), wxPoint(753, 529));
    // "Velikost:" is wider than the room left of the size row in GTK's font,
    // so the column's steps across are scaled; its heights fit as drawn.
    const LayoutScale& s = frame->Scale;
    EXPECT_GT(s.x, 1.0);
    EXPECT_EQ(s.y, 1.0);
    // The column's horizontal steps go through ScaleLength with the x factor, while the y values
    // stay as drawn since y is 1.0.
    EXPECT_EQ(frame->WxBitmapButton13->GetRect(),
              wxRect(1000 - ScaleLength(30, s.x), 408, ScaleLength(20, s.x), 112));
    EXPECT_EQ(frame->WxBitmapButton14->GetRect(), wxRect(753 + ScaleLength(46, s.x), 523, ScaleLength(20, s.x), 20));
}

TEST_F(MainWindowTest, PaintNeverAsksForAnotherPaint)
{
    frame->LeftImage = Solid(300, 200, 200, 10, 10);
    frame->LeftLoaded = true;
    frame->Refresh();
    Settle();
    PaintCounter paints(frame);
    // A paint that invalidated its own window would show up here as a stream of paints in 300 ms
    // of pumping.
    Pump(300);
    EXPECT_EQ(paints.count, 0);
}

TEST_F(MainWindowTest, ThumbnailIsDrawnAtTheOriginAtItsFittedSize)
{
    frame->ThumbWidth = 237;
    frame->ThumbHeight = 165;
    // Fitting 4000 x 3000 into 237 x 165: by width the height would be 177.75, too tall, so the
    // height governs, giving 165 rows and 4000 * 165 / 3000 = 220 columns, drawn from x = 0.
    frame->LeftImage = Solid(4000, 3000, 200, 10, 10);
    frame->LeftLoaded = true;
    const wxImage drawn = DrawnThumbnail(frame, 1, 237, 165);
    EXPECT_TRUE(IsColour(drawn, 0, 0, 200, 10, 10));
    EXPECT_TRUE(IsColour(drawn, 219, 164, 200, 10, 10));
    EXPECT_TRUE(IsColour(drawn, 220, 0, 128, 128, 128)); // the 17-pixel strip shows the ground
    EXPECT_TRUE(IsColour(drawn, 236, 164, 128, 128, 128));

    // A small image is not enlarged.
    frame->LeftImage = Solid(20, 10, 0, 0, 250);
    // The 20 x 10 image fits the box as it is and is drawn at 20 x 10, so the pixels just right of
    // and below it show the ground.
    const wxImage small = DrawnThumbnail(frame, 1, 237, 165);
    EXPECT_TRUE(IsColour(small, 19, 9, 0, 0, 250));
    EXPECT_TRUE(IsColour(small, 20, 9, 128, 128, 128));
    EXPECT_TRUE(IsColour(small, 19, 10, 128, 128, 128));
}

TEST_F(MainWindowTest, HalfTurnTurnsOnlyItsOwnThumbnail)
{
    frame->ThumbWidth = 100;
    frame->ThumbHeight = 100;
    wxImage picture = Solid(10, 10, 0, 0, 0);
    // A 10 x 10 picture in a 100 x 100 box is drawn at 10 x 10, so the corner pixel lands at 0,0
    // upright or at 9,9 after a half turn.
    picture.SetRGB(0, 0, 255, 255, 255); // a white corner marks the top left
    frame->LeftImage = picture;
    frame->RightImage = picture;
    frame->LeftLoaded = frame->RightLoaded = true;
    frame->RotateLeft180 = true;
    frame->SwapLeftRight = true; // the thumbnails never change places
    const wxImage left = DrawnThumbnail(frame, 1, 100, 100);
    const wxImage right = DrawnThumbnail(frame, 2, 100, 100);
    // Only the left thumbnail is turned, and the swap option does not move the pictures between
    // panels.
    EXPECT_TRUE(IsColour(left, 9, 9, 255, 255, 255));
    EXPECT_TRUE(IsColour(left, 0, 0, 0, 0, 0));
    EXPECT_TRUE(IsColour(right, 0, 0, 255, 255, 255));
    EXPECT_TRUE(IsColour(right, 9, 9, 0, 0, 0));
}

TEST_F(MainWindowTest, NothingIsDrawnForAnUnloadedSideOrAnEmptyBox)
{
    frame->LeftImage = Solid(50, 50, 255, 0, 0);
    struct {
        bool loaded;
        int boxW, boxH;
    } cases[] = {{false, 100, 100}, {true, 0, 100}, {true, 100, 0}, {true, -3, -2}};
    for (const auto& c : cases) {
        frame->LeftLoaded = c.loaded;
        frame->ThumbWidth = c.boxW;
        frame->ThumbHeight = c.boxH;
        const wxImage drawn = DrawnThumbnail(frame, 1, 60, 60);
        EXPECT_TRUE(IsColour(drawn, 0, 0, 128, 128, 128)) << c.loaded << " " << c.boxW << "x" << c.boxH;
    }
}

TEST_F(MainWindowTest, PanelShowsTheThumbnailOnScreen)
{
    frame->LeftImage = Solid(400, 300, 0, 200, 0);
    frame->LeftLoaded = true;
    frame->Refresh();
    Settle();
    int w, h;
    // The fitted size of the left picture, used to find its last drawn pixel on screen.
    frame->FitImageToBox(1, &w, &h);
    // Both sides above 2 keep the corner checks on distinct pixels inside the picture.
    ASSERT_GT(w, 2);
    ASSERT_GT(h, 2);
    const wxSize panel = frame->LeftThumbPanel->GetClientSize();
    wxBitmap shot(panel.x, panel.y, 24);
    {
        // Blitting from the panel's client DC reads what the window actually put on screen, not a
        // redrawing into memory.
        wxClientDC source(frame->LeftThumbPanel);
        wxMemoryDC dc(shot);
        dc.Blit(0, 0, panel.x, panel.y, &source, 0, 0);
    }
    const wxImage seen = shot.ConvertToImage();
    EXPECT_TRUE(IsColour(seen, 0, 0, 0, 200, 0));
    EXPECT_TRUE(IsColour(seen, w - 1, h - 1, 0, 200, 0));
    // The pixel just right of the picture is checked only when the panel is wider than the
    // picture.
    if (w < panel.x) {
        EXPECT_FALSE(IsColour(seen, w, 0, 0, 200, 0));
    }
}
