// The batch progress box: its numbers, "Cancel" and a close request.
#include "GuiTest.h"
#include "dialogs/Batch.h"
#include "mainwindow/Czech.h"

namespace {

class BatchBoxTest : public MainWindowTest {
protected:
    // As the main window makes it for a batch: modeless, a caption only.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        box = new Batch(frame, 1, wxT("Batch"), wxDefaultPosition, wxDefaultSize, wxCAPTION);
        box->Show(true);
        Pump();
    }
    void TearDown() override
    {
        delete box; // the main window's one deletion at the end of a batch
        Pump();
        MainWindowTest::TearDown();
    }
    Batch* box = nullptr;
};

TEST_F(BatchBoxTest, ShowsZerosUnderItsCzechTitleAndLabels)
{
    EXPECT_EQ(box->GetTitle(), Cz("Řada obrazů"));
    EXPECT_EQ(box->GetSize(), wxSize(320, 132));
    EXPECT_EQ(box->GetName(), wxT("dialog"));
    const ControlRow rows[] = {
        {1006, "WxButton1", "Zrušit", 100, 71, 132, 25},
        {1005, "WxStaticText4", "0", 170, 43},
        {1004, "WxStaticText3", "0", 170, 12},
        {1003, "WxStaticText2", "Z (počtu obrazů):", 7, 43},
        {1002, "WxStaticText1", "Pracuji na obraze číslo:", 6, 12},
    };
    ExpectControls(box, rows);
    EXPECT_EQ(box->WxButton1->GetSize(), wxSize(132, 25));
    ExpectCentredOver(box, frame);
}

TEST_F(BatchBoxTest, SetTextChangesOnlyTheLabelOfItsCode)
{
    const struct {
        int code;
        const char* text;
        const char* current;
        const char* total;
    } rows[] = {
        {4, "250", "0", "250"}, {3, "17", "17", "250"}, {1, "999", "17", "250"}, {2, "999", "17", "250"},
        {5, "999", "17", "250"}, {0, "999", "17", "250"}, {-3, "999", "17", "250"}, {3, "18", "18", "250"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        box->SetText(row.code, row.text);
        EXPECT_EQ(box->WxStaticText3->GetLabel(), wxString(row.current));
        EXPECT_EQ(box->WxStaticText4->GetLabel(), wxString(row.total));
    }
}

TEST_F(BatchBoxTest, ALongerNumberWidensItsLabel)
{
    const int narrow = box->WxStaticText4->GetSize().GetWidth();
    box->SetText(4, wxT("1234567890"));
    EXPECT_GT(box->WxStaticText4->GetSize().GetWidth(), narrow);
}

TEST_F(BatchBoxTest, CancelOnlyAsksTheMainWindowToStop)
{
    frame->BatchCancel = false;
    frame->BatchRequested = true;
    box->SetText(3, wxT("4"));
    box->SetText(4, wxT("10"));
    for (int i = 0; i < 3; ++i) {
        Click(box->WxButton1);
        Pump();
        EXPECT_TRUE(frame->BatchCancel);
    }
    EXPECT_TRUE(frame->BatchRequested);
    EXPECT_TRUE(box->IsShown());
    EXPECT_TRUE(box->WxButton1->IsEnabled());
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(box));
    EXPECT_EQ(box->WxStaticText3->GetLabel(), wxT("4"));
    EXPECT_EQ(box->WxStaticText4->GetLabel(), wxT("10"));
}

TEST_F(BatchBoxTest, ACloseRequestHidesTheBoxWhichStaysValidUntilDeleted)
{
    frame->BatchCancel = false;
    box->Close(); // as the system's close key would
    EXPECT_FALSE(box->IsShown());
    EXPECT_FALSE(frame->BatchCancel);
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(box));
    // Idle time, as a yield of the batch loop or a modal dialog would give.
    Pump(50);
    box->SetText(3, wxT("12"));
    EXPECT_EQ(box->WxStaticText3->GetLabel(), wxT("12"));
    // The main window's delete in TearDown is the one deletion.
}

} // namespace
