// A JPEG with more scans than the limit, reaching the program as either half
// of a stereo file through the open dialog: refused with the reason, the
// picture that was there kept.
#include "GuiTest.h"

#include "LogCapture.h"
#include "mainwindow/JpegDecode.h"
#include "unit/JpegFixture.h"

TEST_F(MainWindowTest, StereoJpegWithTooManyScansIsRefusedSayingWhy)
{
    TempDir dir;
    const wxString good = dir.File(wxT("good.png"));
    ASSERT_TRUE(TestPattern(40, 30, 1).SaveFile(good, wxBITMAP_TYPE_PNG));
    wxTEST_DIALOG(Click(frame->WxButton1), ExpectFileDialog(good));
    const wxImage before = frame->LeftImage.Copy();

    const wxString path = dir.File(wxT("scans.jps"));
    ASSERT_TRUE(WriteFileBytes(path, JpegRepeatingAScan(2048, 1024, kJpegScanLimit + 1)));
    LogCapture log;
    wxTEST_DIALOG(Click(frame->WxButton1), ExpectFileDialog(path));
    EXPECT_TRUE(SameBytes(frame->LeftImage, before));
    EXPECT_TRUE(frame->LeftLoaded);
    EXPECT_TRUE(log.Holds("Failed to load image from file")) << log.Text();
    EXPECT_TRUE(log.Holds("průchodů")) << log.Text();
}
