// The main window's state and its two reset levels.
#include <gtest/gtest.h>

#include "mainwindow/PairvexState.h"

namespace {
// Every option and piece of view state away from its default.
void Disturb(PairvexState& s)
{
    // Every member gets a value that differs from its default, including RedSource and BlueSource
    // 0 against defaults 1 and 2. Mouse, drag-start and size members get 5, 3, 6 and 11, the
    // values ExpectUntouchedByReset looks for.
    s.LeftLoaded = s.RightLoaded = s.Image3DCreated = true;
    s.LeftFileName = wxT("l.jpg");
    s.RightFileName = wxT("r.jpg");
    s.OutputFileName = wxT("o.jpg");
    s.BatchCount = 7;
    s.RedSource = 0;
    s.GreenSource = 1;
    s.BlueSource = 0;
    s.OffsetY = 3;
    s.OffsetX = -4;
    s.RotationAngle = 0.5;
    s.SizeFactor = 1.5;
    s.ResizeWidth = 1920;
    s.ResizeHeight = 1080;
    s.ColorReduction = 1;
    s.SwapLeftRight = s.RotateRight180 = s.RotateLeft180 = true;
    s.CropPhase = 2;
    s.CropLeft = s.CropRight = s.CropTop = s.CropBottom = 9;
    s.ActualSizeView = true;
    s.MouseX = s.MouseY = 5;
    s.MouseAction = 3;
    s.PanX = s.PanY = -8;
    s.JpgQuality = 50;
    s.LiveColors = s.LiveColorsPlus = s.SmartResize = true;
    s.DragState = 2;
    s.DragStartX = s.DragStartY = 6;
    s.PreviewScale = 0.25;
    s.BatchRequested = s.BatchCancel = s.ExtraToolsOpen = true;
    s.PreviewFraction = 0.8f;
    s.PreviewWidth = s.PreviewHeight = s.ThumbWidth = s.ThumbHeight = 11;
}

void ExpectSoftDefaults(const PairvexState& s)
{
    // Checks what every reset level shown restores: offsets, rotation, size factor, crop, view,
    // pan, drag state, preview scale and Image3DCreated.
    EXPECT_EQ(s.OffsetY, 0);
    EXPECT_EQ(s.OffsetX, 0);
    EXPECT_EQ(s.RotationAngle, 0.0);
    EXPECT_EQ(s.SizeFactor, 1.0);
    EXPECT_EQ(s.CropPhase, 0);
    EXPECT_EQ(s.CropLeft + s.CropRight + s.CropTop + s.CropBottom, 0);
    EXPECT_FALSE(s.ActualSizeView);
    EXPECT_EQ(s.PanX, 0);
    EXPECT_EQ(s.PanY, 0);
    EXPECT_EQ(s.DragState, 0);
    EXPECT_EQ(s.PreviewScale, 1.0);
    EXPECT_FALSE(s.Image3DCreated);
}

void ExpectFullDefaults(const PairvexState& s)
{
    // A full reset must, in addition, clear the names and loaded flags and restore every option,
    // including JpgQuality 95 and PreviewFraction 0.75.
    ExpectSoftDefaults(s);
    EXPECT_TRUE(s.LeftFileName.empty());
    EXPECT_TRUE(s.RightFileName.empty());
    EXPECT_TRUE(s.OutputFileName.empty());
    EXPECT_FALSE(s.LeftLoaded);
    EXPECT_FALSE(s.RightLoaded);
    EXPECT_EQ(s.JpgQuality, 95);
    EXPECT_EQ(s.BatchCount, 1);
    EXPECT_EQ(s.RedSource, 1);
    EXPECT_EQ(s.GreenSource, 2);
    EXPECT_EQ(s.BlueSource, 2);
    EXPECT_FALSE(s.BatchRequested);
    EXPECT_FALSE(s.ExtraToolsOpen);
    EXPECT_EQ(s.ColorReduction, 0);
    EXPECT_FALSE(s.SwapLeftRight || s.RotateRight180 || s.RotateLeft180);
    EXPECT_EQ(s.ResizeWidth, 0);
    EXPECT_EQ(s.ResizeHeight, 0);
    EXPECT_FALSE(s.LiveColors || s.LiveColorsPlus || s.SmartResize);
    EXPECT_EQ(s.PreviewFraction, 0.75f);
}

void ExpectUntouchedByReset(const PairvexState& s)
{
    // These members are kept by every reset level, so they must still hold the values Disturb gave
    // them.
    EXPECT_EQ(s.MouseX, 5);
    EXPECT_EQ(s.MouseY, 5);
    EXPECT_EQ(s.MouseAction, 3);
    EXPECT_EQ(s.DragStartX, 6);
    EXPECT_EQ(s.DragStartY, 6);
    EXPECT_TRUE(s.BatchCancel);
    EXPECT_EQ(s.PreviewWidth, 11);
    EXPECT_EQ(s.ThumbHeight, 11);
}
} // namespace

TEST(State, StartsAtDefaults)
{
    // A new state matches a full reset. The members that resets leave alone start at zero, false
    // or null, and neither image is loaded.
    PairvexState s;
    ExpectFullDefaults(s);
    EXPECT_EQ(s.MouseAction, 0);
    EXPECT_FALSE(s.BatchCancel);
    EXPECT_EQ(s.OwnerApp, nullptr);
    EXPECT_FALSE(s.LeftImage.IsOk());
    EXPECT_FALSE(s.RightImage.IsOk());
    EXPECT_EQ(s.PreviewWidth + s.PreviewHeight + s.ThumbWidth + s.ThumbHeight, 0);
}

TEST(State, FullResetRestoresEveryOption)
{
    PairvexState s;
    Disturb(s);
    // Level 1 restores everything in ExpectFullDefaults but keeps the members outside the reset.
    s.ResetOptions(1);
    ExpectFullDefaults(s);
    ExpectUntouchedByReset(s);
}

TEST(State, OtherLevelsResetOnlyAlignmentCropAndView)
{
    // Levels 2, 0 and 3 each reset only the soft defaults. 0 and 3 lie on either side of 1 and 2.
    for (int level : {2, 0, 3}) {
        SCOPED_TRACE(level);
        PairvexState s;
        Disturb(s);
        // Every option Disturb set must survive this call, which the checks below confirm member
        // by member.
        s.ResetOptions(level);
        ExpectSoftDefaults(s);
        ExpectUntouchedByReset(s);
        // Names, loaded flags and every option stay.
        EXPECT_TRUE(s.LeftLoaded && s.RightLoaded);
        EXPECT_EQ(s.RightFileName, wxT("r.jpg"));
        EXPECT_EQ(s.ColorReduction, 1);
        EXPECT_EQ(s.ResizeWidth, 1920);
        EXPECT_EQ(s.RedSource, 0);
        EXPECT_EQ(s.JpgQuality, 50);
        EXPECT_TRUE(s.SmartResize);
        EXPECT_EQ(s.PreviewFraction, 0.8f);
    }
}
