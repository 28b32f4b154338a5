// "Extra Tools": opening from the main window, the options shown, the boxes
// and buttons that act at once, repaints and closing.
#include <climits>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>

#include "GuiTest.h"
#include "dialogs/Spextra.h"
#include "mainwindow/Czech.h"

namespace {

// Command id that ChooseMenu sends to open the dialog from the main window's menu; the
// second-opening test sends it again while the dialog is open.
const int kExtraToolsMenu = 1079;

// The options the dialog shows or writes, to compare before and after.
struct ToolOptions {
    // Held as int here, but Write narrows it to unsigned char, so only values 0 to 255 come back
    // through Read unchanged.
    int colorReduction;
    bool swap, rotateLeft, rotateRight, live, livePlus, smart;
    int width, height;
    // Compares every field, so a test can check that opening, typing or closing left all nine
    // options exactly as they were.
    bool operator==(const ToolOptions& o) const
    {
        return colorReduction == o.colorReduction && swap == o.swap && rotateLeft == o.rotateLeft &&
               rotateRight == o.rotateRight && live == o.live && livePlus == o.livePlus && smart == o.smart &&
               width == o.width && height == o.height;
    }
};

// Takes a snapshot of the frame's options in the struct's field order: reduction, the six
// switches, then width and height.
ToolOptions Read(const PairvexState& s)
{
    return {s.ColorReduction, s.SwapLeftRight, s.RotateLeft180, s.RotateRight180, s.LiveColors,
            s.LiveColorsPlus, s.SmartResize, s.ResizeWidth, s.ResizeHeight};
}

// Sets the frame's state directly, without the dialog, so a test can check what the dialog shows
// for given stored options.
void Write(PairvexState& s, const ToolOptions& o)
{
    s.ColorReduction = static_cast<unsigned char>(o.colorReduction);
    s.SwapLeftRight = o.swap;
    s.RotateLeft180 = o.rotateLeft;
    s.RotateRight180 = o.rotateRight;
    s.LiveColors = o.live;
    s.LiveColorsPlus = o.livePlus;
    s.SmartResize = o.smart;
    s.ResizeWidth = o.width;
    s.ResizeHeight = o.height;
}

// Adds helpers to the main window fixture to find, open and read the "Extra Tools" dialog.
class SpextraTest : public MainWindowTest {
protected:
    // "Extra Tools" dialogs of the main window that are still on screen
    // (a closed one is hidden until the toolkit deletes it).
    std::vector<Spextra*> OpenTools()
    {
        std::vector<Spextra*> found;
        // The dialog is looked for among the main window's children, so only one opened with the
        // frame as parent is found.
        for (wxWindow* child : frame->GetChildren()) {
            Spextra* tools = dynamic_cast<Spextra*>(child);
            // A closed dialog stays a child until idle-time deletion; skipping hidden and
            // scheduled ones keeps the count at one right after closing and reopening.
            if (tools && tools->IsShown() && !wxTheApp->IsScheduledForDestruction(tools))
                found.push_back(tools);
        }
        return found;
    }

    // Opens the dialog through the main window's menu command.
    Spextra* Open()
    {
        // The menu command must leave exactly one visible dialog; on any other count the test
        // fails and null is returned, so callers ASSERT_NE before use.
        ChooseMenu(frame, kExtraToolsMenu);
        std::vector<Spextra*> tools = OpenTools();
        EXPECT_EQ(tools.size(), 1u);
        return tools.empty() ? nullptr : tools.front();
    }

    // Ticks of the eight boxes in number order, to compare with a table row in one expectation.
    static std::vector<bool> Boxes(Spextra* d)
    {
        return {d->WxCheckBox1->GetValue(), d->WxCheckBox2->GetValue(), d->WxCheckBox3->GetValue(),
                d->WxCheckBox4->GetValue(), d->WxCheckBox5->GetValue(), d->WxCheckBox6->GetValue(),
                d->WxCheckBox7->GetValue(), d->WxCheckBox8->GetValue()};
    }
};

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

TEST_F(SpextraTest, OpensShowingTheOptionsWithoutChangingThem)
{
    // Each row stores options, then the ticks and edit texts expected; for example reduction 1
    // ticks only box 3, 2 ticks only box 2, and 7 ticks neither.
    const struct {
        const char* what;
        ToolOptions options;
        std::vector<bool> boxes; // WxCheckBox1..8
        const char* width;
        const char* height;
    } rows[] = {
        {"defaults", {0, false, false, false, false, false, false, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, "0", "0"},
        {"grey", {1, false, false, false, false, false, false, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}, "0", "0"},
        {"fewer colours", {2, false, false, false, false, false, false, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, "0", "0"},
        {"unknown reduction", {7, false, false, false, false, false, false, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, "0",
         "0"},
        {"full HD", {0, false, false, false, false, false, false, 1920, 1080}, {0, 0, 0, 0, 0, 0, 0, 0}, "1920",
         "1080"},
        {"negative", {0, false, false, false, false, false, false, -5, -1080}, {0, 0, 0, 0, 0, 0, 0, 0}, "-5",
         "-1080"},
        {"limits", {0, false, false, false, false, false, false, INT_MAX, INT_MIN}, {0, 0, 0, 0, 0, 0, 0, 0},
         "2147483647", "-2147483648"},
        {"plus without live", {0, false, false, false, false, true, false, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0}, "0",
         "0"},
        {"switches", {0, true, true, true, true, false, true, 0, 0}, {1, 0, 0, 1, 1, 1, 0, 1}, "0", "0"},
        {"swap only", {0, true, false, false, false, false, false, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, "0", "0"},
        {"left half turn", {0, false, true, false, false, false, false, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}, "0", "0"},
        {"right half turn", {0, false, false, true, false, false, false, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0}, "0",
         "0"},
        {"smart resize", {0, false, false, false, false, false, true, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1}, "0", "0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Written before opening, so each row shows what the dialog displays for the state it
        // finds at opening.
        Write(*frame, row.options);
        Spextra* tools = Open();
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(Boxes(tools), row.boxes);
        EXPECT_EQ(tools->WxEdit1->GetValue(), wxString(row.width));
        EXPECT_EQ(tools->WxEdit2->GetValue(), wxString(row.height));
        // Opening writes nothing back, even for the unknown reduction 7 or the INT_MIN height.
        EXPECT_TRUE(Read(*frame) == row.options);
        // Closes with the Close button and pumps events so the closed dialog is deleted before the
        // next row opens another.
        Click(tools->WxButton5);
        Pump();
    }
}

TEST_F(SpextraTest, OpeningDoesNotRepaintTheMainWindow)
{
    // Only paints counted after Settle matter, so earlier paints of the frame do not hide a
    // repaint caused by opening.
    PaintCounter paints(frame);
    paints.Settle();
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    Pump(100);
    // Opening the dialog alone must not repaint the main window.
    EXPECT_EQ(paints.count, 0);
    // The counter does see a repaint of the main window.
    frame->Refresh();
    Pump(100);
    EXPECT_GT(paints.count, 0);
}

// Expected id, name, label and unscaled position and size of each control; three rows share the
// name groupBox and are told apart by their ids.
const ControlRow kToolControls[] = {
    {1020, "WxCheckBox8", "Auto-změna velikosti", 156, 199, 134, 17},
    {1019, "WxCheckBox7", "3D Živé Barvy+", 160, 285, 99, 19},
    {1018, "WxButton5", "Zavřít", 82, 325, 142, 25},
    {1017, "WxCheckBox6", "3D Živé Barvy", 19, 285, 91, 18},
    {1016, "WxStaticText2", "Y:", 155, 35, -1, -1},
    {1015, "WxStaticText1", "X:", 13, 34, -1, -1},
    {1014, "WxButton4", "Ulož vlastní velikost", 161, 70, 118, 25},
    {1011, "WxButton3", "Neměnit velikost", 32, 70, 113, 25},
    {1010, "WxButton2", "Nastav Full HD velikost", 161, 104, 118, 25},
    {1009, "WxButton1", "Nastav HD velikost", 32, 104, 113, 25},
    {1008, "WxEdit2", nullptr, 173, 32, 107, 23},
    {1007, "WxEdit1", nullptr, 32, 32, 104, 23},
    {1006, "groupBox", "Změnit velikost 3D obrazu při ukládání", 4, 8, 289, 130},
    {1005, "WxCheckBox5", "Otoč pravý obraz o 180", 156, 170, 136, 28},
    {1004, "WxCheckBox4", "Otoč levý obraz o 180", 18, 172, 134, 22},
    {1003, "WxCheckBox3", "Šedý obraz", 160, 256, 109, 27},
    {1002, "WxCheckBox2", "Méně barev", 19, 256, 92, 27},
    {1001, "WxCheckBox1", "Prohoď levý/pravý obr.", 18, 196, 137, 23},
    {1012, "groupBox", "Barvy", 4, 238, 290, 73},
    {1013, "groupBox", "Zdrojové obrazy", 4, 153, 290, 68},
};

TEST_F(SpextraTest, ShowsItsControlsWithCzechLabelsAndTheEnglishTitle)
{
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    // The title and name stay as they are while the labels are Czech.
    EXPECT_EQ(tools->GetTitle(), wxT("Extra2"));
    EXPECT_EQ(tools->GetName(), wxT("dialog"));
    EXPECT_EQ(tools->GetId(), 1);
    // The dialog keeps a pointer to the frame it was opened from.
    EXPECT_EQ(tools->MainFrame, frame);
    // The Czech labels do not fit as drawn in GTK's font: the dialog is
    // scaled along both axes. Without a window manager the outer size is the
    // client size.
    EXPECT_GT(tools->Scale.x, 1.0);
    EXPECT_GT(tools->Scale.y, 1.0);
    // The outer size is the base 309 by 385, each side scaled by its own axis factor through
    // ScaleLength.
    EXPECT_EQ(tools->GetSize(), wxSize(ScaleLength(309, tools->Scale.x), ScaleLength(385, tools->Scale.y)));
    // Each control is compared with its table row after the same scale is applied.
    ExpectControls(tools, Fitted(kToolControls, tools->Scale));
    // The three group boxes are also reachable as members, matched to the table by id.
    EXPECT_EQ(tools->ResizeBox->GetId(), 1006);
    EXPECT_EQ(tools->ColorsBox->GetId(), 1012);
    EXPECT_EQ(tools->SourceImagesBox->GetId(), 1013);
}

TEST_F(SpextraTest, LiveColourBoxesAreBlueOnYellow)
{
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    // Both live-colour boxes must have blue text on a yellow background.
    for (wxCheckBox* box : {tools->WxCheckBox6, tools->WxCheckBox7}) {
        SCOPED_TRACE(Utf8(box->GetName()));
        EXPECT_EQ(box->GetForegroundColour(), wxColour(0, 0, 255));
        EXPECT_EQ(box->GetBackgroundColour(), wxColour(255, 255, 0));
    }
    // A plain box keeps another background, so the yellow is not set for the whole dialog.
    EXPECT_NE(tools->WxCheckBox1->GetBackgroundColour(), wxColour(255, 255, 0));
}

TEST_F(SpextraTest, StandsBesideTheMainWindowsRightEdge)
{
    // A known outer width of 900 lets the expected x also be written out as a plain number.
    frame->SetSize(100, 200, 900, 500);
    Pump(50);
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    // The distances from the edge and the top grow with the dialog.
    const LayoutScale& s = tools->Scale;
    // x is the frame's outer width minus the scaled 320, y is the scaled 40 alone, so the frame's
    // own position 100,200 does not enter either.
    EXPECT_EQ(tools->GetPosition(), wxPoint(frame->GetSize().GetWidth() - ScaleLength(320, s.x), ScaleLength(40, s.y)));
    EXPECT_EQ(tools->GetPosition(), wxPoint(900 - ScaleLength(320, s.x), ScaleLength(40, s.y)));
    // The frame records that the dialog is open; both ways of closing clear this again.
    EXPECT_TRUE(frame->ExtraToolsOpen);
}

// ---------------------------------------------------------------------------
// Check boxes
// ---------------------------------------------------------------------------

TEST_F(SpextraTest, EachSwitchWritesItsOptionAndRepaints)
{
    // Pointers to members pair each plain switch with the state field it writes, so one loop
    // covers all four boxes.
    const struct {
        wxCheckBox* Spextra::*box;
        bool PairvexState::*option;
    } rows[] = {
        {&Spextra::WxCheckBox1, &PairvexState::SwapLeftRight},
        {&Spextra::WxCheckBox4, &PairvexState::RotateLeft180},
        {&Spextra::WxCheckBox5, &PairvexState::RotateRight180},
        {&Spextra::WxCheckBox6, &PairvexState::LiveColors},
    };
    // No 3D image exists, so the repaints checked below do not need one.
    ASSERT_FALSE(frame->Image3DCreated);
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    PaintCounter paints(frame);
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8((tools->*row.box)->GetName()));
        const ToolOptions before = Read(*frame);
        // Ticks then unticks, so after both clicks the options must equal the snapshot taken
        // before.
        for (bool tick : {true, false}) {
            paints.Settle();
            ClickBox(tools->*row.box, tick);
            // The option follows the tick at once, before any events are pumped.
            EXPECT_EQ(frame->*row.option, tick);
            Pump(100);
            EXPECT_GT(paints.count, 0);
        }
        EXPECT_TRUE(Read(*frame) == before);
    }
}

TEST_F(SpextraTest, GreyAndFewerColoursExcludeEachOther)
{
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    PaintCounter paints(frame);
    wxCheckBox* fewer = tools->WxCheckBox2;
    wxCheckBox* grey = tools->WxCheckBox3;

    // Steps run in order and each one starts from the state the one before left.
    const struct {
        wxCheckBox* box;
        bool tick;
        int reduction;
        bool fewerTicked, greyTicked;
    } steps[] = {
        {grey, true, 1, false, true},  {fewer, true, 2, true, false}, {fewer, false, 0, false, false},
        {fewer, true, 2, true, false}, {grey, true, 1, false, true},  {grey, false, 0, false, false},
    };
    for (const auto& step : steps) {
        // The step index, from the pointer difference, names the failing step.
        SCOPED_TRACE(&step - steps);
        paints.Settle();
        // Ticking one of the pair unticks the other and sets reduction 1 for grey or 2 for fewer;
        // unticking leaves 0 with both boxes clear.
        ClickBox(step.box, step.tick);
        EXPECT_EQ(frame->ColorReduction, step.reduction);
        EXPECT_EQ(fewer->GetValue(), step.fewerTicked);
        EXPECT_EQ(grey->GetValue(), step.greyTicked);
        Pump(100);
        EXPECT_GT(paints.count, 0);
    }
}

TEST_F(SpextraTest, LiveColoursPlusBringsLiveColoursAndLeavesThemWhenUnticked)
{
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    PaintCounter paints(frame);
    wxCheckBox* live = tools->WxCheckBox6;
    wxCheckBox* plus = tools->WxCheckBox7;

    paints.Settle();
    // Ticking the plus box also sets and ticks plain live colours.
    ClickBox(plus, true);
    EXPECT_TRUE(frame->LiveColorsPlus);
    EXPECT_TRUE(frame->LiveColors);
    EXPECT_TRUE(live->GetValue());
    Pump(100);
    EXPECT_GT(paints.count, 0);

    paints.Settle();
    // Unticking the plus box leaves plain live colours on and ticked.
    ClickBox(plus, false);
    EXPECT_FALSE(frame->LiveColorsPlus);
    EXPECT_TRUE(frame->LiveColors);
    EXPECT_TRUE(live->GetValue());
    Pump(100);
    EXPECT_GT(paints.count, 0);

    // Unticking the plain boost leaves the stronger one as it is.
    ClickBox(plus, true);
    ClickBox(live, false);
    EXPECT_FALSE(frame->LiveColors);
    EXPECT_TRUE(frame->LiveColorsPlus);
    EXPECT_TRUE(plus->GetValue());
    // Ticking plain live colours again leaves the plus option set.
    ClickBox(live, true);
    EXPECT_TRUE(frame->LiveColors);
    EXPECT_TRUE(frame->LiveColorsPlus);
}

// Two small PNG files of different widths, loaded into the main window.
class SpextraSmartResizeTest : public SpextraTest {
protected:
    void SetUp() override
    {
        SpextraTest::SetUp();
        // CreateTempFileName makes a file with a unique name; removing it frees that name for a
        // directory.
        dir = wxFileName::CreateTempFileName(wxT("pvx"));
        wxRemoveFile(dir);
        ASSERT_TRUE(wxFileName::Mkdir(dir));
        // The frame gets both paths, so unticking smart resize can read the pictures again from
        // disk.
        frame->LeftFileName = dir + wxT("/left.png");
        frame->RightFileName = dir + wxT("/right.png");
        // Left is 40 by 30 in grey 200, right 20 by 10 in grey 50; the same pictures go into
        // memory as if they had been loaded.
        ASSERT_TRUE(Picture(40, 30, 200).SaveFile(frame->LeftFileName, wxBITMAP_TYPE_PNG));
        ASSERT_TRUE(Picture(20, 10, 50).SaveFile(frame->RightFileName, wxBITMAP_TYPE_PNG));
        frame->LeftImage = Picture(40, 30, 200);
        frame->RightImage = Picture(20, 10, 50);
        // Both are marked loaded, which smart resize needs before it changes any image.
        frame->LeftLoaded = frame->RightLoaded = true;
    }
    void TearDown() override
    {
        SpextraTest::TearDown();
        // Removes the directory together with both files in it.
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }
    static wxImage Picture(int w, int h, unsigned char grey)
    {
        // false leaves the pixels unset; memset then gives all three RGB bytes of each pixel the
        // same value.
        wxImage image(w, h, false);
        // The width is widened before multiplying; for example 40 by 30 fills 3600 bytes.
        memset(image.GetData(), grey, static_cast<size_t>(w) * h * 3);
        return image;
    }
    wxString dir;
};

TEST_F(SpextraSmartResizeTest, TickedEqualisesAndUntickedReloadsBothImages)
{
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    PaintCounter paints(frame);

    paints.Settle();
    // Ticking scales the 40 by 30 left down to the right's 20 by 10.
    ClickBox(tools->WxCheckBox8, true);
    EXPECT_TRUE(frame->SmartResize);
    // The wider image takes the other's size.
    EXPECT_EQ(frame->LeftImage.GetSize(), wxSize(20, 10));
    EXPECT_EQ(frame->RightImage.GetSize(), wxSize(20, 10));
    // A red of 200 shows the left image is the scaled left picture, not a copy of the right one.
    EXPECT_EQ(frame->LeftImage.GetRed(0, 0), 200);
    Pump(100);
    EXPECT_GT(paints.count, 0);

    paints.Settle();
    // Unticking reads both files again, so the left is back at 40 by 30 and the right keeps its
    // grey 50.
    ClickBox(tools->WxCheckBox8, false);
    EXPECT_FALSE(frame->SmartResize);
    // Read again from the files, and no longer equalised.
    EXPECT_EQ(frame->LeftImage.GetSize(), wxSize(40, 30));
    EXPECT_EQ(frame->RightImage.GetSize(), wxSize(20, 10));
    EXPECT_EQ(frame->RightImage.GetRed(0, 0), 50);
    Pump(100);
    EXPECT_GT(paints.count, 0);
}

TEST_F(SpextraSmartResizeTest, TickedWithOneImageOnlySetsTheFlag)
{
    // With only the left image loaded, ticking sets the flag but changes no image size.
    frame->RightLoaded = false;
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    ClickBox(tools->WxCheckBox8, true);
    EXPECT_TRUE(frame->SmartResize);
    EXPECT_EQ(frame->LeftImage.GetSize(), wxSize(40, 30));
}

TEST_F(SpextraSmartResizeTest, UntickedWithAMissingFileKeepsTheFlagCleared)
{
    // Starts as if equalised, then deletes the left file so reading it again on unticking fails.
    frame->SmartResize = true;
    frame->LeftImage = Picture(20, 10, 200); // as equalised
    wxRemoveFile(frame->LeftFileName);
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->WxCheckBox8->GetValue());
    {
        // wxLogNull silences logging while it lives; the braces end it right after the click.
        wxLogNull quiet;
        ClickBox(tools->WxCheckBox8, false);
    }
    // The flag is cleared even though the left file could not be read, and the right image keeps
    // its size.
    EXPECT_FALSE(frame->SmartResize);
    EXPECT_EQ(frame->RightImage.GetSize(), wxSize(20, 10));
}

// ---------------------------------------------------------------------------
// Size buttons
// ---------------------------------------------------------------------------

TEST_F(SpextraTest, SizeButtonsSetAndShowTheSizeWithoutRepainting)
{
    // Each preset button with the size it stores; button 3 stores 0 by 0.
    const struct {
        wxButton* Spextra::*button;
        int width, height;
    } rows[] = {
        {&Spextra::WxButton2, 1920, 1080},
        {&Spextra::WxButton1, 1280, 720},
        {&Spextra::WxButton3, 0, 0},
    };
    // Starting from 7 by 9 makes every row's values differ from what was stored before.
    frame->ResizeWidth = 7;
    frame->ResizeHeight = 9;
    frame->SetPosition(wxPoint(1000, 600)); // clear of the dialog: no exposure
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    PaintCounter paints(frame);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        paints.Settle();
        Click(tools->*row.button);
        EXPECT_EQ(frame->ResizeWidth, row.width);
        EXPECT_EQ(frame->ResizeHeight, row.height);
        EXPECT_EQ(tools->WxEdit1->GetValue(), wxString::Format("%d", row.width));
        EXPECT_EQ(tools->WxEdit2->GetValue(), wxString::Format("%d", row.height));
        Pump(100);
        // The buttons store the size and show it in the edits, yet the frame is not repainted.
        EXPECT_EQ(paints.count, 0);
    }
}

TEST_F(SpextraTest, SaveCustomSizeStoresWhatTheTextsRead)
{
    // The expected numbers show how text is read: a leading space or plus sign is skipped, reading
    // stops at the first non-digit as in 12 34 and 7.9, text without digits gives 0, and values
    // beyond int clamp to INT_MAX or INT_MIN.
    const struct {
        const char* width;
        const char* height;
        int w, h;
    } rows[] = {
        {"800", "600", 800, 600},
        {" 640px", "+480", 640, 480},
        {"abc", "480", 0, 480},
        {"-5", "10", -5, 10},
        {"", "", 0, 0},
        {"99999999999", "-99999999999", INT_MAX, INT_MIN},
        {"100000", "100000", 100000, 100000}, // too large to save; stored as typed
        {"12 34", "7.9", 12, 7},
    };
    frame->SetPosition(wxPoint(1000, 600));
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    PaintCounter paints(frame);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        paints.Settle();
        // ChangeValue sends no text event, so only the save button's handler reads the texts.
        tools->WxEdit1->ChangeValue(row.width);
        tools->WxEdit2->ChangeValue(row.height);
        // The Save button stores the numbers read from both edits.
        Click(tools->WxButton4);
        EXPECT_EQ(frame->ResizeWidth, row.w);
        EXPECT_EQ(frame->ResizeHeight, row.h);
        // The texts stay as typed.
        EXPECT_EQ(tools->WxEdit1->GetValue(), wxString(row.width));
        EXPECT_EQ(tools->WxEdit2->GetValue(), wxString(row.height));
        Pump(50);
        EXPECT_EQ(paints.count, 0);
    }
}

TEST_F(SpextraTest, TypingAloneChangesNothingAndTheNextOpeningShowsTheStoredSize)
{
    frame->ResizeWidth = 1280;
    frame->ResizeHeight = 720;
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    // SetValue sends the text event as typing would, and that event must store nothing.
    tools->WxEdit1->SetValue(wxT("640")); // as typed, with its text event
    tools->WxEdit2->SetValue(wxT("480"));
    EXPECT_EQ(frame->ResizeWidth, 1280);
    EXPECT_EQ(frame->ResizeHeight, 720);
    Click(tools->WxButton5);
    Pump();
    // Opening again shows the stored 1280 by 720, not the 640 by 480 left in the closed dialog's
    // edits.
    tools = Open();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->WxEdit1->GetValue(), wxT("1280"));
    EXPECT_EQ(tools->WxEdit2->GetValue(), wxT("720"));
}

// ---------------------------------------------------------------------------
// Opening again and closing
// ---------------------------------------------------------------------------

TEST_F(SpextraTest, ASecondOpeningWhileOpenDoesNothing)
{
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    // Moved so that a second opening that rebuilt or placed the dialog again would show at another
    // position.
    tools->Move(300, 300);
    // Both the menu and the bitmap button are tried while the dialog is open.
    ChooseMenu(frame, kExtraToolsMenu);
    Click(frame->WxBitmapButton20);
    Pump();
    std::vector<Spextra*> open = OpenTools();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front(), tools);
    EXPECT_EQ(tools->GetPosition(), wxPoint(300, 300));
    EXPECT_TRUE(frame->ExtraToolsOpen);
}

TEST_F(SpextraTest, TheButtonOpensItLikeTheMenu)
{
    // The bitmap button alone, without the menu command, opens the same dialog.
    Click(frame->WxBitmapButton20);
    std::vector<Spextra*> open = OpenTools();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front()->GetTitle(), wxT("Extra2"));
    EXPECT_TRUE(frame->ExtraToolsOpen);
}

TEST_F(SpextraTest, BothWaysOfClosingEndItAndItOpensAgainAtOnce)
{
    // Clear of the dialog, so that its disappearance exposes nothing.
    frame->SetPosition(wxPoint(1000, 600));
    for (bool closeBox : {true, false}) {
        SCOPED_TRACE(closeBox ? "close box" : "\"Close\"");
        // Options differ from the defaults, so a closing that wrote anything back would be caught
        // by the comparison.
        frame->ColorReduction = 2;
        frame->ResizeWidth = 640;
        frame->ResizeHeight = 480;
        const ToolOptions before = Read(*frame);
        Spextra* tools = Open();
        ASSERT_NE(tools, nullptr);
        // An edit changed without saving must not reach the state on closing.
        tools->WxEdit1->ChangeValue(wxT("1"));
        PaintCounter paints(frame);
        paints.Settle();
        if (closeBox)
            EXPECT_TRUE(tools->Close());
        else
            Click(tools->WxButton5);
        // Closing clears the frame's flag and only schedules deletion: the object still exists,
        // hidden.
        EXPECT_FALSE(frame->ExtraToolsOpen);
        EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(tools));
        EXPECT_FALSE(tools->IsShown());
        EXPECT_TRUE(Read(*frame) == before);

        // A new dialog at once, before the old one is deleted.
        Spextra* again = Open();
        ASSERT_NE(again, nullptr);
        // The new dialog is another object, placed again near the frame's right edge, and shows
        // the stored 640 rather than the unsaved 1.
        EXPECT_NE(again, tools);
        EXPECT_TRUE(frame->ExtraToolsOpen);
        EXPECT_EQ(again->GetPosition(), wxPoint(frame->GetSize().GetWidth() - ScaleLength(320, again->Scale.x),
                                                ScaleLength(40, again->Scale.y)));
        EXPECT_EQ(again->WxEdit1->GetValue(), wxT("640"));
        Pump(100);
        // Neither the close nor the new dialog repaints the frame, which stands clear of it.
        EXPECT_EQ(paints.count, 0);
        Click(again->WxButton5);
        Pump();
    }
}

TEST_F(SpextraTest, ClosingTheMainWindowWhileOpenEndsCleanly)
{
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    // Ticking a box first makes the dialog change the frame's state before the frame closes.
    ClickBox(tools->WxCheckBox1, true);
    EXPECT_TRUE(frame->Close());
    Pump(50);
    bool anyLeft = false;
    // After closing, neither a dialog nor a main frame may remain among the top-level windows.
    for (wxWindow* w : wxTopLevelWindows)
        anyLeft = anyLeft || dynamic_cast<Spextra*>(w) || dynamic_cast<_PairvexFrm*>(w);
    EXPECT_FALSE(anyLeft);
    // The frame has been destroyed, so the pointer is cleared.
    frame = nullptr;
}

TEST_F(SpextraTest, ClosingTheMainWindowRightAfterClosingTheDialogEndsCleanly)
{
    Spextra* tools = Open();
    ASSERT_NE(tools, nullptr);
    Click(tools->WxButton5); // waits for deletion
    EXPECT_TRUE(frame->Close());
    Pump(50);
    // No top-level window of any kind may be left.
    EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
    frame = nullptr;
}

} // namespace
