// Opening images: the file dialog, stereo halves, failed opens, Smart Resize
// and "Create 3D Image".
#include "GuiTest.h"

#include <wx/ffile.h>

namespace {
// A failed save is recorded as a test failure but the path is still returned, so the caller goes
// on.
wxString Save(const wxImage& image, const wxString& path, wxBitmapType type)
{
    EXPECT_TRUE(image.SaveFile(path, type)) << path;
    return path;
}

void OpenLeft(_PairvexFrm* frame, const wxString& path)
{
    // wxTEST_DIALOG runs the click and answers the file dialog it must open with the given path.
    wxTEST_DIALOG(Click(frame->WxButton1), ExpectFileDialog(path));
}

void OpenRight(_PairvexFrm* frame, const wxString& path)
{
    wxTEST_DIALOG(Click(frame->WxButton2), ExpectFileDialog(path));
}
} // namespace

class OpenTest : public MainWindowTest {
protected:
    // Each test gets its own temporary directory for the files it writes.
    TempDir dir;
};

TEST_F(OpenTest, StereoFileGivesTheRightHalfToTheLeftSideAndTheLeftHalfToTheRight)
{
    // An even and an odd width: for 2001 columns the sides still get 1000 columns each, the last
    // column being left out.
    for (int width : {2000, 2001}) {
        SCOPED_TRACE(width);
        const wxString path = Save(TestPattern(width, 750, 3), dir.File(wxString::Format("pair%d.jps", width)),
                                   wxBITMAP_TYPE_JPEG);
        wxImage whole;
        // The halves are compared with the decoded JPEG, not with the pattern, because JPEG saving
        // is lossy.
        ASSERT_TRUE(whole.LoadFile(path, wxBITMAP_TYPE_JPEG));
        OpenLeft(frame, path);
        OpenRight(frame, path);
        EXPECT_TRUE(frame->LeftLoaded && frame->RightLoaded);
        // The left side takes columns 1000 to 1999 and the right side columns 0 to 999.
        EXPECT_TRUE(SameBytes(frame->LeftImage, whole.GetSubImage(wxRect(1000, 0, 1000, 750))));
        EXPECT_TRUE(SameBytes(frame->RightImage, whole.GetSubImage(wxRect(0, 0, 1000, 750))));
        EXPECT_EQ(frame->LeftFileName, path);
        EXPECT_EQ(frame->RightFileName, path);
    }
}

TEST_F(OpenTest, UpperCaseStereoNameLoadsWhole)
{
    const wxString path = Save(TestPattern(200, 50, 1), dir.File(wxT("pair.JPS")), wxBITMAP_TYPE_JPEG);
    OpenLeft(frame, path);
    // With the upper-case extension the file is not split: the whole 200 x 50 image becomes the
    // left picture.
    EXPECT_EQ(frame->LeftImage.GetSize(), wxSize(200, 50));
}

TEST_F(OpenTest, OpenResetsAlignmentButKeepsOptionsAndTheOtherName)
{
    const wxString path = Save(TestPattern(40, 30, 1), dir.File(wxT("l.png")), wxBITMAP_TYPE_PNG);
    // Offset, rotation, crop, 1:1 view and the created flag must be reset by the open; colour
    // reduction, resize width and the other side's name must survive it.
    frame->OffsetX = 5;
    frame->RotationAngle = 0.1;
    frame->CropRight = 9;
    frame->ActualSizeView = true;
    frame->Image3DCreated = true;
    frame->ColorReduction = 1;
    frame->ResizeWidth = 1920;
    frame->RightFileName = wxT("/somewhere/r.png");
    OpenLeft(frame, path);
    EXPECT_TRUE(frame->LeftLoaded);
    EXPECT_EQ(frame->OffsetX, 0);
    EXPECT_EQ(frame->RotationAngle, 0.0);
    EXPECT_EQ(frame->CropRight, 0);
    EXPECT_FALSE(frame->ActualSizeView);
    EXPECT_FALSE(frame->Image3DCreated);
    EXPECT_EQ(frame->ColorReduction, 1);
    EXPECT_EQ(frame->ResizeWidth, 1920);
    EXPECT_EQ(frame->RightFileName, wxT("/somewhere/r.png"));
}

TEST_F(OpenTest, FailedOpenKeepsTheImageAndRemembersTheName)
{
    const wxString good = Save(TestPattern(40, 30, 1), dir.File(wxT("good.png")), wxBITMAP_TYPE_PNG);
    OpenLeft(frame, good);
    const wxImage before = frame->LeftImage.Copy();
    frame->OffsetX = 7;
    frame->Image3DCreated = true;

    const wxString broken = dir.File(wxT("broken.png"));
    // Thirteen bytes of text under a picture extension.
    wxFFile(broken, "wb").Write("not a picture", 13);
    const wxString halfStereo = dir.File(wxT("text.jps"));
    // A stereo-named file that begins like a PNG but ends after its first six bytes.
    wxFFile(halfStereo, "wb").Write("\x89PNG\r\n", 6);
    for (const wxString& bad : {broken, halfStereo}) {
        SCOPED_TRACE(bad);
        OpenLeft(frame, bad);
        // A failed load leaves picture, alignment and created flag untouched, yet the name of the
        // failed file is stored.
        EXPECT_TRUE(SameBytes(frame->LeftImage, before));
        EXPECT_TRUE(frame->LeftLoaded);
        EXPECT_EQ(frame->OffsetX, 7);
        EXPECT_TRUE(frame->Image3DCreated);
        EXPECT_EQ(frame->LeftFileName, bad);
    }
}

TEST_F(OpenTest, CancelledDialogChangesNothing)
{
    frame->Image3DCreated = true;
    frame->OffsetY = 3;
    frame->LeftFileName = wxT("/x/a.png");
    OpenLeft(frame, wxString());
    EXPECT_TRUE(frame->Image3DCreated);
    EXPECT_EQ(frame->OffsetY, 3);
    EXPECT_EQ(frame->LeftFileName, wxT("/x/a.png"));
    // The window starts unloaded and the cancelled dialog loads nothing.
    EXPECT_FALSE(frame->LeftLoaded);
}

struct SmartResizeCase {
    wxSize left, right;  // the pair already loaded (right only when left is empty)
    wxSize opened;       // the new left image
    wxSize want;         // the left image afterwards
};

TEST_F(OpenTest, SmartResizeEqualisesOnlyWhenBothSidesWereLoaded)
{
    // Case one: both sides loaded and widths differ, so the new 1200 x 900 left picture becomes
    // the right's 1000 x 800; case two keeps 1000 x 600 because the widths already agree.
    const SmartResizeCase cases[] = {
        {{1200, 900}, {1000, 800}, {1200, 900}, {1000, 800}},
        {{1200, 900}, {1000, 800}, {1000, 600}, {1000, 600}}, // equal widths: unchanged
        {{0, 0}, {1000, 800}, {1200, 900}, {1200, 900}},      // the first left image: no equalising
    };
    for (const SmartResizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opened.x << "x" << c.opened.y);
        frame->SmartResize = true;
        // A zero width in the case row means no left picture was loaded before the open.
        frame->LeftLoaded = c.left.x > 0;
        frame->LeftImage = c.left.x > 0 ? TestPattern(c.left.x, c.left.y, 1) : wxImage();
        frame->RightImage = TestPattern(c.right.x, c.right.y, 2);
        frame->RightLoaded = true;
        OpenLeft(frame, Save(TestPattern(c.opened.x, c.opened.y, 3), dir.File(wxT("new.png")), wxBITMAP_TYPE_PNG));
        EXPECT_EQ(frame->LeftImage.GetSize(), c.want);
        // Smart Resize only ever changes the newly opened side.
        EXPECT_EQ(frame->RightImage.GetSize(), c.right);
    }
}

TEST_F(OpenTest, CreateNeedsBothImagesAndAlwaysResetsTheAlignment)
{
    frame->LeftLoaded = true;
    frame->LeftImage = TestPattern(10, 10, 1);
    frame->OffsetX = 4;
    frame->Image3DCreated = true;
    // With only the left picture loaded, Create leaves no 3D image yet still zeroes the offset.
    Click(frame->WxButton3);
    EXPECT_FALSE(frame->Image3DCreated);
    EXPECT_EQ(frame->OffsetX, 0);

    frame->RightLoaded = true;
    frame->RightImage = TestPattern(10, 10, 2);
    frame->OffsetX = 4;
    // Item 1068 is the menu form of Create; with both pictures loaded it creates the image and
    // again zeroes the offset.
    ChooseMenu(frame, 1068);
    EXPECT_TRUE(frame->Image3DCreated);
    EXPECT_EQ(frame->OffsetX, 0);
}

TEST_F(OpenTest, ReloadReadsBothFilesAgain)
{
    const wxString left = Save(TestPattern(30, 20, 1), dir.File(wxT("l.png")), wxBITMAP_TYPE_PNG);
    // Saved as PNG under the .pns extension, which the reload treats as a stereo file and splits,
    // so the right side gets 10 of the 20 columns.
    const wxString right = Save(TestPattern(20, 10, 2), dir.File(wxT("r.pns")), wxBITMAP_TYPE_PNG);
    frame->LeftFileName = left;
    frame->RightFileName = right;
    frame->LeftLoaded = frame->RightLoaded = true;
    frame->ReloadImages();
    EXPECT_EQ(frame->LeftImage.GetSize(), wxSize(30, 20));
    EXPECT_EQ(frame->RightImage.GetSize(), wxSize(10, 10)); // the left half of the stereo file
}
