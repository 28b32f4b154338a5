// "Extra Functions": controls, the options shown and stored, the at-once
// colour boxes, presets, batch set-up, file dialogs and settings buttons.
#include <climits>
#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "GuiTest.h"
#include "ExpectExtra.h"
#include "mainwindow/Czech.h"

namespace {

// Style given to every dialog made by NewExtra. The close box in it is what `Close()` in
// TheCloseBoxEndsTheDialogLikeCancel stands for.
const long kExtraStyle = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX;

class ExtraTest : public MainWindowTest {
protected:
    // Made with id 1 and the main window as parent. A dialog that is never shown modal must be
    // destroyed by the test, followed by `Pump()`, as the construction and browse tests do.
    Extra* NewExtra() { return new Extra(frame, 1, wxT("Extra"), wxDefaultPosition, wxDefaultSize, kExtraStyle); }

    // Opens the dialog modal as the main window does and lets `act` work on
    // it. Returns whether the dialog ended itself; one still open is closed.
    bool RunModal(const std::function<void(Extra*)>& act)
    {
        // `wxTEST_DIALOG` runs `ShowModal` and hands the dialog to `act` while it is modal.
        Extra* dlg = NewExtra();
        wxTEST_DIALOG(dlg->ShowModal(), wxExpectModal<Extra>(act));
        // A dialog that closed itself through one of its buttons or its close box is already
        // scheduled for destruction. Destroying only the others keeps one window from being
        // destroyed twice.
        const bool ended = wxTheApp->IsScheduledForDestruction(dlg);
        if (!ended)
            dlg->Destroy();
        // Lets the pending destruction happen, so the next loop pass or test starts with no dialog
        // left over.
        Pump();
        return ended;
    }

    void SetSources(int red, int green, int blue)
    {
        // The three fields are `signed char`. Test values such as -1 and 127 survive the cast
        // unchanged.
        frame->RedSource = static_cast<signed char>(red);
        frame->GreenSource = static_cast<signed char>(green);
        frame->BlueSource = static_cast<signed char>(blue);
    }

    void ExpectSources(int red, int green, int blue)
    {
        // The `signed char` fields promote to int, so they compare directly with the expected
        // numbers.
        EXPECT_EQ(frame->RedSource, red);
        EXPECT_EQ(frame->GreenSource, green);
        EXPECT_EQ(frame->BlueSource, blue);
    }

    static std::vector<bool> Boxes(Extra* d)
    {
        // Tick states in the order red 1, red 2, green 1, green 2, blue 1, blue 2. Odd boxes stand
        // in the "Levý" row and write 1; even boxes stand in the "Pravý" row and write 2, as
        // kColorBoxes shows.
        return {d->WxCheckBox1->GetValue(), d->WxCheckBox2->GetValue(), d->WxCheckBox3->GetValue(),
                d->WxCheckBox4->GetValue(), d->WxCheckBox5->GetValue(), d->WxCheckBox6->GetValue()};
    }
};

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

// The slider grows to GTK's least height; what stands below it moves down.
int SliderGrowth(Extra* dlg)
{
    // Actual slider height minus its drawn height of 20 scaled by `Scale.y`. For example, a slider
    // 30 pixels high against a scaled 24 gives a growth of 6.
    return dlg->WxSlider1->GetSize().GetHeight() - ScaleLength(20, dlg->Scale.y);
}

TEST_F(ExtraTest, OpensCentredOverTheMainWindowWithItsSizeAndTitle)
{
    Extra* dlg = NewExtra();
    // The Czech labels do not fit as drawn in GTK's font: the dialog is
    // scaled along both axes. Without a window manager the outer size is the
    // client size.
    EXPECT_GT(dlg->Scale.x, 1.0);
    // Both scale factors above 1 follow from the GTK font being wider than the one the layout was
    // drawn for.
    EXPECT_GT(dlg->Scale.y, 1.0);
    EXPECT_GT(SliderGrowth(dlg), 0);
    // The outer height is the scaled 436 plus the slider's growth, because every control below the
    // slider moves down by that much.
    EXPECT_EQ(dlg->GetSize(),
              wxSize(ScaleLength(559, dlg->Scale.x), ScaleLength(436, dlg->Scale.y) + SliderGrowth(dlg)));
    EXPECT_EQ(dlg->GetTitle(), wxT("Extra"));
    EXPECT_EQ(dlg->GetName(), wxT("dialog"));
    EXPECT_EQ(dlg->GetId(), 1);
    EXPECT_EQ(dlg->MainFrame, frame);
    ExpectCentredOver(dlg, frame);
    // Never shown modal, so the test destroys the dialog itself and pumps to finish the deletion.
    dlg->Destroy();
    Pump();
}

// Control table in drawn, unscaled units, listed from the highest id down; ids 1011 and 1020 do
// not appear. A null label marks a control whose label is not checked. The four group boxes share
// one name and differ by id.
const ControlRow kExtraControls[] = {
    {1037, "WxButton13", "ModroŽlutýEx", 286, 90, 90, 25},
    {1036, "WxButton12", "ČervenoZelený", 103, 90, 81, 25},
    {1035, "WxButton11", "Uložit", 151, 368, 125, 25},
    {1034, "WxButton10", "Nahrát sem", 18, 368, 122, 25},
    {1033, "groupBox", "Nahrát/uložit nastavení", 5, 350, 278, 50},
    {1032, "WxButton9", "Spustit zpracování", 368, 315, 163, 20},
    {1031, "WxButton8", "Procházet", 441, 288, 90, 20},
    {1030, "WxButton7", "Procházet", 441, 261, 90, 20},
    {1029, "WxButton6", "Procházet", 441, 234, 90, 20},
    {1028, "WxEdit4", nullptr, 163, 314, 90, 20},
    {1027, "WxEdit3", nullptr, 104, 287, 290, 20},
    {1026, "WxEdit2", nullptr, 104, 261, 289, 20},
    {1025, "WxEdit1", nullptr, 104, 234, 290, 20},
    {1024, "WxStaticText8", "Počet obrazů (1-99999)", 14, 315, -1, -1},
    {1023, "WxStaticText7", "První 3D obraz", 14, 289, -1, -1},
    {1022, "WxStaticText6", "První pravý obraz", 14, 262, -1, -1},
    {1021, "WxStaticText5", "První levý obraz", 14, 235, -1, -1},
    {1019, "groupBox", "Pro video/animaci/dávkové zpracování", 5, 212, 533, 130},
    {1018, "WxStaticText4", "Vysoká", 216, 182, -1, -1},
    {1017, "WxStaticText3", "Nízká", 23, 181, -1, -1},
    {1016, "WxSlider1", nullptr, 18, 156, 236, 20}, // grows to GTK's least height
    {1015, "groupBox", "Nastavení kvality JPG", 5, 133, 255, 68},
    {1014, "WxButton5", "Storno", 424, 57, 120, 30},
    {1013, "WxButton4", "OK", 424, 11, 120, 30},
    {1012, "WxButton3", "ModroŽlutý", 197, 90, 77, 25},
    {1010, "WxButton1", "Anaglyph", 18, 90, 75, 25},
    {1009, "WxCheckBox6", "Modrá", 255, 57, 72, 19},
    {1008, "WxCheckBox5", "Modrá", 255, 32, 66, 17},
    {1007, "WxCheckBox4", "Zelená", 172, 57, 59, 20},
    {1006, "WxCheckBox3", "Zelená", 172, 32, 54, 17},
    {1005, "WxCheckBox2", "Červená", 90, 57, 71, 19},
    {1004, "WxCheckBox1", "Červená", 90, 32, 65, 17},
    {1003, "WxStaticText2", "Pravý", 19, 60, -1, -1},
    {1002, "WxStaticText1", "Levý", 20, 33, -1, -1},
    {1001, "groupBox", "Barevné kódování", 5, 5, 376, 116},
};

TEST_F(ExtraTest, EveryControlHasItsIdNameLabelAndPlace)
{
    Extra* dlg = NewExtra();
    const PixelRect slider = ScaleRect({18, 156, 236, 20}, dlg->Scale);
    // Rows are scaled by `Scale`, and `Fitted` receives the scaled bottom of the slider together
    // with its growth, matching how controls below it move down.
    std::vector<ControlRow> rows = Fitted(kExtraControls, dlg->Scale, slider.y + slider.height, SliderGrowth(dlg));
    for (ControlRow& row : rows) {
        // The slider's height is taken from its best size, since GTK grows it to its least height
        // instead of the drawn 20.
        if (row.id == 1016)
            row.h = dlg->WxSlider1->GetBestSize().GetHeight();
    }
    ExpectControls(dlg, rows);
    // The members point at the controls of the table.
    EXPECT_EQ(dlg->WxButton13->GetId(), 1037);
    EXPECT_EQ(dlg->SettingsBox->GetId(), 1033);
    EXPECT_EQ(dlg->BatchBox->GetId(), 1019);
    EXPECT_EQ(dlg->QualityBox->GetId(), 1015);
    EXPECT_EQ(dlg->ColorCodingBox->GetId(), 1001);
    EXPECT_EQ(dlg->WxEdit4->GetId(), 1028);
    // Range 0..100, which is why out-of-range JPG qualities show at the nearer end.
    EXPECT_EQ(dlg->WxSlider1->GetMin(), 0);
    EXPECT_EQ(dlg->WxSlider1->GetMax(), 100);
    dlg->Destroy();
    Pump();
}

TEST_F(ExtraTest, TextsShowTheMainWindowsNamesAndCount)
{
    // Names are shown as stored, including non-ASCII and empty ones.
    frame->LeftFileName = wxT("/data/L0001.jpg");
    frame->RightFileName = Cz("/data/pravý0001.jpg");
    frame->OutputFileName = wxT("");
    // A negative count is shown as its plain text; the dialog does not check it on opening.
    frame->BatchCount = -7;
    RunModal([](Extra* d) {
        EXPECT_EQ(d->WxEdit1->GetValue(), wxT("/data/L0001.jpg"));
        EXPECT_EQ(d->WxEdit2->GetValue(), Cz("/data/pravý0001.jpg"));
        EXPECT_EQ(d->WxEdit3->GetValue(), wxT(""));
        EXPECT_EQ(d->WxEdit4->GetValue(), wxT("-7"));
    });

    frame->BatchCount = 1; // the default count
    RunModal([](Extra* d) { EXPECT_EQ(d->WxEdit4->GetValue(), wxT("1")); });
}

TEST_F(ExtraTest, TheMainWindowsCommandOpensItModal)
{
    SetSources(1, 2, 2);
    Extra* seen = nullptr;
    // Menu command 1071 opens the dialog modal with the main window as parent.
    wxTEST_DIALOG(ChooseMenu(frame, 1071), wxExpectModal<Extra>([&](Extra* d) {
                      seen = d;
                      EXPECT_EQ(d->GetParent(), frame);
                      EXPECT_EQ(d->GetTitle(), wxT("Extra"));
                      // The ModroŽlutýEx preset ticks red 2, green 2 and blue 1. OK then turns the
                      // starting 1, 2, 2 into 2, 2, 1.
                      Click(d->WxButton13);
                      Click(d->WxButton4);
                  }));
    EXPECT_NE(seen, nullptr);
    ExpectSources(2, 2, 1);
}

TEST_F(ExtraTest, OkRightAfterOpeningStoresBackTheSameValues)
{
    // Green 0 means no green box is ticked; OK must still store 0 rather than pick a side.
    SetSources(2, 0, 1);
    frame->JpgQuality = 37;
    frame->LeftFileName = wxT("a1.png");
    frame->RightFileName = wxT("b1.png");
    frame->OutputFileName = wxT("c1.jpg");
    frame->BatchCount = 250;
    EXPECT_TRUE(RunModal([](Extra* d) { Click(d->WxButton4); }));
    ExpectSources(2, 0, 1);
    EXPECT_EQ(frame->JpgQuality, 37);
    EXPECT_EQ(frame->LeftFileName, wxT("a1.png"));
    EXPECT_EQ(frame->RightFileName, wxT("b1.png"));
    EXPECT_EQ(frame->OutputFileName, wxT("c1.jpg"));
    EXPECT_EQ(frame->BatchCount, 250);
    // OK alone never asks for a batch; only "Spustit zpracování" does.
    EXPECT_FALSE(frame->BatchRequested);
}

// ---------------------------------------------------------------------------
// Colour coding
// ---------------------------------------------------------------------------

struct ColorBoxRow {
    // Member pointers for the box to tick, the other box of the same channel, the main window
    // field it writes, and the value it writes (1 or 2).
    wxCheckBox* Extra::*box;
    wxCheckBox* Extra::*other;
    signed char PairvexState::*source;
    int value;
};

const ColorBoxRow kColorBoxes[] = {
    {&Extra::WxCheckBox1, &Extra::WxCheckBox2, &PairvexState::RedSource, 1},
    {&Extra::WxCheckBox2, &Extra::WxCheckBox1, &PairvexState::RedSource, 2},
    {&Extra::WxCheckBox3, &Extra::WxCheckBox4, &PairvexState::GreenSource, 1},
    {&Extra::WxCheckBox4, &Extra::WxCheckBox3, &PairvexState::GreenSource, 2},
    {&Extra::WxCheckBox5, &Extra::WxCheckBox6, &PairvexState::BlueSource, 1},
    {&Extra::WxCheckBox6, &Extra::WxCheckBox5, &PairvexState::BlueSource, 2},
};

TEST_F(ExtraTest, TickingAColourBoxWritesItsChannelAtOnceAndUnticksTheOther)
{
    for (const ColorBoxRow& row : kColorBoxes) {
        // The row's index in the table, shown when a check fails.
        SCOPED_TRACE(&row - kColorBoxes);
        // Every channel starts from the opposite side, so the other box is ticked.
        const int opposite = row.value == 1 ? 2 : 1;
        SetSources(opposite, opposite, opposite);
        RunModal([&](Extra* d) {
            ASSERT_TRUE((d->*row.other)->GetValue());
            ClickBox(d->*row.box, true);
            // A tick is written to the main window at once, before OK or Cancel.
            EXPECT_EQ(frame->*row.source, row.value);
            EXPECT_TRUE((d->*row.box)->GetValue());
            EXPECT_FALSE((d->*row.other)->GetValue());
            // The other channels are untouched.
            int changed = 0;
            for (signed char PairvexState::*s :
                 {&PairvexState::RedSource, &PairvexState::GreenSource, &PairvexState::BlueSource})
                changed += frame->*s != opposite;
            EXPECT_EQ(changed, 1);
            // Cancel does not undo a tick that was already written.
            Click(d->WxButton5); // Cancel keeps what was written at once
        });
        EXPECT_EQ(frame->*row.source, row.value);
    }
}

TEST_F(ExtraTest, TickingAnAlreadyChosenSideKeepsTheOtherBoxUnticked)
{
    // With green at 0, neither green box is ticked at first.
    SetSources(0, 0, 0);
    RunModal([&](Extra* d) {
        ClickBox(d->WxCheckBox3, true);
        EXPECT_EQ(frame->GreenSource, 1);
        EXPECT_FALSE(d->WxCheckBox4->GetValue());
        // Ticking the second box moves green from 1 to 2 and unticks the first, so only one side
        // is ever ticked.
        ClickBox(d->WxCheckBox4, true);
        EXPECT_EQ(frame->GreenSource, 2);
        EXPECT_FALSE(d->WxCheckBox3->GetValue());
        Click(d->WxButton5);
    });
    ExpectSources(0, 2, 0);
}

TEST_F(ExtraTest, UntickingWaitsForOk)
{
    SetSources(1, 2, 2);
    RunModal([&](Extra* d) {
        // Unticking is not written at once: red stays 1 until OK.
        ClickBox(d->WxCheckBox1, false);
        EXPECT_EQ(frame->RedSource, 1);
        Click(d->WxButton5);
    });
    ExpectSources(1, 2, 2);

    RunModal([&](Extra* d) {
        ClickBox(d->WxCheckBox1, false);
        // With red unticked, OK stores 0 for red.
        Click(d->WxButton4);
    });
    ExpectSources(0, 2, 2);
}

// The preset button, its expected ticks in the order of `Boxes()`, and the sources OK then stores.
// For example, the Anaglyph row ticks red 1, green 2 and blue 2, giving 1, 2, 2.
struct PresetRow {
    wxButton* Extra::*button;
    bool boxes[6];
    int red, green, blue;
};

const PresetRow kPresets[] = {
    {&Extra::WxButton1, {true, false, false, true, false, true}, 1, 2, 2},
    {&Extra::WxButton12, {true, false, false, true, false, false}, 1, 2, 0},
    {&Extra::WxButton3, {true, false, true, false, false, true}, 1, 1, 2},
    {&Extra::WxButton13, {false, true, false, true, true, false}, 2, 2, 1},
};

TEST_F(ExtraTest, PresetsSetTheBoxesAndTakeEffectOnlyWithOk)
{
    for (const PresetRow& row : kPresets) {
        const std::vector<bool> expected(row.boxes, row.boxes + 6);
        // From a coding that no preset has, with every box ticked somewhere.
        SetSources(2, 1, 1);
        RunModal([&](Extra* d) {
            SCOPED_TRACE(Utf8((d->*row.button)->GetLabel()));
            Click(d->*row.button);
            EXPECT_EQ(Boxes(d), expected);
            // A preset only sets the boxes; the sources stay unchanged until OK.
            ExpectSources(2, 1, 1);
            Click(d->WxButton5);
        });
        ExpectSources(2, 1, 1);

        RunModal([&](Extra* d) {
            Click(d->*row.button);
            Click(d->WxButton4);
        });
        // OK stores the sources read from the boxes the preset set.
        ExpectSources(row.red, row.green, row.blue);
    }
}

TEST_F(ExtraTest, SourcesOutsideOneAndTwoShowNoBoxAndOkStoresZero)
{
    for (int odd : {3, -1, 127}) {
        SCOPED_TRACE(odd);
        // Red and blue get values outside 1..2 (3, -1 and 127). Only green 1 ticks a box, the
        // third.
        SetSources(odd, 1, odd);
        RunModal([&](Extra* d) {
            EXPECT_EQ(Boxes(d), std::vector<bool>({false, false, true, false, false, false}));
            Click(d->WxButton4);
        });
        // Channels with no box ticked are stored as 0, so OK replaces the odd values with 0.
        ExpectSources(0, 1, 0);
    }
}

TEST_F(ExtraTest, BothBoxesTickedFromCodeStoreTheRightSide)
{
    SetSources(1, 1, 1);
    RunModal([&](Extra* d) {
        // `SetValue` from code sends no click event, so nothing is written at once and both red
        // boxes end up ticked.
        d->WxCheckBox2->SetValue(true);
        Click(d->WxButton4);
    });
    // With both red boxes ticked, OK stores the right side, 2.
    ExpectSources(2, 1, 1);
}

// ---------------------------------------------------------------------------
// Quality, count and buttons
// ---------------------------------------------------------------------------

TEST_F(ExtraTest, QualityOutsideTheSliderShowsAtTheNearerEnd)
{
    const struct {
        int quality, shown;
    } rows[] = {{150, 100}, {-20, 0}, {0, 0}, {100, 100}, {95, 95}, {INT_MAX, 100}, {INT_MIN, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.quality);
        frame->JpgQuality = row.quality;
        RunModal([&](Extra* d) {
            EXPECT_EQ(d->WxSlider1->GetValue(), row.shown);
            Click(d->WxButton4);
        });
        // OK stores the clamped value the slider shows, so an out-of-range quality does not
        // survive a round trip.
        EXPECT_EQ(frame->JpgQuality, row.shown);
    }
}

TEST_F(ExtraTest, SliderMovesAreStoredByOkOnly)
{
    frame->JpgQuality = 95;
    auto move = [](Extra* d) {
        d->WxSlider1->SetValue(30);
        // Sends the events a drag of the thumb would send, so a handler bound to any of them would
        // run.
        for (wxEventType type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
            wxScrollEvent event(type, d->WxSlider1->GetId(), 30, wxHORIZONTAL);
            event.SetEventObject(d->WxSlider1);
            d->WxSlider1->ProcessWindowEvent(event);
        }
    };
    RunModal([&](Extra* d) {
        move(d);
        // The slider writes nothing at once, unlike the colour boxes.
        EXPECT_EQ(frame->JpgQuality, 95);
        Click(d->WxButton5);
    });
    EXPECT_EQ(frame->JpgQuality, 95);
    RunModal([&](Extra* d) {
        move(d);
        Click(d->WxButton4);
    });
    EXPECT_EQ(frame->JpgQuality, 30);
}

TEST_F(ExtraTest, CountTextIsReadAsATypedNumber)
{
    const struct {
        const char* text;
        int count;
    } rows[] = {{"12abc", 12}, {"abc", 0}, {"", 0}, {"-5", -5}, {"  42", 42}, {"+7", 7},
                {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"0", 0}, {"100000", 100000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Reset for each row, so a value left from the last row cannot pass by chance; e.g. "abc"
        // must turn 1 into 0.
        frame->BatchCount = 1;
        RunModal([&](Extra* d) {
            d->WxEdit4->ChangeValue(wxString::FromUTF8(row.text));
            Click(d->WxButton4);
        });
        EXPECT_EQ(frame->BatchCount, row.count);
    }
}

TEST_F(ExtraTest, OkStoresNamesExactlyAsTyped)
{
    RunModal([](Extra* d) {
        // Spaces at both ends are kept; OK stores the text with no trimming.
        d->WxEdit1->ChangeValue(wxT("  left 01.png "));
        // An empty name is stored as empty.
        d->WxEdit2->ChangeValue(wxT(""));
        d->WxEdit3->ChangeValue(Cz("/tmp/výsledek0001.jpg"));
        Click(d->WxButton4);
    });
    EXPECT_EQ(frame->LeftFileName, wxT("  left 01.png "));
    EXPECT_EQ(frame->RightFileName, wxT(""));
    EXPECT_EQ(frame->OutputFileName, Cz("/tmp/výsledek0001.jpg"));
}

TEST_F(ExtraTest, CancelKeepsAtOnceTicksAndDropsTheRest)
{
    SetSources(1, 1, 2);
    frame->JpgQuality = 80;
    frame->LeftFileName = wxT("l.png");
    frame->BatchCount = 3;
    const bool ended = RunModal([&](Extra* d) {
        // Box 4 writes green 2 at once, turning the start 1, 1, 2 into 1, 2, 2, which Cancel
        // keeps.
        ClickBox(d->WxCheckBox4, true); // green from the right image, at once
        // The ModroŽlutýEx preset would give 2, 2, 1 with OK; Cancel drops it with the slider,
        // name and count.
        Click(d->WxButton13);           // preset: dropped
        d->WxSlider1->SetValue(10);
        d->WxEdit1->ChangeValue(wxT("other.png"));
        d->WxEdit4->ChangeValue(wxT("99"));
        Click(d->WxButton5);
    });
    EXPECT_TRUE(ended);
    ExpectSources(1, 2, 2);
    EXPECT_EQ(frame->JpgQuality, 80);
    EXPECT_EQ(frame->LeftFileName, wxT("l.png"));
    EXPECT_EQ(frame->BatchCount, 3);
    EXPECT_FALSE(frame->BatchRequested);
}

TEST_F(ExtraTest, TheCloseBoxEndsTheDialogLikeCancel)
{
    SetSources(1, 2, 2);
    frame->BatchCount = 3;
    const bool ended = RunModal([&](Extra* d) {
        // This untick is only pending and is dropped by closing.
        ClickBox(d->WxCheckBox6, false);
        // Box 3 writes green 1 at once: 1, 2, 2 becomes 1, 1, 2.
        ClickBox(d->WxCheckBox3, true); // written at once
        // The ČervenoZelený preset would store 1, 2, 0 with OK; closing drops it.
        Click(d->WxButton12);
        d->WxEdit4->ChangeValue(wxT("8"));
        // The close box ends the dialog like Cancel.
        d->Close();
    });
    EXPECT_TRUE(ended);
    ExpectSources(1, 1, 2);
    EXPECT_EQ(frame->BatchCount, 3);
}

TEST_F(ExtraTest, EveryClosingButtonEndsTheDialogAndTheOthersKeepItOpen)
{
    const struct {
        wxButton* Extra::*button;
        bool ends;
    } rows[] = {{&Extra::WxButton4, true},   {&Extra::WxButton5, true},   {&Extra::WxButton9, true},
                {&Extra::WxButton1, false},  {&Extra::WxButton3, false},  {&Extra::WxButton12, false},
                {&Extra::WxButton13, false}};
    for (const auto& row : rows) {
        // Cleared for each row, because the "Spustit zpracování" row sets it.
        frame->BatchRequested = false;
        wxString label;
        const bool ended = RunModal([&](Extra* d) {
            // The label is read inside, while the dialog still exists; the trace is set after
            // RunModal, when it is gone.
            label = (d->*row.button)->GetLabel();
            Click(d->*row.button);
        });
        SCOPED_TRACE(Utf8(label));
        EXPECT_EQ(ended, row.ends);
    }
}

TEST_F(ExtraTest, StartProcessingAsksForTheBatchAndStores)
{
    SetSources(1, 2, 2);
    frame->BatchRequested = false;
    frame->BatchCount = 1;
    const bool ended = RunModal([&](Extra* d) {
        // The ModroŽlutý preset ticks red 1, green 1 and blue 2.
        Click(d->WxButton3);
        d->WxEdit1->ChangeValue(wxT("/x/L001.png"));
        d->WxEdit2->ChangeValue(wxT("/x/R001.png"));
        d->WxEdit3->ChangeValue(wxT("/x/3D001.jpg"));
        d->WxEdit4->ChangeValue(wxT("5"));
        d->WxSlider1->SetValue(70);
        // "Spustit zpracování" stores every option as OK does and also sets `BatchRequested`.
        // Opened directly here, nothing runs the batch, so the flag stays set for the check below.
        Click(d->WxButton9);
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(frame->BatchRequested);
    ExpectSources(1, 1, 2);
    EXPECT_EQ(frame->LeftFileName, wxT("/x/L001.png"));
    EXPECT_EQ(frame->RightFileName, wxT("/x/R001.png"));
    EXPECT_EQ(frame->OutputFileName, wxT("/x/3D001.jpg"));
    EXPECT_EQ(frame->BatchCount, 5);
    EXPECT_EQ(frame->JpgQuality, 70);
}

// ---------------------------------------------------------------------------
// Browse
// ---------------------------------------------------------------------------

struct BrowseRow {
    // The browse button, the text it fills, the file dialog's title, whether it is a save dialog,
    // and the start of its wildcard.
    wxButton* Extra::*button;
    wxTextCtrl* Extra::*edit;
    const char* title;
    bool save;
    const char* firstFilter;
};

// Both input buttons open an open dialog with the same filters. The output button opens a save
// dialog whose first filter is BMP.
const BrowseRow kBrowse[] = {
    {&Extra::WxButton6, &Extra::WxEdit1, "Vyberte soubor k otevření", false,
     "Obrazy (*.bmp, *.gif, *.jpg, *.png, *.jps, *.pns)|*.bmp;*.gif;*.jpg;*.png;*.jps;*.pns|"},
    {&Extra::WxButton7, &Extra::WxEdit2, "Vyberte soubor k otevření", false,
     "Obrazy (*.bmp, *.gif, *.jpg, *.png, *.jps, *.pns)|*.bmp;*.gif;*.jpg;*.png;*.jps;*.pns|"},
    {&Extra::WxButton8, &Extra::WxEdit3, "Vyberte jméno souboru", true, "BMP soubor (*.bmp)|*.bmp|"},
};

TEST_F(ExtraTest, BrowseCancelledKeepsTheText)
{
    for (const BrowseRow& row : kBrowse) {
        SCOPED_TRACE(row.title);
        Extra* dlg = NewExtra();
        (dlg->*row.edit)->ChangeValue(wxT("/nowhere/kept0001.png"));
        // Resets what the file dialog expectation recorded, so `count` below covers only this
        // click.
        ExpectFileDialog::Last() = ExpectFileDialog::Seen();
        // An empty answer stands for a cancelled file dialog.
        wxTEST_DIALOG(Click(dlg->*row.button), ExpectFileDialog(wxT("")));
        EXPECT_EQ((dlg->*row.edit)->GetValue(), wxT("/nowhere/kept0001.png"));
        const ExpectFileDialog::Seen& seen = ExpectFileDialog::Last();
        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(Utf8(seen.title), row.title);
        // Only the output button asks with a save dialog, and none of the three sets an overwrite
        // prompt or requires the file to exist.
        EXPECT_EQ((seen.style & wxFD_SAVE) != 0, row.save);
        EXPECT_EQ(seen.style & (wxFD_OVERWRITE_PROMPT | wxFD_FILE_MUST_EXIST), 0);
        EXPECT_TRUE(seen.wildcard.StartsWith(Cz(row.firstFilter)));
        // Browsing never ends the dialog.
        EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(dlg));
        dlg->Destroy();
        Pump();
    }
}

TEST_F(ExtraTest, BrowseAnsweredSetsTheTextOnlyUntilStored)
{
    TempDir dir;
    const wxString chosen = dir.File(Cz("zvolený0001.png"), true);
    for (const BrowseRow& row : kBrowse) {
        SCOPED_TRACE(row.title);
        // All three names start the same, so only the one for the row's text can match `chosen`
        // after OK.
        frame->LeftFileName = frame->RightFileName = frame->OutputFileName = wxT("before.png");
        RunModal([&](Extra* d) {
            wxTEST_DIALOG(Click(d->*row.button), ExpectFileDialog(chosen));
            EXPECT_EQ((d->*row.edit)->GetValue(), chosen);
            // The chosen name goes only into the dialog's text; the main window's names wait for
            // OK.
            EXPECT_EQ(frame->LeftFileName, wxT("before.png"));
            EXPECT_EQ(frame->OutputFileName, wxT("before.png"));
            Click(d->WxButton4);
        });
        const wxString stored[] = {frame->LeftFileName, frame->RightFileName, frame->OutputFileName};
        int changed = 0;
        for (const wxString& s : stored)
            changed += s == chosen;
        // OK stores the chosen name into exactly one of the three names: the one belonging to the
        // row's text.
        EXPECT_EQ(changed, 1);
    }
}

TEST_F(ExtraTest, BrowseOfTheFirst3DImageOffersJpgFirst)
{
    Extra* dlg = NewExtra();
    ExpectFileDialog::Last() = ExpectFileDialog::Seen();
    wxTEST_DIALOG(Click(dlg->WxButton8), ExpectFileDialog(wxT("")));
    // For the first 3D image the second filter is preselected.
    EXPECT_EQ(ExpectFileDialog::Last().filterIndex, 1); // "JPG soubor (*.jpg)"
    ExpectFileDialog::Last() = ExpectFileDialog::Seen();
    wxTEST_DIALOG(Click(dlg->WxButton6), ExpectFileDialog(wxT("")));
    // The input buttons keep the first filter selected.
    EXPECT_EQ(ExpectFileDialog::Last().filterIndex, 0);
    dlg->Destroy();
    Pump();
}

TEST_F(ExtraTest, BrowseWorksFromTheModalDialog)
{
    TempDir dir;
    const wxString chosen = dir.File(wxT("L0001.png"), true);
    Extra* dlg = NewExtra();
    // Expectations are met in order: first the modal Extra dialog, then the file dialog its browse
    // button opens from inside it.
    wxTEST_DIALOG(dlg->ShowModal(), wxExpectModal<Extra>([](Extra* d) { Click(d->WxButton6); }),
                  ExpectFileDialog(chosen));
    // The dialog outlives `ShowModal`, so its text can still be read before it is destroyed.
    EXPECT_EQ(dlg->WxEdit1->GetValue(), chosen);
    dlg->Destroy();
    Pump();
}

// ---------------------------------------------------------------------------
// Settings files
// ---------------------------------------------------------------------------

TEST_F(ExtraTest, SaveWritesTheOptionsAsTheyStandWithoutStoringTheControls)
{
    TempDir dir;
    const wxString path = dir.File(wxT("saved.st3"));

    SetSources(1, 2, 2);
    frame->JpgQuality = 60;
    frame->BatchCount = 4;
    const bool ended = RunModal([&](Extra* d) {
        // Unticked only in the dialog; the saved file shows blue still at 2.
        ClickBox(d->WxCheckBox6, false); // not written until stored
        ClickBox(d->WxCheckBox3, true);  // written at once: green 1
        Click(d->WxButton13);            // preset, not stored
        d->WxSlider1->SetValue(5);
        d->WxEdit4->ChangeValue(wxT("77"));
        // Save writes the main window's options as they stand, not the dialog's unstored controls.
        wxTEST_DIALOG(Click(d->WxButton11), ExpectFileDialog(path));
        // The at-once green 1 is in the main window, while the preset, slider and count changes
        // are not.
        ExpectSources(1, 1, 2);
        EXPECT_EQ(frame->JpgQuality, 60);
        EXPECT_EQ(frame->BatchCount, 4);
        Click(d->WxButton5);
    });
    EXPECT_TRUE(ended);
    ExpectSources(1, 1, 2);
    EXPECT_EQ(frame->JpgQuality, 60);

    ASSERT_TRUE(wxFileExists(path));
    wxFile file(path);
    wxString text;
    ASSERT_TRUE(file.ReadAll(&text));
    // Fields are separated by '|' with no escape character. Indices 15 to 19 hold red, green and
    // blue, then quality, then count.
    wxArrayString fields = wxSplit(text, '|', '\0');
    ASSERT_GE(fields.size(), 20u);
    EXPECT_EQ(fields[15], wxT("1"));
    EXPECT_EQ(fields[16], wxT("1"));
    EXPECT_EQ(fields[17], wxT("2"));
    EXPECT_EQ(fields[18], wxT("60"));
    EXPECT_EQ(fields[19], wxT("4"));
}

TEST_F(ExtraTest, LoadShowsTheLoadedOptionsAndCancelKeepsThem)
{
    TempDir dir;
    const wxString path = dir.File(wxT("opts.st3"));
    SetSources(2, 2, 1);
    frame->JpgQuality = 33;
    frame->BatchCount = 9;
    frame->LeftFileName = wxT("/a/l7.png");
    // Writes the file from the main window directly, with sources 2, 2, 1, quality 33, count 9 and
    // left name /a/l7.png.
    wxTEST_DIALOG(frame->SaveSettings(), ExpectFileDialog(path));
    ASSERT_TRUE(wxFileExists(path));

    SetSources(1, 2, 2);
    frame->JpgQuality = 95;
    frame->BatchCount = 1;
    frame->LeftFileName = wxT("other.png");
    RunModal([&](Extra* d) {
        d->WxEdit4->ChangeValue(wxT("55"));
        // An unstored preset, which the loaded options must replace.
        Click(d->WxButton12);
        wxTEST_DIALOG(Click(d->WxButton10), ExpectFileDialog(path));
        // The loaded 2, 2, 1 shows as red 2, green 2 and blue 1.
        EXPECT_EQ(Boxes(d), std::vector<bool>({false, true, false, true, true, false}));
        EXPECT_EQ(d->WxSlider1->GetValue(), 33);
        EXPECT_EQ(d->WxEdit1->GetValue(), wxT("/a/l7.png"));
        EXPECT_EQ(d->WxEdit4->GetValue(), wxT("9"));
        Click(d->WxButton5);
    });
    // Loading writes the options into the main window at once, so Cancel keeps them.
    ExpectSources(2, 2, 1);
    EXPECT_EQ(frame->JpgQuality, 33);
    EXPECT_EQ(frame->BatchCount, 9);
    EXPECT_EQ(frame->LeftFileName, wxT("/a/l7.png"));
}

TEST_F(ExtraTest, LoadShowsTheMainWindowsOptionsAfterwardsInEveryCase)
{
    TempDir dir;
    const wxString damaged = dir.File(wxT("damaged.st3"));
    {
        wxFile file(damaged, wxFile::write);
        // Content that is not a settings file; loading it shows one message box.
        file.Write(wxT("not a settings file"));
    }
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused file" : "cancelled");
        SetSources(1, 2, 2);
        frame->JpgQuality = 95;
        frame->BatchCount = 1;
        frame->LeftFileName = wxT("old-left.png");
        const bool ended = RunModal([&](Extra* d) {
            // Unstored edits, then options that change behind the dialog.
            Click(d->WxButton1);
            d->WxEdit1->ChangeValue(wxT("typed.png"));
            d->WxEdit4->ChangeValue(wxT("55"));
            // Changing the main window's options while the dialog is open tests that the controls
            // are refilled from them afterwards.
            SetSources(2, 0, 1);
            frame->JpgQuality = 150;
            frame->BatchCount = 12;
            frame->LeftFileName = wxT("new-left.png");
            if (refused) {
                wxTEST_DIALOG(Click(d->WxButton10), ExpectFileDialog(damaged),
                              wxExpectModal<wxMessageDialog>(wxOK));
            } else {
                wxTEST_DIALOG(Click(d->WxButton10), ExpectFileDialog(wxT("")));
            }
            // Sources 2, 0, 1 show as red 2, no green, blue 1. Quality 150 shows clamped at 100.
            EXPECT_EQ(Boxes(d), std::vector<bool>({false, true, false, false, true, false}));
            EXPECT_EQ(d->WxSlider1->GetValue(), 100);
            EXPECT_EQ(d->WxEdit1->GetValue(), wxT("new-left.png"));
            EXPECT_EQ(d->WxEdit4->GetValue(), wxT("12"));
            Click(d->WxButton5);
        });
        EXPECT_TRUE(ended);
        // Both a refused file and a cancelled load leave the main window's options as they were
        // changed, and Cancel then keeps them.
        ExpectSources(2, 0, 1);
        EXPECT_EQ(frame->BatchCount, 12);
        EXPECT_EQ(frame->LeftFileName, wxT("new-left.png"));
    }
}

TEST_F(ExtraTest, LoadAndSaveKeepTheDialogOpen)
{
    // Both file dialogs are cancelled, and neither load nor save ends the dialog, so RunModal must
    // close it and return false.
    EXPECT_FALSE(RunModal([](Extra* d) {
        wxTEST_DIALOG(Click(d->WxButton10), ExpectFileDialog(wxT("")));
        wxTEST_DIALOG(Click(d->WxButton11), ExpectFileDialog(wxT("")));
    }));
}

} // namespace
