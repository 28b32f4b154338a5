/*
 * Builds the dialog in fixed pixel geometry, relabels it in Czech, fits it to the font, then loads
 * the main window's options into it. A ticked colour box writes its channel to the main window at
 * once. Everything else reaches the main window only through StoreOptions: unticked boxes, the
 * slider, the three file names and the count. "OK" and "Start Processing" call StoreOptions;
 * "Cancel" and the close box destroy the dialog without storing. "Load" refills the controls from
 * the main window after loading, and "Save" writes the main window's options, not the controls.
 */
#include "dialogs/Extra.h"

#include <wx/filedlg.h>
#include <wx/icon.h>

#include "dialogs/Fitting.h"
#include "dialogs/TabOrder.h"
#include "mainwindow/Czech.h"
#include "mainwindow/FileDialogs.h"
#include "mainwindow/Settings.h"
#include "mainwindow/PairvexFrm.h"

// Each control ID routes to one handler. All nine slider scroll events share OnQualityScroll, and
// each colour box has its own handler that calls ColorBoxClicked with its partner box.
wxBEGIN_EVENT_TABLE(Extra, wxDialog)
    EVT_CLOSE(Extra::OnClose)
    EVT_BUTTON(ID_WXBUTTON13, Extra::OnPresetBlueYellowEx)
    EVT_BUTTON(ID_WXBUTTON12, Extra::OnPresetRedGreen)
    EVT_BUTTON(ID_WXBUTTON11, Extra::OnSaveSettings)
    EVT_BUTTON(ID_WXBUTTON10, Extra::OnLoadSettings)
    EVT_BUTTON(ID_WXBUTTON9, Extra::OnStartProcessing)
    EVT_BUTTON(ID_WXBUTTON8, Extra::OnBrowseFirst3D)
    EVT_BUTTON(ID_WXBUTTON7, Extra::OnBrowseFirstRight)
    EVT_BUTTON(ID_WXBUTTON6, Extra::OnBrowseFirstLeft)
    EVT_COMMAND_SCROLL_TOP(ID_WXSLIDER1, Extra::OnQualityScroll)
    EVT_COMMAND_SCROLL_BOTTOM(ID_WXSLIDER1, Extra::OnQualityScroll)
    EVT_COMMAND_SCROLL_LINEUP(ID_WXSLIDER1, Extra::OnQualityScroll)
    EVT_COMMAND_SCROLL_LINEDOWN(ID_WXSLIDER1, Extra::OnQualityScroll)
    EVT_COMMAND_SCROLL_PAGEUP(ID_WXSLIDER1, Extra::OnQualityScroll)
    EVT_COMMAND_SCROLL_PAGEDOWN(ID_WXSLIDER1, Extra::OnQualityScroll)
    EVT_COMMAND_SCROLL_THUMBTRACK(ID_WXSLIDER1, Extra::OnQualityScroll)
    EVT_COMMAND_SCROLL_THUMBRELEASE(ID_WXSLIDER1, Extra::OnQualityScroll)
    EVT_COMMAND_SCROLL_CHANGED(ID_WXSLIDER1, Extra::OnQualityScroll)
    EVT_BUTTON(ID_WXBUTTON5, Extra::OnCancel)
    EVT_BUTTON(ID_WXBUTTON4, Extra::OnOK)
    EVT_BUTTON(ID_WXBUTTON3, Extra::OnPresetBlueYellow)
    EVT_BUTTON(ID_WXBUTTON1, Extra::OnPresetAnaglyph)
    EVT_CHECKBOX(ID_WXCHECKBOX6, Extra::OnBlueRight)
    EVT_CHECKBOX(ID_WXCHECKBOX5, Extra::OnBlueLeft)
    EVT_CHECKBOX(ID_WXCHECKBOX4, Extra::OnGreenRight)
    EVT_CHECKBOX(ID_WXCHECKBOX3, Extra::OnGreenLeft)
    EVT_CHECKBOX(ID_WXCHECKBOX2, Extra::OnRedRight)
    EVT_CHECKBOX(ID_WXCHECKBOX1, Extra::OnRedLeft)
wxEND_EVENT_TABLE()

Extra::Extra(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
             long style)
{
    // The controls must exist before ShowOptions fills them, so creation comes first.
    wxDialog::Create(parent, id, title, pos, size, style, wxT("dialog"));
    CreateGUIControls();
    // The cast gives null when the parent is not the main window; every method that touches
    // options then does nothing.
    MainFrame = dynamic_cast<_PairvexFrm*>(parent);
    // Runs after MainFrame is set; otherwise ShowOptions would return at once and leave the
    // controls at their drawn defaults.
    ShowOptions();
}

Extra::~Extra()
{
}

void Extra::CreateGUIControls()
{
    // The lambdas only shorten the calls below: each control gets this dialog as parent, a
    // position and size in drawn pixels, and its name.
    auto button = [this](int id, const wxString& label, int x, int y, int w, int h, const wxString& name) {
        return new TextButton(this, id, label, wxPoint(x, y), wxSize(w, h), name);
    };
    auto edit = [this](int id, const wxString& name, int x, int y, int w, int h) {
        return new wxTextCtrl(this, id, name, wxPoint(x, y), wxSize(w, h), 0, wxDefaultValidator, name);
    };
    auto text = [this](int id, const wxString& label, int x, int y, const wxString& name) {
        return new wxStaticText(this, id, label, wxPoint(x, y), wxDefaultSize, 0, name);
    };
    auto box = [this](int id, const wxString& label, int x, int y, int w, int h) {
        return new wxStaticBox(this, id, label, wxPoint(x, y), wxSize(w, h), 0, wxT("groupBox"));
    };
    auto check = [this](int id, const wxString& label, int x, int y, int w, int h, const wxString& name) {
        return new wxCheckBox(this, id, label, wxPoint(x, y), wxSize(w, h), 0, wxDefaultValidator, name);
    };

    // These English labels and drawn sizes are the starting geometry; the Czech labels set later
    // replace most of them before fitting measures the texts.
    WxButton13 = button(ID_WXBUTTON13, wxT("Blue/YellovEX"), 286, 90, 90, 25, wxT("WxButton13"));
    WxButton12 = button(ID_WXBUTTON12, wxT("Red/Green"), 103, 90, 81, 25, wxT("WxButton12"));
    WxButton11 = button(ID_WXBUTTON11, wxT("Save"), 151, 368, 125, 25, wxT("WxButton11"));
    WxButton10 = button(ID_WXBUTTON10, wxT("Load"), 18, 368, 122, 25, wxT("WxButton10"));
    SettingsBox = box(ID_SETTINGSBOX, wxT("Load/Save Settings"), 5, 350, 278, 50);
    WxButton9 = button(ID_WXBUTTON9, wxT("Start Processing"), 368, 315, 163, 20, wxT("WxButton9"));
    WxButton8 = button(ID_WXBUTTON8, wxT("Browse"), 441, 288, 90, 20, wxT("WxButton8"));
    WxButton7 = button(ID_WXBUTTON7, wxT("Browse"), 441, 261, 90, 20, wxT("WxButton7"));
    WxButton6 = button(ID_WXBUTTON6, wxT("Browse"), 441, 234, 90, 20, wxT("WxButton6"));
    WxEdit4 = edit(ID_WXEDIT4, wxT("WxEdit4"), 163, 314, 90, 20);
    WxEdit3 = edit(ID_WXEDIT3, wxT("WxEdit3"), 104, 287, 290, 20);
    WxEdit2 = edit(ID_WXEDIT2, wxT("WxEdit2"), 104, 261, 289, 20);
    WxEdit1 = edit(ID_WXEDIT1, wxT("WxEdit1"), 104, 234, 290, 20);
    WxStaticText8 = text(ID_WXSTATICTEXT8, wxT("Number of images (1-99999)"), 14, 315, wxT("WxStaticText8"));
    WxStaticText7 = text(ID_WXSTATICTEXT7, wxT("First 3D Image"), 14, 289, wxT("WxStaticText7"));
    WxStaticText6 = text(ID_WXSTATICTEXT6, wxT("First Right Image"), 14, 262, wxT("WxStaticText6"));
    WxStaticText5 = text(ID_WXSTATICTEXT5, wxT("First Left Image"), 14, 235, wxT("WxStaticText5"));
    BatchBox = box(ID_BATCHBOX, wxT("For Video/Animation/Batch Processing"), 5, 212, 533, 130);
    WxStaticText4 = text(ID_WXSTATICTEXT4, wxT("High"), 216, 182, wxT("WxStaticText4"));
    WxStaticText3 = text(ID_WXSTATICTEXT3, wxT("Low"), 23, 181, wxT("WxStaticText3"));
    // The range is 0 to 100, and ShowOptions clamps a stored quality to it.
    WxSlider1 = new wxSlider(this, ID_WXSLIDER1, 0, 0, 100, wxPoint(18, 156), wxSize(236, 20),
                             wxSL_HORIZONTAL | wxSL_SELRANGE, wxDefaultValidator, wxT("WxSlider1"));
    WxSlider1->SetRange(0, 100);
    WxSlider1->SetValue(0);
    QualityBox = box(ID_QUALITYBOX, wxT("Set JPG Quality"), 5, 133, 255, 68);
    WxButton5 = button(ID_WXBUTTON5, wxT("Cancel"), 424, 57, 120, 30, wxT("WxButton5"));
    WxButton4 = button(ID_WXBUTTON4, wxT("OK"), 424, 11, 120, 30, wxT("WxButton4"));
    WxButton3 = button(ID_WXBUTTON3, wxT("Blue/Yellow"), 197, 90, 77, 25, wxT("WxButton3"));
    WxButton1 = button(ID_WXBUTTON1, wxT("Anaglyph"), 18, 90, 75, 25, wxT("WxButton1"));
    WxCheckBox6 = check(ID_WXCHECKBOX6, wxT("Blue"), 255, 57, 72, 19, wxT("WxCheckBox6"));
    WxCheckBox5 = check(ID_WXCHECKBOX5, wxT("Blue"), 255, 32, 66, 17, wxT("WxCheckBox5"));
    WxCheckBox4 = check(ID_WXCHECKBOX4, wxT("Green"), 172, 57, 59, 20, wxT("WxCheckBox4"));
    WxCheckBox3 = check(ID_WXCHECKBOX3, wxT("Green"), 172, 32, 54, 17, wxT("WxCheckBox3"));
    WxCheckBox2 = check(ID_WXCHECKBOX2, wxT("Red"), 90, 57, 71, 19, wxT("WxCheckBox2"));
    WxCheckBox1 = check(ID_WXCHECKBOX1, wxT("Red"), 90, 32, 65, 17, wxT("WxCheckBox1"));
    WxStaticText2 = text(ID_WXSTATICTEXT2, wxT("Right"), 19, 60, wxT("WxStaticText2"));
    WxStaticText1 = text(ID_WXSTATICTEXT1, wxT("Left"), 20, 33, wxT("WxStaticText1"));
    ColorCodingBox = box(ID_COLORCODINGBOX, wxT("Color Coding"), 5, 5, 376, 116);

    SetTitle(wxT("Extra"));
    SetIcon(wxNullIcon);
    // This drawn size, 559 by 436, is the client area that FitDialogToFont scales from.
    SetSize(8, 8, 559, 436, wxSIZE_AUTO);
    Centre(wxBOTH);

    // "Anaglyph", "OK" and the title keep their English texts.
    WxButton3->SetLabel(Cz("ModroŽlutý"));
    WxButton5->SetLabel(Cz("Storno"));
    WxButton6->SetLabel(Cz("Procházet"));
    WxButton7->SetLabel(Cz("Procházet"));
    WxButton8->SetLabel(Cz("Procházet"));
    WxButton9->SetLabel(Cz("Spustit zpracování"));
    WxButton10->SetLabel(Cz("Nahrát sem"));
    WxButton11->SetLabel(Cz("Uložit"));
    WxButton12->SetLabel(Cz("ČervenoZelený"));
    WxButton13->SetLabel(Cz("ModroŽlutýEx"));
    WxStaticText1->SetLabel(Cz("Levý"));
    WxStaticText2->SetLabel(Cz("Pravý"));
    WxStaticText3->SetLabel(Cz("Nízká"));
    WxStaticText4->SetLabel(Cz("Vysoká"));
    WxStaticText5->SetLabel(Cz("První levý obraz"));
    WxStaticText6->SetLabel(Cz("První pravý obraz"));
    WxStaticText7->SetLabel(Cz("První 3D obraz"));
    WxStaticText8->SetLabel(Cz("Počet obrazů (1-99999)"));
    WxCheckBox1->SetLabel(Cz("Červená"));
    WxCheckBox2->SetLabel(Cz("Červená"));
    WxCheckBox3->SetLabel(Cz("Zelená"));
    WxCheckBox4->SetLabel(Cz("Zelená"));
    WxCheckBox5->SetLabel(Cz("Modrá"));
    WxCheckBox6->SetLabel(Cz("Modrá"));
    ColorCodingBox->SetLabel(Cz("Barevné kódování"));
    QualityBox->SetLabel(Cz("Nastavení kvality JPG"));
    BatchBox->SetLabel(Cz("Pro video/animaci/dávkové zpracování"));
    SettingsBox->SetLabel(Cz("Nahrát/uložit nastavení"));

    // Must follow the Czech labels and the creation of every control: the fitting measures each
    // child's current text and works over all children. The scale it returns is kept in Scale.
    Scale = FitDialogToFont(this);
    // Fitting may enlarge the client area, so the dialog is centred again at its new size.
    Centre(wxBOTH);

    // Row by row, as the dialog reads: the left and right colours with "OK"
    // and "Cancel" beside them, the colour sets, the JPEG quality, the batch
    // names with their "Browse" buttons, the count with "Start", the settings.
    SetTabOrder({WxCheckBox1, WxCheckBox3, WxCheckBox5, WxButton4, WxCheckBox2, WxCheckBox4, WxCheckBox6,
                 WxButton5, WxButton1, WxButton12, WxButton3, WxButton13, WxSlider1, WxEdit1, WxButton6, WxEdit2,
                 WxButton7, WxEdit3, WxButton8, WxEdit4, WxButton9, WxButton10, WxButton11});
}

void Extra::ShowOptions()
{
    // Without a main window the controls keep their drawn defaults.
    if (!MainFrame)
        return;
    // Controls set from code raise no events, so nothing is written back.
    const auto left = [](signed char source) { return source == SourceLeft; };
    // A source that is neither Left nor Right, such as none, leaves both boxes of its channel
    // unticked.
    const auto right = [](signed char source) { return source == SourceRight; };
    SetColorBoxes(left(MainFrame->RedSource), right(MainFrame->RedSource), left(MainFrame->GreenSource),
                  right(MainFrame->GreenSource), left(MainFrame->BlueSource), right(MainFrame->BlueSource));

    // A quality from a settings file may lie outside the slider's range.
    int quality = MainFrame->JpgQuality;
    // For example, a stored 120 shows as 100 and a stored -5 as 0. The clamped value reaches the
    // main window only if the options are later stored.
    if (quality < WxSlider1->GetMin())
        quality = WxSlider1->GetMin();
    if (quality > WxSlider1->GetMax())
        quality = WxSlider1->GetMax();
    WxSlider1->SetValue(quality);

    // ChangeValue sets the text without raising a text event.
    WxEdit1->ChangeValue(MainFrame->LeftFileName);
    WxEdit2->ChangeValue(MainFrame->RightFileName);
    WxEdit3->ChangeValue(MainFrame->OutputFileName);
    // The count is shown as a plain decimal integer.
    WxEdit4->ChangeValue(wxString::Format(wxT("%i"), MainFrame->BatchCount));
}

void Extra::StoreOptions()
{
    if (!MainFrame)
        return;
    // Resetting first means a channel with neither box ticked ends as SourceNone, not as its
    // previous source.
    MainFrame->RedSource = SourceNone;
    MainFrame->GreenSource = SourceNone;
    MainFrame->BlueSource = SourceNone;
    // With both boxes of a channel ticked the right one wins.
    if (WxCheckBox1->GetValue())
        MainFrame->RedSource = SourceLeft;
    if (WxCheckBox2->GetValue())
        MainFrame->RedSource = SourceRight;
    if (WxCheckBox3->GetValue())
        MainFrame->GreenSource = SourceLeft;
    if (WxCheckBox4->GetValue())
        MainFrame->GreenSource = SourceRight;
    if (WxCheckBox5->GetValue())
        MainFrame->BlueSource = SourceLeft;
    if (WxCheckBox6->GetValue())
        MainFrame->BlueSource = SourceRight;

    // The slider's range keeps the stored quality within 0 to 100.
    MainFrame->JpgQuality = WxSlider1->GetValue();

    MainFrame->LeftFileName = WxEdit1->GetValue();
    MainFrame->RightFileName = WxEdit2->GetValue();
    MainFrame->OutputFileName = WxEdit3->GetValue();
    // The count text goes through ParseIntField. Nothing here checks it against the 1-99999 range
    // shown in the label.
    MainFrame->BatchCount = ParseIntField(WxEdit4->GetValue());
}

void Extra::SetColorBoxes(bool redLeft, bool redRight, bool greenLeft, bool greenRight, bool blueLeft,
                          bool blueRight)
{
    WxCheckBox1->SetValue(redLeft);
    WxCheckBox2->SetValue(redRight);
    WxCheckBox3->SetValue(greenLeft);
    WxCheckBox4->SetValue(greenRight);
    WxCheckBox5->SetValue(blueLeft);
    WxCheckBox6->SetValue(blueRight);
}

// Works for any channel: `source` is that channel's field in the main window, passed by reference,
// and `other` is the opposite box of the same channel.
void Extra::ColorBoxClicked(wxCheckBox* box, signed char& source, signed char value, wxCheckBox* other)
{
    // Unticking writes nothing now; StoreOptions later turns a channel with no tick into
    // SourceNone.
    if (!box->GetValue())
        return;
    // This writes straight into the main window, so a later "Cancel" or close does not undo the
    // tick.
    source = value;
    // Keeps at most one box per channel ticked. SetValue raises no event, so the other box's
    // handler does not run.
    if (other->GetValue())
        other->SetValue(false);
}

// Each of the six handlers below pairs one box with its channel's field, its side and the opposite
// box.
void Extra::OnRedLeft(wxCommandEvent&)
{
    if (MainFrame)
        ColorBoxClicked(WxCheckBox1, MainFrame->RedSource, SourceLeft, WxCheckBox2);
}

void Extra::OnRedRight(wxCommandEvent&)
{
    if (MainFrame)
        ColorBoxClicked(WxCheckBox2, MainFrame->RedSource, SourceRight, WxCheckBox1);
}

void Extra::OnGreenLeft(wxCommandEvent&)
{
    if (MainFrame)
        ColorBoxClicked(WxCheckBox3, MainFrame->GreenSource, SourceLeft, WxCheckBox4);
}

void Extra::OnGreenRight(wxCommandEvent&)
{
    if (MainFrame)
        ColorBoxClicked(WxCheckBox4, MainFrame->GreenSource, SourceRight, WxCheckBox3);
}

void Extra::OnBlueLeft(wxCommandEvent&)
{
    if (MainFrame)
        ColorBoxClicked(WxCheckBox5, MainFrame->BlueSource, SourceLeft, WxCheckBox6);
}

void Extra::OnBlueRight(wxCommandEvent&)
{
    if (MainFrame)
        ColorBoxClicked(WxCheckBox6, MainFrame->BlueSource, SourceRight, WxCheckBox5);
}

// The presets only set the boxes; they take effect when the options are stored.
void Extra::OnPresetAnaglyph(wxCommandEvent&)
{
    // Red from the left image; green and blue from the right.
    SetColorBoxes(true, false, false, true, false, true);
}

void Extra::OnPresetRedGreen(wxCommandEvent&)
{
    // Red from the left, green from the right, blue from neither.
    SetColorBoxes(true, false, false, true, false, false);
}

void Extra::OnPresetBlueYellow(wxCommandEvent&)
{
    // Red and green from the left, blue from the right.
    SetColorBoxes(true, false, true, false, false, true);
}

void Extra::OnPresetBlueYellowEx(wxCommandEvent&)
{
    // Red and green from the right, blue from the left.
    SetColorBoxes(false, true, false, true, true, false);
}

void Extra::OnOK(wxCommandEvent&)
{
    // The options are stored while the controls still exist, then the dialog is destroyed.
    StoreOptions();
    Destroy();
}

void Extra::OnCancel(wxCommandEvent&)
{
    // The tick writes already made by ColorBoxClicked stay; nothing else is stored.
    Destroy();
}

void Extra::OnClose(wxCloseEvent&)
{
    // The close box behaves like "Cancel".
    Destroy();
}

void Extra::OnStartProcessing(wxCommandEvent&)
{
    // The flag is set before the options are stored, and the batch options come from the controls
    // in the same call.
    if (MainFrame)
        MainFrame->BatchRequested = true;
    // Without a main window, StoreOptions does nothing and the dialog still closes.
    StoreOptions();
    Destroy();
}

void Extra::OnLoadSettings(wxCommandEvent&)
{
    if (MainFrame)
        MainFrame->LoadSettings();
    // Also after a cancelled or refused load: the controls then show what
    // the main window holds, and unstored edits are dropped.
    ShowOptions();
}

void Extra::OnSaveSettings(wxCommandEvent&)
{
    // The options as they stand; the controls are stored only by "OK".
    if (MainFrame)
        MainFrame->SaveSettings();
}

void Extra::BrowseInto(wxTextCtrl* edit, bool forSaving)
{
    // Saving asks for a name with "jpg" as the default extension and the save wildcard. Opening
    // uses the open wildcard, no default extension and no flags. Either way, the field's current
    // text is the starting name.
    const wxString name =
        forSaving ? AskForFile(Cz("Vyberte jméno souboru"), edit->GetValue(), wxT("jpg"), ImageSaveWildcard(), wxFD_SAVE)
                  : AskForFile(Cz("Vyberte soubor k otevření"), edit->GetValue(), wxEmptyString, ImageOpenWildcard(), 0);
    // An empty answer leaves the field as it was.
    if (!name.empty())
        edit->ChangeValue(name);
}

void Extra::OnBrowseFirstLeft(wxCommandEvent&)
{
    BrowseInto(WxEdit1, false);
}

void Extra::OnBrowseFirstRight(wxCommandEvent&)
{
    BrowseInto(WxEdit2, false);
}

void Extra::OnBrowseFirst3D(wxCommandEvent&)
{
    BrowseInto(WxEdit3, true);
}

// The quality is read from the slider only when the options are stored.
void Extra::OnQualityScroll(wxScrollEvent&)
{
}
