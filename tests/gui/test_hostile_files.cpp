// Files that are no pictures or settings files, or hostile ones, reaching the
// program through its dialogs: nothing crashes or hangs, the picture and the
// options that were there stay, and the user is told why.
#include "GuiTest.h"

#include <algorithm>

#include <sys/stat.h>

#include <wx/ffile.h>

#include "ExpectExtra.h"
#include "HostileFiles.h"
#include "LogCapture.h"
#include "mainwindow/Czech.h"

namespace {
wxString MakeFifo(const TempDir& dir, const wxString& name)
{
    const wxString path = dir.File(name);
    EXPECT_EQ(mkfifo(path.fn_str(), 0600), 0);
    return path;
}
} // namespace

class HostileFileTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        good = dir.File(wxT("good.png"));
        ASSERT_TRUE(TestPattern(40, 30, 1).SaveFile(good, wxBITMAP_TYPE_PNG));
        wxTEST_DIALOG(Click(frame->WxButton1), ExpectFileDialog(good));
        ASSERT_TRUE(frame->LeftLoaded);
        before = frame->LeftImage.Copy();
        frame->OffsetX = 7;
    }

    // Opens `path` as the left image and checks that nothing but the
    // remembered name changed; returns what was logged.
    std::string OpenLeftAndFail(const wxString& path)
    {
        LogCapture log;
        wxTEST_DIALOG(Click(frame->WxButton1), ExpectFileDialog(path));
        EXPECT_EQ(frame->LeftFileName, path);
        EXPECT_TRUE(SameBytes(frame->LeftImage, before));
        EXPECT_TRUE(frame->LeftLoaded);
        EXPECT_EQ(frame->OffsetX, 7);
        EXPECT_TRUE(log.Holds("Failed to load image from file")) << log.Text();
        return log.Text();
    }

    TempDir dir;
    wxString good;
    wxImage before;
};

TEST_F(HostileFileTest, OpeningAFifoNeitherBlocksNorChangesThePicture)
{
    const std::string said = OpenLeftAndFail(MakeFifo(dir, wxT("photo.jpg")));
    EXPECT_NE(said.find("není soubor"), std::string::npos) << said;
}

TEST_F(HostileFileTest, FilesThatCrashedTheDecodersAreRefused)
{
    const std::string cases[] = {
        "P6\n1 1\n",                                 // PNM without a maximum value
        std::string("P6\n1 1\n0\n\x01\x02\x03", 12), // PNM with maximum 0
    };
    for (const std::string& bytes : cases) {
        const wxString path = dir.File(wxT("photo.jpg"));
        WriteFileBytes(path, bytes);
        OpenLeftAndFail(path);
    }
}

TEST_F(HostileFileTest, PictureTooLargeIsRefusedNamingItsSize)
{
    // A BMP header claiming 30000 x 20000 pixels, with no pixels behind it.
    std::string bmp(54, '\0');
    auto put32 = [&bmp](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(10, 54);
    put32(14, 40);
    put32(18, 30000);
    put32(22, 20000);
    bmp[26] = 1;
    bmp[28] = 24;
    const wxString path = dir.File(wxT("huge.bmp"));
    WriteFileBytes(path, bmp);
    const std::string said = OpenLeftAndFail(path);
    EXPECT_NE(said.find("30000 x 20000"), std::string::npos) << said;
}

// The box the window's log shows after an open: one message box whose text
// holds `part` and runs to a few lines at most.
class ExpectOneLogBox : public wxExpectModal<wxMessageDialog> {
public:
    explicit ExpectOneLogBox(const std::string& part) : wxExpectModal<wxMessageDialog>(wxID_OK), m_part(part) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        const std::string text = Utf8(dlg->GetMessage());
        EXPECT_NE(text.find(m_part), std::string::npos) << text;
        EXPECT_LT(text.size(), 1000u) << text;
        EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 6) << text;
        return wxID_OK;
    }

private:
    std::string m_part;
};

// A file whose decoder complains a million times, or for every chunk,
// reaches the user through the window's log as one box of a few lines (a
// second message would make the log show a list, a dialog the catch-all
// hook reports).
TEST_F(HostileFileTest, ADamagedFileGivesOneBoxOfAFewLines)
{
    const struct {
        const char* file;
        std::string bytes;
        bool opens;
        const char* said;
    } cases[] = {
        {"strips.tif", TiffWithAShortStripList(5), false, "kratší, než obraz potřebuje"},
        {"chunks.png", PngWithBadChecksums(80000), true,
         "byl otevřen, dekodér ale hlásil potíže:\nruBy: CRC error\nDalších hlášení dekodéru: 79999."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const wxString path = dir.File(wxString::FromUTF8(c.file));
        WriteFileBytes(path, c.bytes);
        wxLogGui* shown = new wxLogGui;
        wxLog* previous = wxLog::SetActiveTarget(shown);
        wxTEST_DIALOG(Click(frame->WxButton1), ExpectFileDialog(path));
        EXPECT_EQ(frame->LeftImage.GetWidth(), c.opens ? 1 : before.GetWidth());
        wxTEST_DIALOG(wxLog::FlushActive(), ExpectOneLogBox(c.said));
        wxLog::SetActiveTarget(previous);
        delete shown;
    }
}

TEST_F(HostileFileTest, SettingsFileThatIsAFifoIsRefused)
{
    const wxString fifo = MakeFifo(dir, wxT("settings.st3"));
    wxTEST_DIALOG(frame->LoadSettings(), ExpectFileDialog(fifo),
                  ExpectMessage(Cz("Chyba čtení dat z disku."), wxT("Info")));
    EXPECT_EQ(frame->OffsetX, 7);
}

TEST_F(HostileFileTest, FifoNamedInASettingsFileIsNotOpenedByTheReload)
{
    const wxString fifo = MakeFifo(dir, wxT("left.jpg"));
    const wxString settings = dir.File(wxT("s.st3"));
    WriteFileBytes(settings, std::string("PVXdt|F|0|0|0.000000|1.000000|0|0|0|0|") + Utf8(fifo) +
                             "|||T|F|1|2|2|95|1|0|F|F|F|0|0|F|F|F|FNL");
    LogCapture log;
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([&](Extra* d) {
                      wxTEST_DIALOG(Click(d->WxButton10), ExpectFileDialog(settings));
                      Click(d->WxButton4);
                  }));
    // The dialog closed, both names were reloaded: the FIFO was refused.
    EXPECT_EQ(frame->LeftFileName, fifo);
    EXPECT_TRUE(SameBytes(frame->LeftImage, before));
    EXPECT_TRUE(log.Holds("není soubor")) << log.Text();
}
