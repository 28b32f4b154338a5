// The batch over numbered files made in the test, with its progress box.
#include <functional>

#include "GuiTest.h"

#include "FileLimits.h"

#include <wx/dir.h>
#include <wx/eventfilter.h>
#include <wx/ffile.h>
#include <wx/uiaction.h>

#include "ExpectExtra.h"
#include "dialogs/Batch.h"
#include "mainwindow/Compose.h"
#include "mainwindow/Czech.h"

namespace {
void Picture(const wxString& path, int w, int h, int seed, wxBitmapType type = wxBITMAP_TYPE_PNG)
{
    ASSERT_TRUE(TestPattern(w, h, seed).SaveFile(path, type)) << path;
}

Batch* FindBatchBox()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (Batch* box = dynamic_cast<Batch*>(w))
            return box;
    return nullptr;
}

// What a single interactive save of this pair writes, as the loaded picture.
wxImage ExpectedOutput(const PairvexState& options, const wxString& left, const wxString& right,
                       const wxString& output)
{
    PairvexState s = options;
    EXPECT_TRUE(s.LeftImage.LoadFile(left));
    EXPECT_TRUE(s.RightImage.LoadFile(right));
    const StereoKind kind = StereoKindOf(output);
    Composition c = ComposePipeline(s, ModeSave, kind);
    wxImage picture;
    EXPECT_TRUE(BuildSaveImage(s, c, kind, picture));
    return picture;
}

size_t FileCount(const TempDir& dir)
{
    wxArrayString files;
    return wxDir::GetAllFiles(dir.path, &files);
}

const char kNameMessage[] = "Chybné(á) jméno(a) souboru(ů) pro dávkové zpracování. Zkuste to prosím znovu.";
} // namespace

class BatchTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        for (int n = 9; n <= 11; ++n) {
            Picture(dir.File(wxString::Format(wxT("left%04d.png"), n)), 40, 30, n);
            Picture(dir.File(wxString::Format(wxT("right%04d.png"), n)), 40, 30, 100 + n);
        }
        frame->LeftFileName = dir.File(wxT("left0009.png"));
        frame->RightFileName = dir.File(wxT("right0009.png"));
        frame->OutputFileName = dir.File(wxT("out0009.png"));
        frame->Image3DCreated = false; // the batch composes all the same
        frame->OffsetX = 3;
        frame->BatchCount = 3;
        frame->BatchRequested = true;
    }
    // Each of out0009..11 holds what a single save of its pair writes.
    void ExpectOutputsLikeSingleSaves()
    {
        for (int n = 9; n <= 11; ++n) {
            SCOPED_TRACE(n);
            const wxString out = dir.File(wxString::Format(wxT("out%04d.png"), n));
            wxImage written;
            ASSERT_TRUE(written.LoadFile(out, wxBITMAP_TYPE_PNG));
            EXPECT_TRUE(SameBytes(written,
                                  ExpectedOutput(*frame, dir.File(wxString::Format(wxT("left%04d.png"), n)),
                                                 dir.File(wxString::Format(wxT("right%04d.png"), n)), out)));
        }
    }
    TempDir dir;
};

TEST_F(BatchTest, WritesOneOutputPerPairLikeASingleSave)
{
    int paints = 0;
    auto count = [&](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    };
    frame->Bind(wxEVT_PAINT, count);
    frame->RunBatch();
    frame->Unbind(wxEVT_PAINT, count);
    EXPECT_LE(paints, 1); // one repaint, after the first image
    EXPECT_FALSE(frame->BatchRequested);
    EXPECT_EQ(FindBatchBox(), nullptr);
    ExpectOutputsLikeSingleSaves();
    EXPECT_FALSE(wxFileExists(dir.File(wxT("out0012.png"))));
    // The window shows the last pair and still remembers the first names.
    EXPECT_EQ(frame->LeftImage.GetGreen(0, 0), 11);
    EXPECT_EQ(frame->LeftFileName, dir.File(wxT("left0009.png")));
    EXPECT_EQ(frame->OutputFileName, dir.File(wxT("out0009.png")));
    EXPECT_FALSE(frame->Image3DCreated);
}

TEST_F(BatchTest, SeriesCountFromTheirOwnNumbersAndWidths)
{
    Picture(dir.File(wxT("a7.png")), 20, 10, 1);
    Picture(dir.File(wxT("a8.png")), 20, 10, 2);
    Picture(dir.File(wxT("b0100.png")), 20, 10, 3);
    Picture(dir.File(wxT("b0101.png")), 20, 10, 4);
    frame->LeftFileName = dir.File(wxT("a7.png"));
    frame->RightFileName = dir.File(wxT("b0100.png"));
    frame->OutputFileName = dir.File(wxT("c1.bmp"));
    frame->BatchCount = 2;
    frame->RunBatch();
    EXPECT_TRUE(wxFileExists(dir.File(wxT("c1.bmp"))));
    EXPECT_TRUE(wxFileExists(dir.File(wxT("c2.bmp"))));
    EXPECT_FALSE(wxFileExists(dir.File(wxT("c3.bmp"))));
}

TEST_F(BatchTest, MissingInputStopsWithTheLoadingMessage)
{
    frame->BatchCount = 5;
    wxTEST_DIALOG(frame->RunBatch(),
                  ExpectMessage(Cz("Chyba při nahrávání obrazu. Možná máte méně obrázků, než jste čekali."),
                                Cz("Varování")));
    for (int n = 9; n <= 11; ++n)
        EXPECT_TRUE(wxFileExists(dir.File(wxString::Format(wxT("out%04d.png"), n)))) << n;
    EXPECT_FALSE(wxFileExists(dir.File(wxT("out0012.png"))));
    EXPECT_FALSE(frame->BatchRequested);
    EXPECT_EQ(FindBatchBox(), nullptr);
}

TEST_F(BatchTest, FailedWriteStopsWithTheSavingMessage)
{
    frame->OutputFileName = dir.File(wxT("out0009.gif")); // no writer for GIF
    wxTEST_DIALOG(frame->RunBatch(),
                  ExpectMessage(Cz("Chyba při ukládání 3D obrazu. Možná není dost místa na disku."),
                                Cz("Varování")));
    EXPECT_FALSE(frame->BatchRequested);
    EXPECT_FALSE(wxFileExists(dir.File(wxT("out0009.gif"))));
}

TEST_F(BatchTest, CountOfZeroOrLessProcessesNothing)
{
    for (int count : {0, -3}) {
        frame->BatchCount = count;
        frame->BatchRequested = true;
        frame->RunBatch();
        EXPECT_FALSE(frame->BatchRequested);
        EXPECT_EQ(FindBatchBox(), nullptr);
    }
    EXPECT_EQ(FileCount(dir), 6u);
}

TEST_F(BatchTest, NamesWithoutANumberOrOverwritingAnInputAreRefused)
{
    const wxString leftFile = dir.File(wxT("left0009.png"));
    struct {
        wxString left, output;
    } cases[] = {
        {dir.File(wxT("left.png")), dir.File(wxT("out0009.png"))},   // no number
        {leftFile, dir.File(wxT("out.png"))},                         // output without a number
        {leftFile, leftFile},                                         // the output would be the left input
        {leftFile, dir.File(wxT("right0010.png"))},                   // ...or a later right input
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        frame->LeftFileName = c.left;
        frame->OutputFileName = c.output;
        frame->BatchRequested = true;
        wxTEST_DIALOG(frame->RunBatch(), ExpectMessage(Cz(kNameMessage), Cz("Varování")));
        EXPECT_FALSE(frame->BatchRequested);
        EXPECT_EQ(FileCount(dir), 6u); // nothing written, every input as it was
    }
    wxImage left;
    ASSERT_TRUE(left.LoadFile(leftFile));
    EXPECT_EQ(left.GetGreen(0, 0), 9);
}

TEST_F(BatchTest, StereoInputsLoadWholeAndStereoOutputsAreSideBySide)
{
    Picture(dir.File(wxT("s0001.jps")), 80, 30, 1, wxBITMAP_TYPE_JPEG);
    Picture(dir.File(wxT("s0002.jps")), 80, 30, 2, wxBITMAP_TYPE_JPEG);
    frame->LeftFileName = dir.File(wxT("s0001.jps"));
    frame->RightFileName = dir.File(wxT("s0001.jps"));
    frame->OutputFileName = dir.File(wxT("o0001.pns"));
    frame->BatchCount = 2;
    frame->RunBatch();
    EXPECT_EQ(frame->LeftImage.GetSize(), wxSize(80, 30));
    wxImage out;
    ASSERT_TRUE(out.LoadFile(dir.File(wxT("o0002.pns")), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(out.GetSize(), wxSize(160, 30));
    EXPECT_FALSE(out.HasAlpha() || out.HasMask());
}

TEST_F(BatchTest, CancelIsTakenInTheYieldAfterTheFirstImage)
{
    frame->BatchCount = 25;
    wxTheApp->CallAfter([] {
        Batch* box = FindBatchBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->WxStaticText3->GetLabel(), wxT("1"));
        EXPECT_EQ(box->WxStaticText4->GetLabel(), wxT("25"));
        Click(box->WxButton1);
    });
    frame->RunBatch();
    EXPECT_TRUE(wxFileExists(dir.File(wxT("out0009.png"))));
    EXPECT_FALSE(wxFileExists(dir.File(wxT("out0010.png"))));
    EXPECT_TRUE(frame->BatchCancel);
    EXPECT_FALSE(frame->BatchRequested);
}

// Runs `act` once, at the first paint of the batch progress box.
class FirstBoxPaint : public wxEventFilter {
public:
    explicit FirstBoxPaint(std::function<void(Batch*)> act) : m_act(std::move(act)) { wxEvtHandler::AddFilter(this); }
    ~FirstBoxPaint() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (!seen && event.GetEventType() == wxEVT_PAINT) {
            if (Batch* box = dynamic_cast<Batch*>(event.GetEventObject())) {
                seen = true;
                m_act(box);
            }
        }
        return Event_Skip;
    }
    bool seen = false;

private:
    std::function<void(Batch*)> m_act;
};

TEST_F(BatchTest, ProgressBoxIsPaintedBeforeTheFirstImageAndTakesNoCommandYet)
{
    frame->LeftImage = TestPattern(3, 3, 200); // what the window held before
    // A command queued before the batch (the thick up arrow) waits for the
    // batch's own yield, as it always did.
    wxCommandEvent up(wxEVT_BUTTON, frame->WxBitmapButton2->GetId());
    up.SetEventObject(frame->WxBitmapButton2);
    frame->WxBitmapButton2->GetEventHandler()->AddPendingEvent(up);
    // The window was asked to repaint just before, as "Extra Functions"
    // does; that paint, too, waits for the batch's yield.
    frame->Refresh();
    int earlyPaints = 0;
    auto paintOfTheWindow = [&](wxPaintEvent& e) {
        earlyPaints += frame->LeftImage.GetWidth() == 3;
        e.Skip();
    };
    frame->Bind(wxEVT_PAINT, paintOfTheWindow);
    FirstBoxPaint paint([&](Batch* box) {
        EXPECT_TRUE(box->IsShownOnScreen());
        EXPECT_EQ(box->WxStaticText3->GetLabel(), wxT("1"));
        EXPECT_EQ(box->WxStaticText4->GetLabel(), wxT("3"));
        // Image 1 is not even loaded yet, let alone composed and written.
        EXPECT_EQ(frame->LeftImage.GetWidth(), 3);
        EXPECT_FALSE(wxFileExists(dir.File(wxT("out0009.png"))));
        EXPECT_EQ(frame->OffsetY, 0);
    });
    frame->RunBatch();
    frame->Unbind(wxEVT_PAINT, paintOfTheWindow);
    EXPECT_TRUE(paint.seen);
    EXPECT_EQ(earlyPaints, 0);
    EXPECT_TRUE(wxFileExists(dir.File(wxT("out0011.png"))));
    EXPECT_EQ(frame->OffsetY, -5); // taken in the yield after image 1
}

TEST_F(BatchTest, CancelClickedAsSoonAsTheBoxShowsEndsTheBatchAfterTheFirstImage)
{
    // Where the box's "Cancel" will stand: the box is centred over the
    // main window.
    wxPoint cancel;
    {
        Batch probe(frame, 1, wxT("Batch"), wxDefaultPosition, wxDefaultSize, wxCAPTION);
        probe.Show();
        Pump(50);
        cancel = probe.WxButton1->GetScreenRect().GetPosition() + probe.WxButton1->GetSize() / 2;
    }
    Pump(50);
    wxUIActionSimulator mouse;
    mouse.MouseMove(cancel);
    Pump(50);

    frame->BatchCount = 3;
    // A real click, the moment the box is drawn; the window system queues it
    // until the batch lets events through.
    FirstBoxPaint paint([&](Batch* box) {
        EXPECT_TRUE(box->WxButton1->GetScreenRect().Contains(cancel));
        EXPECT_FALSE(wxFileExists(dir.File(wxT("out0009.png")))); // before image 1
        mouse.MouseClick();
        EXPECT_FALSE(frame->BatchCancel);
    });
    frame->RunBatch();
    EXPECT_TRUE(paint.seen);
    EXPECT_TRUE(frame->BatchCancel);
    EXPECT_TRUE(wxFileExists(dir.File(wxT("out0009.png"))));
    EXPECT_FALSE(wxFileExists(dir.File(wxT("out0010.png"))));
    EXPECT_FALSE(frame->BatchRequested);
}

TEST_F(BatchTest, ExtraFunctionsDoesNothingDuringABatch)
{
    wxTheApp->CallAfter([this] { ChooseMenu(frame, 1071); }); // an opened dialog would fail the test
    frame->RunBatch();
    EXPECT_TRUE(wxFileExists(dir.File(wxT("out0011.png"))));
}

TEST(BatchClose, ClosingTheWindowEndsTheBatchThenTheProgram)
{
    TempDir dir;
    for (int n = 1; n <= 3; ++n) {
        Picture(dir.File(wxString::Format(wxT("l%d.png"), n)), 20, 10, n);
        Picture(dir.File(wxString::Format(wxT("r%d.png"), n)), 20, 10, n);
    }
    for (bool viaExit : {false, true}) {
        _PairvexFrm* frame = NewMainWindow();
        frame->LeftFileName = dir.File(wxT("l1.png"));
        frame->RightFileName = dir.File(wxT("r1.png"));
        frame->OutputFileName = dir.File(wxT("o1.png"));
        frame->BatchCount = 3;
        frame->BatchRequested = true;
        wxTheApp->CallAfter([frame, viaExit] {
            if (viaExit)
                ChooseMenu(frame, 1070);
            else
                frame->Close();
        });
        frame->RunBatch();
        Pump(50);
        EXPECT_TRUE(wxFileExists(dir.File(wxT("o1.png"))));
        EXPECT_FALSE(wxFileExists(dir.File(wxT("o2.png"))));
        EXPECT_TRUE(wxTopLevelWindows.empty());
        wxRemoveFile(dir.File(wxT("o1.png")));
        DestroyAllWindows();
    }
}

TEST_F(BatchTest, ExtraFunctionsReloadsThePairAfterwardsAndRunsTheRequestedBatch)
{
    frame->LeftLoaded = frame->RightLoaded = true;
    frame->LeftImage = TestPattern(5, 5, 1);
    frame->RightImage = TestPattern(5, 5, 2);
    frame->BatchRequested = false;
    frame->BatchCount = 1;
    // "OK" with a new first left name: the window reloads both images from
    // their names once the dialog has closed.
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([&](Extra* dlg) {
                      dlg->WxEdit1->ChangeValue(dir.File(wxT("left0010.png")));
                      Click(dlg->FindWindow(Extra::ID_WXBUTTON4));
                  }));
    EXPECT_EQ(frame->LeftImage.GetGreen(0, 0), 10);
    EXPECT_EQ(frame->RightImage.GetGreen(0, 0), 109);
    EXPECT_FALSE(frame->BatchRequested);
    EXPECT_EQ(FileCount(dir), 6u);

    // "Start Processing" with two images: the batch runs after the dialog.
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([&](Extra* dlg) {
                      dlg->WxEdit4->ChangeValue(wxT("2"));
                      Click(dlg->FindWindow(Extra::ID_WXBUTTON9));
                  }));
    EXPECT_FALSE(frame->BatchRequested);
    EXPECT_TRUE(wxFileExists(dir.File(wxT("out0009.png"))));
    EXPECT_TRUE(wxFileExists(dir.File(wxT("out0010.png"))));
    EXPECT_FALSE(wxFileExists(dir.File(wxT("out0011.png"))));
    EXPECT_EQ(frame->LeftImage.GetGreen(0, 0), 11); // the last pair of the batch
}

// ---------------------------------------------------------------------------
// Outputs that do not fit on the disk
// ---------------------------------------------------------------------------

TEST_F(BatchTest, FileSizeLimitEndsWithTheSavingMessage)
{
    // A write past ulimit -f used to end the program; a failed write of the
    // PNG writer used to count as a written file.
    frame->OutputFileName = dir.File(wxT("out0009.bmp")); // 3654 bytes each
    const std::vector<std::string> entries = FolderEntries(dir.path);
    {
        FileSizeLimit limit(2048);
        ASSERT_TRUE(limit.IsSet());
        wxTEST_DIALOG(frame->RunBatch(),
                      ExpectMessage(Cz("Chyba při ukládání 3D obrazu. Možná není dost místa na disku."),
                                    Cz("Varování")));
    }
    EXPECT_FALSE(frame->BatchRequested);
    EXPECT_EQ(FindBatchBox(), nullptr);
    EXPECT_EQ(FolderEntries(dir.path), entries);
}

TEST_F(BatchTest, NearlyFullDiskEndsWithTheSavingMessageAndNoBrokenOutput)
{
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    for (int n = 12; n <= 20; ++n) {
        Picture(dir.File(wxString::Format(wxT("left%04d.png"), n)), 40, 30, n);
        Picture(dir.File(wxString::Format(wxT("right%04d.png"), n)), 40, 30, 100 + n);
    }
    frame->OutputFileName = disk.File(wxT("out0009.bmp"));
    frame->BatchCount = 12;
    ASSERT_TRUE(disk.FillLeaving(12 * 1024));
    wxTEST_DIALOG(frame->RunBatch(),
                  ExpectMessage(Cz("Chyba při ukládání 3D obrazu. Možná není dost místa na disku."),
                                Cz("Varování")));
    EXPECT_FALSE(frame->BatchRequested);
    // What was written is whole; the pass that did not fit left nothing.
    const std::vector<std::string> entries = FolderEntries(disk.path);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_LT(entries.size(), 13u);
    for (const std::string& entry : entries) {
        if (entry == "filler")
            continue;
        SCOPED_TRACE(entry);
        EXPECT_EQ(entry.substr(0, 3), "out");
        wxImage written;
        EXPECT_TRUE(written.LoadFile(disk.File(wxString::FromUTF8(entry.c_str())), wxBITMAP_TYPE_BMP));
        EXPECT_EQ(written.GetSize(), wxSize(40, 30));
    }
}

TEST_F(BatchTest, OutputsOverAnyInputOfTheWholeCountAreRefusedBeforeTheFirstPass)
{
    // A real series with a gap: left01..14 and right01..14 without number
    // 10, and the first 3D image named left10. The passes before the gap
    // would write left10..left18 over left11..14 and then read left10 back.
    for (int n = 1; n <= 14; ++n) {
        if (n == 10)
            continue;
        Picture(dir.File(wxString::Format(wxT("left%02d.png"), n)), 20, 10, n);
        Picture(dir.File(wxString::Format(wxT("right%02d.png"), n)), 20, 10, 100 + n);
    }
    frame->LeftFileName = dir.File(wxT("left01.png"));
    frame->RightFileName = dir.File(wxT("right01.png"));
    frame->OutputFileName = dir.File(wxT("left10.png"));
    frame->BatchCount = 14;
    wxTEST_DIALOG(frame->RunBatch(), ExpectMessage(Cz(kNameMessage), Cz("Varování")));
    EXPECT_FALSE(frame->BatchRequested);
    EXPECT_EQ(FindBatchBox(), nullptr);
    EXPECT_EQ(FileCount(dir), 6u + 26u);
    EXPECT_FALSE(wxFileExists(dir.File(wxT("left10.png"))));
    for (int n = 11; n <= 14; ++n) {
        wxImage kept;
        ASSERT_TRUE(kept.LoadFile(dir.File(wxString::Format(wxT("left%02d.png"), n))));
        EXPECT_TRUE(SameBytes(kept, TestPattern(20, 10, n))) << n;
    }
}

TEST_F(BatchTest, ASecondBatchWritesOverTheOutputsOfTheFirst)
{
    frame->RunBatch();
    ASSERT_TRUE(wxFileExists(dir.File(wxT("out0011.png"))));
    frame->OffsetX = -4;
    frame->BatchRequested = true;
    frame->RunBatch(); // an unexpected message fails the test
    EXPECT_FALSE(frame->BatchRequested);
    ExpectOutputsLikeSingleSaves();
}
