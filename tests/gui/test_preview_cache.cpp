// The preview panel between paints: after each way the window has of
// changing an option or a picture, the panel shows exactly what a
// composition made from scratch shows; the alignment buttons and the 1:1
// view's pages only mix the kept images again.
#include "GuiTest.h"

#include <wx/dcmemory.h>
#include <wx/ffile.h>

#include "ExpectExtra.h"
#include "dialogs/Spextra.h"
#include "mainwindow/Compose.h"
#include "mainwindow/ImageOps.h"
#include "mainwindow/PreviewCache.h"
#include "mainwindow/Settings.h"

namespace {

const int kExtraFunctionsMenu = 1071;
const int kExtraToolsMenu = 1079;

// The panel's picture as the window draws it, on a grey ground, beside a
// composition made from scratch drawn where the view puts it.
::testing::AssertionResult ShowsAFreshPreview(_PairvexFrm* frame)
{
    // The reference is composed directly from the frame's current state, bypassing the preview
    // cache, so it shows what the options and pictures demand right now.
    const Composition fresh = ComposePipeline(*frame, ModePreview, StereoNone);
    const int w = frame->PreviewWidth, h = frame->PreviewHeight;
    wxBitmap bitmap(w, h, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
        dc.Clear();
        frame->DrawPreview(dc);
    }
    const wxImage drawn = bitmap.ConvertToImage();
    // The check for a composite comes after drawing, so DrawPreview has already run and set this
    // paint's pan.
    if (!fresh.base.IsOk())
        return ::testing::AssertionFailure() << "nothing to compare: no composite";
    // Where the drawing starts: the pan is the one this paint has set.
    const int x0 = frame->ActualSizeView ? frame->PanX : 0, y0 = frame->ActualSizeView ? frame->PanY : 0;
    const int cw = fresh.base.GetWidth(), ch = fresh.base.GetHeight();
    // Every panel pixel must match: inside the composite, the fresh pixel at the pan-shifted
    // position; outside it, the grey ground; the first mismatch is reported with its coordinates
    // and both colours.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int cx = x - x0, cy = y - y0;
            const bool inside = cx >= 0 && cy >= 0 && cx < cw && cy < ch;
            const unsigned char r = inside ? fresh.base.GetRed(cx, cy) : 128;
            const unsigned char g = inside ? fresh.base.GetGreen(cx, cy) : 128;
            const unsigned char b = inside ? fresh.base.GetBlue(cx, cy) : 128;
            if (drawn.GetRed(x, y) != r || drawn.GetGreen(x, y) != g || drawn.GetBlue(x, y) != b)
                return ::testing::AssertionFailure()
                       << "panel pixel " << x << "," << y << " is " << int(drawn.GetRed(x, y)) << ","
                       << int(drawn.GetGreen(x, y)) << "," << int(drawn.GetBlue(x, y)) << ", expected " << int(r)
                       << "," << int(g) << "," << int(b);
        }
    }
    return ::testing::AssertionSuccess();
}

unsigned long Builds(_PairvexFrm* frame)
{
    // The count of full builds of the preview cache; the tests compare differences of it to tell a
    // full build from a mix of kept images.
    return PreviewCacheOf(*frame).Builds();
}

void Press(wxWindow* panel, wxEventType type, int x, int y)
{
    // A synthetic event sent straight to the panel's handlers, so no real pointer or focus is
    // needed.
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(panel);
    panel->ProcessWindowEvent(event);
}

} // namespace

// Two numbered pairs on disk, the first loaded and its 3D image created.
class PreviewCacheTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Two numbered pairs of 700 x 500 pictures; left patterns 1 and 2 differ from right
        // patterns 101 and 102.
        for (int n = 1; n <= 2; ++n) {
            Write(TestPattern(700, 500, n), wxString::Format(wxT("left%d.png"), n));
            Write(TestPattern(700, 500, 100 + n), wxString::Format(wxT("right%d.png"), n));
        }
        frame->LeftFileName = dir.File(wxT("left1.png"));
        frame->RightFileName = dir.File(wxT("right1.png"));
        frame->LeftLoaded = frame->RightLoaded = true;
        // Loads the first pair from disk, then Create composes it, so each test starts with a
        // built cache.
        frame->ReloadImages();
        Click(frame->WxButton3);
        Pump(50);
    }
    void Write(const wxImage& image, const wxString& name)
    {
        // A failed ASSERT in this helper returns only from the helper; the test itself goes on.
        ASSERT_TRUE(image.SaveFile(dir.File(name), wxBITMAP_TYPE_PNG));
    }
    TempDir dir;
};

TEST_F(PreviewCacheTest, AlignmentButtonsOnlyMixAgainAndRotationOrSizeMakeAgain)
{
    // A rotation makes the cache hold rotated images, so a mix that ignored them would not match
    // the fresh composition.
    frame->RotationAngle = 0.01;
    ASSERT_TRUE(ShowsAFreshPreview(frame));
    const unsigned long builds = Builds(frame);
    // Horizontal +1, vertical +5, horizontal -10 and vertical -1: OffsetX ends at -9, and the
    // build count must not move.
    for (wxWindow* button : {frame->WxBitmapButton9, frame->WxBitmapButton12, frame->WxBitmapButton8,
                             frame->WxBitmapButton1}) {
        Click(button);
        Pump();
        EXPECT_TRUE(ShowsAFreshPreview(frame));
    }
    EXPECT_NE(frame->OffsetX, 0);
    EXPECT_EQ(Builds(frame), builds);

    Click(frame->WxBitmapButton3); // a rotation step
    EXPECT_TRUE(ShowsAFreshPreview(frame));
    Click(frame->WxBitmapButton16); // a size step
    EXPECT_TRUE(ShowsAFreshPreview(frame));
    // The one rotation step and the one size step each cost exactly one full build.
    EXPECT_EQ(Builds(frame), builds + 2);
}

TEST_F(PreviewCacheTest, DragToAlignOnlyMixesAgain)
{
    ASSERT_TRUE(ShowsAFreshPreview(frame));
    const unsigned long builds = Builds(frame);
    Click(frame->WxBitmapButton21);
    Press(frame->PreviewPanel, wxEVT_LEFT_DOWN, 40, 40);
    // A drag from 40,40 to 52,37 changes the offset but must not rebuild the cache.
    Press(frame->PreviewPanel, wxEVT_LEFT_DOWN, 52, 37);
    EXPECT_NE(frame->OffsetX, 0);
    EXPECT_TRUE(ShowsAFreshPreview(frame));
    EXPECT_EQ(Builds(frame), builds);
}

TEST_F(PreviewCacheTest, ActualSizeViewPagesAndShiftsFromTheKeptImages)
{
    frame->RotationAngle = -0.02;
    frame->RotateLeft180 = true;
    Click(frame->WxBitmapButton18);
    ASSERT_TRUE(frame->ActualSizeView);
    ASSERT_TRUE(ShowsAFreshPreview(frame));
    const unsigned long builds = Builds(frame);
    // Pages to the right and down, back, and shifts in between.
    const int presses[][2] = {{frame->PreviewWidth - 5, frame->PreviewHeight - 5}, {frame->PreviewWidth - 5, 5}, {5, 5}};
    for (const auto& p : presses) {
        Press(frame->PreviewPanel, wxEVT_RIGHT_DOWN, p[0], p[1]);
        EXPECT_TRUE(ShowsAFreshPreview(frame)) << "after a page to " << frame->PanX << "," << frame->PanY;
        // A horizontal +10 shift between pages, from the same kept images.
        Click(frame->WxBitmapButton10);
        EXPECT_TRUE(ShowsAFreshPreview(frame)) << "after a shift";
    }
    EXPECT_EQ(Builds(frame), builds);
    // Back to the fitted view: preview-sized images again.
    Click(frame->WxBitmapButton18);
    EXPECT_TRUE(ShowsAFreshPreview(frame));
    // Leaving the 1:1 view needs one build of preview-sized images.
    EXPECT_EQ(Builds(frame), builds + 1);
}

TEST_F(PreviewCacheTest, OpenOfAnotherPictureOfTheSameSizeShowsIt)
{
    ASSERT_TRUE(ShowsAFreshPreview(frame));
    const wxImage shown = frame->LeftImage;
    wxTEST_DIALOG(Click(frame->WxButton1), ExpectFileDialog(dir.File(wxT("left2.png"))));
    Pump(50);
    // Nothing is composed before "Create 3D Image": nothing holds the old picture.
    EXPECT_TRUE(IsExclusive(shown));
    Click(frame->WxButton3);
    // The recreated preview must show the second left pattern, not the first.
    EXPECT_TRUE(ShowsAFreshPreview(frame));
    EXPECT_EQ(frame->LeftImage.GetRed(0, 0), TestPattern(700, 500, 2).GetRed(0, 0));
}

TEST_F(PreviewCacheTest, PicturesAssignedDirectlyShow)
{
    ASSERT_TRUE(ShowsAFreshPreview(frame));
    frame->LeftImage = TestPattern(700, 500, 55);
    // Assigning a picture straight to the member, with no open or reload, must still show on the
    // next draw.
    EXPECT_TRUE(ShowsAFreshPreview(frame));
    frame->RightImage = wxImage();
    frame->RightImage = TestPattern(700, 500, 56);
    EXPECT_TRUE(ShowsAFreshPreview(frame));
}

TEST_F(PreviewCacheTest, ReloadAfterExtraFunctionsShowsTheFilesAsTheyAreNow)
{
    ASSERT_TRUE(ShowsAFreshPreview(frame));
    // The same names, the same size, other pictures.
    Write(TestPattern(700, 500, 30), wxT("left1.png"));
    Write(TestPattern(700, 500, 31), wxT("right1.png"));
    wxTEST_DIALOG(ChooseMenu(frame, kExtraFunctionsMenu),
                  wxExpectModal<Extra>([](Extra* d) { Click(d->FindWindow(Extra::ID_WXBUTTON4)); }));
    EXPECT_TRUE(ShowsAFreshPreview(frame));
    EXPECT_EQ(frame->RightImage.GetRed(0, 0), TestPattern(700, 500, 31).GetRed(0, 0));
}

TEST_F(PreviewCacheTest, SettingsFileShowsItsOptionsAndPictures)
{
    ASSERT_TRUE(ShowsAFreshPreview(frame));
    // A copy of the frame's state with new options and another left file, written as a settings
    // file.
    PairvexState options = *frame;
    options.LeftFileName = dir.File(wxT("left2.png"));
    options.RotationAngle = 0.015;
    options.SizeFactor = 0.98;
    options.RotateRight180 = true;
    options.SwapLeftRight = true;
    options.ColorReduction = ReductionGrey;
    options.Image3DCreated = true;
    const wxString path = dir.File(wxT("options.st3"));
    {
        const std::string text = SettingsText(options);
        wxFFile file(path, "wb");
        // The whole text must be written, or the loaded settings would be cut short.
        ASSERT_TRUE(file.Write(text.data(), text.size()) == text.size());
    }
    // Inside the Extra dialog one button opens the file dialog, answered with the settings file,
    // then the other button is clicked.
    wxTEST_DIALOG(ChooseMenu(frame, kExtraFunctionsMenu), wxExpectModal<Extra>([&](Extra* d) {
                      wxTEST_DIALOG(Click(d->FindWindow(Extra::ID_WXBUTTON10)), ExpectFileDialog(path));
                      Click(d->FindWindow(Extra::ID_WXBUTTON4));
                  }));
    EXPECT_EQ(frame->RotationAngle, 0.015);
    EXPECT_TRUE(frame->SwapLeftRight);
    EXPECT_TRUE(ShowsAFreshPreview(frame));
    EXPECT_EQ(frame->LeftImage.GetRed(0, 0), TestPattern(700, 500, 2).GetRed(0, 0));
}

TEST_F(PreviewCacheTest, SmartResizeShowsTheEqualisedPictures)
{
    Write(TestPattern(800, 560, 7), wxT("wide.png"));
    frame->LeftFileName = dir.File(wxT("wide.png"));
    frame->ReloadImages();
    ASSERT_TRUE(ShowsAFreshPreview(frame));
    ChooseMenu(frame, kExtraToolsMenu);
    // Searches the frame's children for the tools window that the menu item opened; the last match
    // found is kept.
    Spextra* tools = nullptr;
    for (wxWindow* child : frame->GetChildren())
        if (Spextra* found = dynamic_cast<Spextra*>(child))
            tools = found;
    ASSERT_NE(tools, nullptr);
    ClickBox(tools->WxCheckBox8, true);
    // Turning Smart Resize on makes the 800 x 560 left picture equal to the right's 700 x 500.
    EXPECT_EQ(frame->LeftImage.GetSize(), wxSize(700, 500));
    EXPECT_TRUE(ShowsAFreshPreview(frame));
    ClickBox(tools->WxCheckBox8, false); // reloads the wider picture
    EXPECT_EQ(frame->LeftImage.GetSize(), wxSize(800, 560));
    EXPECT_TRUE(ShowsAFreshPreview(frame));
}

TEST_F(PreviewCacheTest, NextPairAndBatchShowTheirPictures)
{
    ASSERT_TRUE(ShowsAFreshPreview(frame));
    // This button moves to the next numbered pair, here from left1 to left2.
    Click(frame->WxBitmapButton23);
    EXPECT_EQ(frame->LeftFileName, dir.File(wxT("left2.png")));
    EXPECT_TRUE(ShowsAFreshPreview(frame));

    frame->LeftFileName = dir.File(wxT("left1.png"));
    frame->RightFileName = dir.File(wxT("right1.png"));
    frame->OutputFileName = dir.File(wxT("out1.png"));
    frame->BatchCount = 2;
    // A batch of two starting from pair 1 must write out2 and leave the second pair's pictures in
    // the window.
    frame->BatchRequested = true;
    frame->RunBatch();
    ASSERT_TRUE(wxFileExists(dir.File(wxT("out2.png"))));
    EXPECT_EQ(frame->LeftImage.GetRed(0, 0), TestPattern(700, 500, 2).GetRed(0, 0));
    EXPECT_TRUE(ShowsAFreshPreview(frame));
}
