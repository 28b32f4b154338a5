/*
 * Builds the "Extra Tools" dialog at its drawn pixel geometry, gives it Czech labels, fits it to
 * the font and the screen, and then fills its boxes and edits from the main window's options.
 * Every handler writes one option straight into the main window, and most then repaint it.
 * MainFrame is the parent cast to the main window. It is null for any other parent, and then every
 * handler except closing returns without acting. The dialog is modeless: the close button and the
 * window's close box both clear the main window's ExtraToolsOpen flag and destroy the dialog.
 */
#include "dialogs/Spextra.h"

#include <wx/icon.h>

#include "dialogs/Fitting.h"
#include "dialogs/TabOrder.h"
#include "mainwindow/Czech.h"
#include "mainwindow/Settings.h"
#include "mainwindow/PairvexFrm.h"

// Each control id is routed to its handler; EVT_CLOSE sends a close from the title bar or the
// system menu through OnClose as well.
wxBEGIN_EVENT_TABLE(Spextra, wxDialog)
    EVT_CLOSE(Spextra::OnClose)
    EVT_CHECKBOX(ID_WXCHECKBOX8, Spextra::OnSmartResize)
    EVT_CHECKBOX(ID_WXCHECKBOX7, Spextra::OnLiveColorsPlus)
    EVT_BUTTON(ID_WXBUTTON5, Spextra::OnCloseButton)
    EVT_CHECKBOX(ID_WXCHECKBOX6, Spextra::OnLiveColors)
    EVT_BUTTON(ID_WXBUTTON4, Spextra::OnSaveCustomSize)
    EVT_BUTTON(ID_WXBUTTON3, Spextra::OnDontResize)
    EVT_BUTTON(ID_WXBUTTON2, Spextra::OnSetFullHdSize)
    EVT_BUTTON(ID_WXBUTTON1, Spextra::OnSetHdSize)
    EVT_CHECKBOX(ID_WXCHECKBOX5, Spextra::OnRotateRight180)
    EVT_CHECKBOX(ID_WXCHECKBOX4, Spextra::OnRotateLeft180)
    EVT_CHECKBOX(ID_WXCHECKBOX3, Spextra::OnGreyImage)
    EVT_CHECKBOX(ID_WXCHECKBOX2, Spextra::OnLessColors)
    EVT_CHECKBOX(ID_WXCHECKBOX1, Spextra::OnSwapLeftRight)
wxEND_EVENT_TABLE()

Spextra::Spextra(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                 const wxSize& size, long style)
{
    wxDialog::Create(parent, id, title, pos, size, style, wxT("dialog"));
    // The controls must exist before ShowOptions reads into them, and MainFrame must be set first,
    // or ShowOptions would see null and leave every box unticked.
    CreateGUIControls();
    MainFrame = dynamic_cast<_PairvexFrm*>(parent);
    ShowOptions();
}

Spextra::~Spextra()
{
}

void Spextra::CreateGUIControls()
{
    // The helpers keep each control's call in its drawn order of x, y, width and height, so those
    // numbers can be read against the 309 by 385 window.
    auto check = [this](int id, const wxString& label, int x, int y, int w, int h, const wxString& name) {
        return new wxCheckBox(this, id, label, wxPoint(x, y), wxSize(w, h), 0, wxDefaultValidator, name);
    };
    auto button = [this](int id, const wxString& label, int x, int y, int w, int h, const wxString& name) {
        return new TextButton(this, id, label, wxPoint(x, y), wxSize(w, h), name);
    };
    // Static texts get the default size, so their width follows their label; the fitting later
    // measures them with kTextEdgeMargin to the right edge.
    auto text = [this](int id, const wxString& label, int x, int y, const wxString& name) {
        return new wxStaticText(this, id, label, wxPoint(x, y), wxDefaultSize, 0, name);
    };
    auto edit = [this](int id, const wxString& name, int x, int y, int w, int h) {
        // The control's name doubles as its first text; ShowOptions replaces it when there is a
        // main window.
        return new wxTextCtrl(this, id, name, wxPoint(x, y), wxSize(w, h), 0, wxDefaultValidator, name);
    };
    auto box = [this](int id, const wxString& label, int x, int y, int w, int h) {
        return new wxStaticBox(this, id, label, wxPoint(x, y), wxSize(w, h), 0, wxT("groupBox"));
    };
    auto blueOnYellow = [](wxWindow* control) {
        control->SetForegroundColour(wxColour(wxT("BLUE")));
        control->SetBackgroundColour(wxColour(wxT("YELLOW")));
    };

    // The creation order is also the toolkit's child order, which GTK's Tab follows; SetTabOrder
    // at the end puts the controls in reading order instead.
    WxCheckBox8 = check(ID_WXCHECKBOX8, wxT("Smart Resize"), 156, 199, 134, 17, wxT("WxCheckBox8"));
    WxCheckBox7 = check(ID_WXCHECKBOX7, wxT("3D Live Colors+"), 160, 285, 99, 19, wxT("WxCheckBox7"));
    blueOnYellow(WxCheckBox7);
    WxButton5 = button(ID_WXBUTTON5, wxT("Close"), 82, 325, 142, 25, wxT("WxButton5"));
    WxCheckBox6 = check(ID_WXCHECKBOX6, wxT("3D Live Colors"), 19, 285, 91, 18, wxT("WxCheckBox6"));
    blueOnYellow(WxCheckBox6);
    WxStaticText2 = text(ID_WXSTATICTEXT2, wxT("Y:"), 155, 35, wxT("WxStaticText2"));
    WxStaticText1 = text(ID_WXSTATICTEXT1, wxT("X:"), 13, 34, wxT("WxStaticText1"));
    WxButton4 = button(ID_WXBUTTON4, wxT("Save custom size"), 161, 70, 118, 25, wxT("WxButton4"));
    WxButton3 = button(ID_WXBUTTON3, wxT("Don't resize"), 32, 70, 113, 25, wxT("WxButton3"));
    WxButton2 = button(ID_WXBUTTON2, wxT("Set Full HD size"), 161, 104, 118, 25, wxT("WxButton2"));
    WxButton1 = button(ID_WXBUTTON1, wxT("Set to HD size"), 32, 104, 113, 25, wxT("WxButton1"));
    WxEdit2 = edit(ID_WXEDIT2, wxT("WxEdit2"), 173, 32, 107, 23);
    WxEdit1 = edit(ID_WXEDIT1, wxT("WxEdit1"), 32, 32, 104, 23);
    ResizeBox = box(ID_RESIZEBOX, wxT("Resize the 3D image when saving"), 4, 8, 289, 130);
    WxCheckBox5 = check(ID_WXCHECKBOX5, wxT("Rotate Right image 180"), 156, 170, 136, 28, wxT("WxCheckBox5"));
    WxCheckBox4 = check(ID_WXCHECKBOX4, wxT("Rotate Left image 180"), 18, 172, 134, 22, wxT("WxCheckBox4"));
    WxCheckBox3 = check(ID_WXCHECKBOX3, wxT("Grey image"), 160, 256, 109, 27, wxT("WxCheckBox3"));
    WxCheckBox2 = check(ID_WXCHECKBOX2, wxT("Less colors"), 19, 256, 92, 27, wxT("WxCheckBox2"));
    WxCheckBox1 = check(ID_WXCHECKBOX1, wxT("Swap Left/Right image"), 18, 196, 137, 23, wxT("WxCheckBox1"));
    ColorsBox = box(ID_COLORSBOX, wxT("Colors"), 4, 238, 290, 73);
    SourceImagesBox = box(ID_SOURCEIMAGESBOX, wxT("Source images"), 4, 153, 290, 68);

    SetTitle(wxT("Extra2"));
    SetIcon(wxNullIcon);
    // The drawn outer size at the drawn position; wxSIZE_AUTO only affects a coordinate given as
    // the default value, and none are here.
    SetSize(8, 8, 309, 385, wxSIZE_AUTO);
    Centre(wxBOTH);

    // "X:", "Y:" and the title keep their English texts.
    WxButton1->SetLabel(Cz("Nastav HD velikost"));
    WxButton2->SetLabel(Cz("Nastav Full HD velikost"));
    WxButton3->SetLabel(Cz("Neměnit velikost"));
    WxButton4->SetLabel(Cz("Ulož vlastní velikost"));
    WxButton5->SetLabel(Cz("Zavřít"));
    WxCheckBox1->SetLabel(Cz("Prohoď levý/pravý obr."));
    WxCheckBox2->SetLabel(Cz("Méně barev"));
    WxCheckBox3->SetLabel(Cz("Šedý obraz"));
    WxCheckBox4->SetLabel(Cz("Otoč levý obraz o 180"));
    WxCheckBox5->SetLabel(Cz("Otoč pravý obraz o 180"));
    WxCheckBox6->SetLabel(Cz("3D Živé Barvy"));
    WxCheckBox7->SetLabel(Cz("3D Živé Barvy+"));
    WxCheckBox8->SetLabel(Cz("Auto-změna velikosti"));
    ResizeBox->SetLabel(Cz("Změnit velikost 3D obrazu při ukládání"));
    ColorsBox->SetLabel(Cz("Barvy"));
    SourceImagesBox->SetLabel(Cz("Zdrojové obrazy"));

    // Fitting measures the labels in the controls' own fonts, so it has to come after every
    // SetLabel above. The window may grow, so it is centred again at its new size.
    Scale = FitDialogToFont(this);
    Centre(wxBOTH);

    // Row by row, as the dialog reads: the size, the source images, the
    // colours, "Close".
    SetTabOrder({WxEdit1, WxEdit2, WxButton3, WxButton4, WxButton1, WxButton2, WxCheckBox4, WxCheckBox5,
                 WxCheckBox1, WxCheckBox8, WxCheckBox2, WxCheckBox3, WxCheckBox6, WxCheckBox7, WxButton5});
}

void Spextra::ShowOptions()
{
    // Without a main window there is nothing to show, and the edits keep their placeholder text.
    if (!MainFrame)
        return;
    // Boxes ticked from code raise no click: opening writes no option and
    // does not repaint.
    if (MainFrame->ColorReduction == ReductionGrey)
        WxCheckBox3->SetValue(true);
    else if (MainFrame->ColorReduction == ReductionLessColors)
        WxCheckBox2->SetValue(true);
    // ChangeValue, unlike SetValue, sends no text event. The size shows as a plain integer: 1280
    // becomes "1280", and 0 becomes "0".
    WxEdit1->ChangeValue(wxString::Format(wxT("%i"), MainFrame->ResizeWidth));
    WxEdit2->ChangeValue(wxString::Format(wxT("%i"), MainFrame->ResizeHeight));
    // Boxes are only ever ticked here, because a newly created check box starts unticked.
    if (MainFrame->SwapLeftRight)
        WxCheckBox1->SetValue(true);
    if (MainFrame->RotateLeft180)
        WxCheckBox4->SetValue(true);
    if (MainFrame->RotateRight180)
        WxCheckBox5->SetValue(true);
    if (MainFrame->LiveColors)
        WxCheckBox6->SetValue(true);
    if (MainFrame->LiveColorsPlus)
        WxCheckBox7->SetValue(true);
    if (MainFrame->SmartResize)
        WxCheckBox8->SetValue(true);
}

void Spextra::RepaintMainWindow()
{
    // Callers check MainFrame before this. Passing true erases the background before the window
    // redraws with the new options.
    MainFrame->Refresh(true);
}

void Spextra::SwitchClicked(wxCheckBox* box, bool& option)
{
    // option refers to a field of the main window, so one helper serves the four switches that
    // depend on nothing else.
    option = box->GetValue();
    RepaintMainWindow();
}

void Spextra::OnSwapLeftRight(wxCommandEvent&)
{
    if (MainFrame)
        SwitchClicked(WxCheckBox1, MainFrame->SwapLeftRight);
}

void Spextra::OnRotateLeft180(wxCommandEvent&)
{
    if (MainFrame)
        SwitchClicked(WxCheckBox4, MainFrame->RotateLeft180);
}

void Spextra::OnRotateRight180(wxCommandEvent&)
{
    if (MainFrame)
        SwitchClicked(WxCheckBox5, MainFrame->RotateRight180);
}

void Spextra::OnLiveColors(wxCommandEvent&)
{
    if (MainFrame)
        SwitchClicked(WxCheckBox6, MainFrame->LiveColors);
}

// Grey and fewer colours exclude each other.
void Spextra::OnGreyImage(wxCommandEvent&)
{
    if (!MainFrame)
        return;
    // Unticking the other box from code raises no click, so OnLessColors does not run and cannot
    // overwrite ReductionGrey with ReductionNone.
    if (WxCheckBox3->GetValue()) {
        MainFrame->ColorReduction = ReductionGrey;
        WxCheckBox2->SetValue(false);
    } else {
        MainFrame->ColorReduction = ReductionNone;
    }
    RepaintMainWindow();
}

void Spextra::OnLessColors(wxCommandEvent&)
{
    if (!MainFrame)
        return;
    // This mirrors OnGreyImage. ColorReduction holds one value, so at most one of the two boxes
    // ends up ticked.
    if (WxCheckBox2->GetValue()) {
        MainFrame->ColorReduction = ReductionLessColors;
        WxCheckBox3->SetValue(false);
    } else {
        MainFrame->ColorReduction = ReductionNone;
    }
    RepaintMainWindow();
}

// The stronger boost needs the plain one; switching it off keeps the plain one.
void Spextra::OnLiveColorsPlus(wxCommandEvent&)
{
    if (!MainFrame)
        return;
    // Both flags are set and the plain box is ticked from code, which raises no click, so
    // OnLiveColors does not run.
    if (WxCheckBox7->GetValue()) {
        MainFrame->LiveColorsPlus = true;
        MainFrame->LiveColors = true;
        WxCheckBox6->SetValue(true);
    } else {
        MainFrame->LiveColorsPlus = false;
    }
    RepaintMainWindow();
}

void Spextra::OnSmartResize(wxCommandEvent&)
{
    if (!MainFrame)
        return;
    // The flag goes first, so the reload no longer equalises the sizes.
    if (WxCheckBox8->GetValue()) {
        MainFrame->SmartResize = true;
        MainFrame->EqualizeImageSizes();
    } else {
        MainFrame->SmartResize = false;
        // After the flag is cleared, the reload loads the images again. The ticked path instead
        // equalises the sizes that are already loaded.
        MainFrame->ReloadImages();
    }
    RepaintMainWindow();
}

void Spextra::SetResizeSize(int width, int height)
{
    if (!MainFrame)
        return;
    // The options and the edits are written together, so what the edits show always matches the
    // stored size after a button press.
    MainFrame->ResizeWidth = width;
    MainFrame->ResizeHeight = height;
    WxEdit1->ChangeValue(wxString::Format(wxT("%i"), width));
    WxEdit2->ChangeValue(wxString::Format(wxT("%i"), height));
}

void Spextra::OnDontResize(wxCommandEvent&)
{
    // Writes 0 by 0 to both options and both edits.
    SetResizeSize(0, 0);
}

void Spextra::OnSetHdSize(wxCommandEvent&)
{
    // For example, this stores 1280 by 720 and shows "1280" in the X edit and "720" in the Y edit.
    SetResizeSize(1280, 720);
}

void Spextra::OnSetFullHdSize(wxCommandEvent&)
{
    SetResizeSize(1920, 1080);
}

// The typed size is stored as read; the edits keep the text as typed. A size
// the save cannot use is refused there.
void Spextra::OnSaveCustomSize(wxCommandEvent&)
{
    if (!MainFrame)
        return;
    // The width is read from the X edit and the height from the Y edit. Neither edit is rewritten
    // with the parsed values.
    MainFrame->ResizeWidth = ParseIntField(WxEdit1->GetValue());
    MainFrame->ResizeHeight = ParseIntField(WxEdit2->GetValue());
}

void Spextra::CloseTools()
{
    // The flag is cleared before Destroy. Destroy defers the deletion until pending events are
    // handled, so a handler can call it while its own event is still being processed.
    if (MainFrame)
        MainFrame->ExtraToolsOpen = false;
    Destroy();
}

void Spextra::OnCloseButton(wxCommandEvent&)
{
    CloseTools();
}

void Spextra::OnClose(wxCloseEvent&)
{
    // Neither Skip nor Veto is called. The dialog destroys itself here, so the default close
    // handling, which would only hide a dialog, never runs.
    CloseTools();
}
