// JPEG files and their scans: real progressive pictures open with the
// toolkit's pixels; a file with more scans than the limit is refused with
// that reason, and the decoder stops as it reaches the limit rather than
// working through the rest of the file. Also frames larger than libjpeg
// decodes, refused by their size rather than as corrupted files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <wx/log.h>

#include "JpegFixture.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "ToolkitLoad.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/JpegDecode.h"

namespace {

// The refusal's words for a frame allowed `limit` scans.
std::string ScanReason(int limit)
{
    return "víc než " + std::to_string(limit) + " průchodů";
}
const char kCorrupted[] = "JPEG: Couldn't load - file is probably corrupted.";

int ScanCount(const std::string& bytes)
{
    int scans = 0;
    for (const JpegSegment& s : JpegSegments(bytes))
        scans += s.marker == 0xDA;
    return scans;
}

// Opening fails for too many scans, saying so, and leaves the picture alone.
void ExpectRefusedForScans(const wxString& name, wxBitmapType type, int limit = kJpegScanLimit)
{
    LogCapture log;
    wxImage image(3, 2);
    const unsigned char* before = image.GetData();
    EXPECT_FALSE(LoadImageFile(name, type, image));
    EXPECT_EQ(image.GetData(), before);
    EXPECT_TRUE(log.Holds(ScanReason(limit))) << log.Text();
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
        const int limit = JpegScanLimit(c.w, c.h);
        ExpectRefusedForScans(name, wxBITMAP_TYPE_ANY, limit);
        // The stereo names ask for JPEG by its type.
        ExpectRefusedForScans(name, wxBITMAP_TYPE_JPEG, limit);
    }
}

// Every scan is a pass over the whole frame: a large frame is allowed as
// many passes as a real photograph at the pixel limit needs, and no more.
TEST(JpegScans, ALargeFrameIsAllowedTheScansOfARealPhotographOfItsSize)
{
    const long long limit = kDefaultImagePixelLimit;
    const struct {
        long long w, h;
        int scans;
    } cases[] = {
        {64, 64, kJpegScanLimit},
        {6000, 8000, kJpegScanLimit}, // 48 megapixels
        {8192, 8192, 72},
        {16384, 16384, kJpegScansAtTheLimit},
        {limit, 1, kJpegScansAtTheLimit},
        {65535, 65535, kJpegScansAtTheLimit}, // beyond the pixel limit, refused anyway
        {0, 0, kJpegScanLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(JpegScanLimit(c.w, c.h), c.scans);
    }

    // The same rule under a lower pixel limit, with files small enough to
    // decode here: a frame at that limit opens with its scans, and is
    // refused at one more.
    const PixelLimit lower(1 << 20);
    TestFolder folder;
    const wxString name = folder.File("large.jpg");
    ASSERT_TRUE(WriteFileBytes(name, JpegRepeatingAScan(1024, 1024, kJpegScansAtTheLimit)));
    ExpectSameAsToolkit(name, wxBITMAP_TYPE_ANY);
    ASSERT_TRUE(WriteFileBytes(name, JpegRepeatingAScan(1024, 1024, kJpegScansAtTheLimit + 1)));
    ExpectRefusedForScans(name, wxBITMAP_TYPE_JPEG, kJpegScansAtTheLimit);
    // A smaller frame keeps more.
    ASSERT_TRUE(WriteFileBytes(name, JpegRepeatingAScan(512, 256, 4 * kJpegScansAtTheLimit)));
    ExpectSameAsToolkit(name, wxBITMAP_TYPE_ANY);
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

// ---------------------------------------------------------------------------
// Frames larger than libjpeg decodes
// ---------------------------------------------------------------------------

// What the process writes to its standard error while it lives, where
// libjpeg's default error manager writes its messages.
class StderrCapture {
public:
    StderrCapture() : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(fileno(m_file), 2);
    }
    ~StderrCapture()
    {
        Restore();
        std::fclose(m_file);
    }
    std::string Text()
    {
        Restore();
        std::string text;
        std::rewind(m_file);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    std::FILE* m_file;
    int m_saved = -1;
};

TEST(JpegFrame, LargerThanLibjpegDecodesIsRefusedNamingItsSize)
{
    TestFolder folder;
    const std::string tooLarge = "víc než " + std::to_string(kDefaultImagePixelLimit / 1000000) + " milionů bodů";
    const std::string beyondLibjpeg = "nejvýš " + std::to_string(kJpegMaxDimension) + " bodů";
    const struct {
        unsigned w, h;
        ImageRefusal::Kind kind;
        const std::string& said;
    } cases[] = {
        {65535, 65535, ImageRefusal::TooLarge, tooLarge},
        // Beyond libjpeg's largest in one dimension only, and beyond the
        // pixel limit.
        {65501, 5000, ImageRefusal::TooLarge, tooLarge},
        {5000, 65501, ImageRefusal::TooLarge, tooLarge},
        // Within the pixel limit, but still too wide or too tall for libjpeg.
        {65501, 16, ImageRefusal::JpegDimension, beyondLibjpeg},
        {16, 65535, ImageRefusal::JpegDimension, beyondLibjpeg},
    };
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.w) + " x " + std::to_string(c.h);
        SCOPED_TRACE(size);
        const wxString name = folder.File("frame.jpg");
        ASSERT_TRUE(WriteFileBytes(name, JpegClaimingSize(EncodeJpeg(16, 16, 3, JCS_RGB), c.w, c.h)));

        const int fd = open(name.fn_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        long long w = 0, h = 0;
        EXPECT_TRUE(ReadJpegSize(fd, &w, &h));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        ImageRefusal refusal;
        wxImage image;
        StderrCapture err;
        EXPECT_EQ(DecodeJpeg(fd, image, refusal), DecodeRefused);
        close(fd);
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(refusal.width, c.w);
        EXPECT_EQ(refusal.height, c.h);

        for (wxBitmapType type : {wxBITMAP_TYPE_ANY, wxBITMAP_TYPE_JPEG}) {
            LogCapture log;
            wxImage opened(3, 2);
            EXPECT_FALSE(LoadImageFile(name, type, opened));
            EXPECT_EQ(opened.GetWidth(), 3);
            EXPECT_TRUE(log.Holds("má " + size + " bodů")) << log.Text();
            EXPECT_TRUE(log.Holds(c.said)) << log.Text();
            EXPECT_FALSE(log.Holds(kCorrupted)) << log.Text();
        }
        // Nor did libjpeg say its own words.
        EXPECT_EQ(err.Text(), "");
    }
}

TEST(JpegFrame, LibjpegsLargestFrameStillOpens)
{
    TestFolder folder;
    for (long long w : {kJpegMaxDimension - 1, kJpegMaxDimension}) {
        SCOPED_TRACE(w);
        const wxString name = folder.File("wide.jpg");
        const std::string bytes = JpegClaimingSize(EncodeJpeg(16, 16, 3, JCS_RGB), static_cast<unsigned>(w), 16);
        ASSERT_TRUE(WriteFileBytes(name, bytes));
        ExpectSameAsToolkit(name, wxBITMAP_TYPE_ANY);
    }
}

} // namespace
