// JPEG files and their scans: real progressive pictures open with the
// toolkit's pixels; a file with more scans than the limit is refused with
// that reason, and the decoder stops as it reaches the limit rather than
// working through the rest of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <wx/log.h>

#include "JpegFixture.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "ToolkitLoad.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/JpegDecode.h"

namespace {

const std::string kScanReason = "víc než " + std::to_string(kJpegScanLimit) + " průchodů";
const char kCorrupted[] = "JPEG: Couldn't load - file is probably corrupted.";

int ScanCount(const std::string& bytes)
{
    int scans = 0;
    for (const JpegSegment& s : JpegSegments(bytes))
        scans += s.marker == 0xDA;
    return scans;
}

// Opening fails for too many scans, saying so, and leaves the picture alone.
void ExpectRefusedForScans(const wxString& name, wxBitmapType type)
{
    LogCapture log;
    wxImage image(3, 2);
    const unsigned char* before = image.GetData();
    EXPECT_FALSE(LoadImageFile(name, type, image));
    EXPECT_EQ(image.GetData(), before);
    EXPECT_TRUE(log.Holds(kScanReason)) << log.Text();
    EXPECT_TRUE(log.Holds("Failed to load image from file")) << log.Text();
    // The program's reason, not a decoder's failure.
    EXPECT_FALSE(log.Holds(kCorrupted)) << log.Text();
}

TEST(JpegScans, RealProgressivePicturesOpenWithTheToolkitsPixels)
{
    TestFolder folder;
    auto withRestarts = [](jpeg_compress_struct& c) {
        jpeg_simple_progression(&c);
        c.restart_interval = 3;
    };
    auto fullColour = [](jpeg_compress_struct& c) {
        jpeg_simple_progression(&c);
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        c.density_unit = 2;
        c.X_density = 59;
        c.Y_density = 118;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"colour.jpg", EncodeJpeg(83, 61, 3, JCS_RGB, Progressive)},
        {"grey.jpg", EncodeJpeg(40, 27, 1, JCS_GRAYSCALE, Progressive)},
        {"cmyk.jpg", EncodeJpeg(33, 17, 4, JCS_CMYK, Progressive)},
        {"restarts.jpg", EncodeJpeg(70, 50, 3, JCS_RGB, withRestarts)},
        {"full-colour.jpg", EncodeJpeg(50, 35, 3, JCS_RGB, fullColour)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several scans each, and fewer than the limit, as real files have.
        EXPECT_GT(ScanCount(c.bytes), 1);
        EXPECT_LE(ScanCount(c.bytes), kJpegScanLimit);
        const wxString name = folder.File(c.name);
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        ExpectSameAsToolkit(name, wxBITMAP_TYPE_ANY);
        ExpectSameAsToolkit(name, wxBITMAP_TYPE_JPEG);
    }
}

TEST(JpegScans, MoreScansThanTheLimitAreRefusedNamingTheReason)
{
    TestFolder folder;
    const struct {
        unsigned w, h;
        int scans;
    } cases[] = {
        {64, 64, kJpegScanLimit + 1},
        {1000, 700, 5 * kJpegScanLimit},
        // A few kilobytes that kept the toolkit's decoder busy for seconds.
        {8192, 8192, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << c.scans << " scans");
        const std::string bytes = JpegRepeatingAScan(c.w, c.h, c.scans);
        ASSERT_EQ(ScanCount(bytes), c.scans);
        const wxString name = folder.File("scans.jpg");
        ASSERT_TRUE(WriteFileBytes(name, bytes));
        ExpectRefusedForScans(name, wxBITMAP_TYPE_ANY);
        // The stereo names ask for JPEG by its type.
        ExpectRefusedForScans(name, wxBITMAP_TYPE_JPEG);
    }
}

TEST(JpegScans, TheLimitItselfIsAllowed)
{
    TestFolder folder;
    for (int scans : {kJpegScanLimit - 1, kJpegScanLimit}) {
        SCOPED_TRACE(scans);
        const wxString name = folder.File("limit.jpg");
        ASSERT_TRUE(WriteFileBytes(name, JpegRepeatingAScan(48, 40, scans)));
        ExpectSameAsToolkit(name, wxBITMAP_TYPE_ANY);
    }
}

// What follows the scan past the limit is never read: data on which libjpeg
// fails, or the file simply ending, does not turn the refusal into a
// decoder's failure.
TEST(JpegScans, TheDecoderStopsAtTheLimitNotAfterTheFile)
{
    TestFolder folder;
    // A scan header naming a component the frame does not have.
    const std::string badScan("\xff\xda\x00\x08\x01\x09\x00\x00\x3f\x00", 10);
    // A second frame header.
    const std::string secondFrame("\xff\xc2\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00", 13);
    // A scan header cut short by the end of the file.
    const std::string cutScan("\xff\xda\x00\x08\x01", 5);
    const struct {
        const char* name;
        std::string tail;
        bool end;
    } cases[] = {
        {"bad scan", badScan, true},
        {"second frame", secondFrame, true},
        {"cut scan", cutScan, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("tail.jpg");
        // The tail is one the decoder fails on where it does read it.
        ASSERT_TRUE(WriteFileBytes(name, JpegRepeatingAScan(64, 64, kJpegScanLimit - 1, c.tail, c.end)));
        {
            LogCapture log;
            wxImage image;
            EXPECT_FALSE(LoadImageFile(name, wxBITMAP_TYPE_JPEG, image));
            EXPECT_TRUE(log.Holds(kCorrupted)) << log.Text();
        }
        // Past the limit it is not reached.
        ASSERT_TRUE(WriteFileBytes(name, JpegRepeatingAScan(64, 64, kJpegScanLimit + 1, c.tail, c.end)));
        ExpectRefusedForScans(name, wxBITMAP_TYPE_JPEG);
    }
}

} // namespace
