// The previous/next pair buttons over numbered files made in the test.
#include "GuiTest.h"

#include "mainwindow/Platform.h"

namespace {
// Writes name (a pattern of the given size, its seed in the first pixel).
void Picture(const wxString& path, int w, int h, int seed)
{
    // In a void helper, ASSERT_TRUE only returns from the helper, so the test carries on with the
    // path shown in the failure.
    ASSERT_TRUE(TestPattern(w, h, seed).SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}

int Seed(const wxImage& image)
{
    return image.GetGreen(0, 0); // the pattern's first green is its seed
}
} // namespace

// The left series is numbered with four padded digits and the right series without padding, both 6
// to 8, with seeds 6 to 8 and 106 to 108; the pair starts at 7 with alignment values that a step
// must keep.
class SequenceTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        for (int n = 6; n <= 8; ++n) {
            Picture(dir.File(wxString::Format(wxT("left%04d.png"), n)), 40, 30, n);
            Picture(dir.File(wxString::Format(wxT("r%d.png"), n)), 40, 30, 100 + n);
        }
        frame->LeftFileName = dir.File(wxT("left0007.png"));
        frame->RightFileName = dir.File(wxT("r7.png"));
        // Marking both pictures loaded and the 3D image created makes the buttons step as they
        // would over a real pair.
        frame->LeftLoaded = frame->RightLoaded = true;
        frame->Image3DCreated = true;
        frame->OffsetX = 5;
        frame->RotationAngle = 0.01;
        frame->CropRight = 20;
        frame->ColorReduction = 2;
    }
    void TearDown() override
    {
        // Removes any shift stub a test installed, so it cannot reach the next test.
        Platform::SetShiftQuery(nullptr);
        MainWindowTest::TearDown();
    }
    void ExpectAlignmentKept()
    {
        EXPECT_EQ(frame->OffsetX, 5);
        EXPECT_EQ(frame->RotationAngle, 0.01);
        EXPECT_EQ(frame->CropRight, 20);
        EXPECT_EQ(frame->ColorReduction, 2);
        EXPECT_TRUE(frame->Image3DCreated && frame->LeftLoaded && frame->RightLoaded);
    }
    TempDir dir;
};

TEST_F(SequenceTest, BothSeriesStepEachFromItsOwnNumber)
{
    // Forward step: left0007 goes to left0008, keeping its padding, and r7 goes to r8, and the
    // pictures loaded carry seeds 8 and 108.
    Click(frame->WxBitmapButton23);
    EXPECT_EQ(frame->LeftFileName, dir.File(wxT("left0008.png")));
    EXPECT_EQ(frame->RightFileName, dir.File(wxT("r8.png")));
    EXPECT_EQ(Seed(frame->LeftImage), 8);
    EXPECT_EQ(Seed(frame->RightImage), 108);
    ExpectAlignmentKept();

    // Two back steps go from 8 through 7 to 6 on both sides.
    Click(frame->WxBitmapButton22);
    Click(frame->WxBitmapButton22);
    EXPECT_EQ(frame->LeftFileName, dir.File(wxT("left0006.png")));
    EXPECT_EQ(frame->RightFileName, dir.File(wxT("r6.png")));
    EXPECT_EQ(Seed(frame->RightImage), 106);
    ExpectAlignmentKept();
}

TEST_F(SequenceTest, MissingLeftFileChangesNothing)
{
    // Starting at 8, the next left file would be left0009, which does not exist; then nothing
    // changes, not even the right name, and the picture set here (seed 50) stays.
    frame->LeftFileName = dir.File(wxT("left0008.png"));
    frame->LeftImage = TestPattern(10, 10, 50);
    Click(frame->WxBitmapButton23); // left0009 does not exist
    EXPECT_EQ(frame->LeftFileName, dir.File(wxT("left0008.png")));
    EXPECT_EQ(frame->RightFileName, dir.File(wxT("r7.png")));
    EXPECT_EQ(Seed(frame->LeftImage), 50);
}

TEST_F(SequenceTest, MissingRightFileStepsTheLeftOnly)
{
    // Here the right file r9 is missing, and the left still steps alone.
    frame->RightFileName = dir.File(wxT("r8.png"));
    Click(frame->WxBitmapButton23);
    EXPECT_EQ(frame->LeftFileName, dir.File(wxT("left0008.png")));
    EXPECT_EQ(frame->RightFileName, dir.File(wxT("r8.png")));
}

TEST_F(SequenceTest, ShiftHeldStepsTheLeftOnly)
{
    Platform::SetShiftQuery([] { return true; });
    Click(frame->WxBitmapButton23);
    EXPECT_EQ(frame->LeftFileName, dir.File(wxT("left0008.png")));
    EXPECT_EQ(frame->RightFileName, dir.File(wxT("r7.png")));
}

TEST_F(SequenceTest, NameWithoutANumberIsLeftAlone)
{
    // A left name without a number stays as it is, while the right series still steps from r7 to
    // r8.
    frame->LeftFileName = dir.File(wxT("left.png"));
    Click(frame->WxBitmapButton23);
    EXPECT_EQ(frame->LeftFileName, dir.File(wxT("left.png")));
    EXPECT_EQ(frame->RightFileName, dir.File(wxT("r8.png")));
}

TEST_F(SequenceTest, SmartResizeEqualisesAfterTheStep)
{
    // r8 is rewritten at 20 by 10, so after the step the smart resize must bring the 40 by 30 left
    // picture to the same size.
    Picture(dir.File(wxT("r8.png")), 20, 10, 108);
    frame->SmartResize = true;
    Click(frame->WxBitmapButton23);
    EXPECT_EQ(frame->LeftImage.GetSize(), wxSize(20, 10));
    EXPECT_EQ(frame->RightImage.GetSize(), wxSize(20, 10));
}
