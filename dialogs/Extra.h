// "Extra Functions": the colour coding with its presets, the JPEG quality,
// the set-up of a batch and the settings files. A modal dialog that edits
// the main window's options in place; it keeps no copy of any option.
#ifndef PAIRVEX_EXTRA_H
#define PAIRVEX_EXTRA_H

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "mainwindow/Layout.h"

class _PairvexFrm;

class Extra : public wxDialog {
public:
    Extra(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize,
          long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX);
    ~Extra() override;

    enum {
        ID_COLORCODINGBOX = 1001,
        ID_WXSTATICTEXT1 = 1002,
        ID_WXSTATICTEXT2 = 1003,
        ID_WXCHECKBOX1 = 1004,
        ID_WXCHECKBOX2 = 1005,
        ID_WXCHECKBOX3 = 1006,
        ID_WXCHECKBOX4 = 1007,
        ID_WXCHECKBOX5 = 1008,
        ID_WXCHECKBOX6 = 1009,
        ID_WXBUTTON1 = 1010,
        ID_WXBUTTON3 = 1012,
        ID_WXBUTTON4 = 1013,
        ID_WXBUTTON5 = 1014,
        ID_QUALITYBOX = 1015,
        ID_WXSLIDER1 = 1016,
        ID_WXSTATICTEXT3 = 1017,
        ID_WXSTATICTEXT4 = 1018,
        ID_BATCHBOX = 1019,
        ID_WXSTATICTEXT5 = 1021,
        ID_WXSTATICTEXT6 = 1022,
        ID_WXSTATICTEXT7 = 1023,
        ID_WXSTATICTEXT8 = 1024,
        ID_WXEDIT1 = 1025,
        ID_WXEDIT2 = 1026,
        ID_WXEDIT3 = 1027,
        ID_WXEDIT4 = 1028,
        ID_WXBUTTON6 = 1029,
        ID_WXBUTTON7 = 1030,
        ID_WXBUTTON8 = 1031,
        ID_WXBUTTON9 = 1032,
        ID_SETTINGSBOX = 1033,
        ID_WXBUTTON10 = 1034,
        ID_WXBUTTON11 = 1035,
        ID_WXBUTTON12 = 1036,
        ID_WXBUTTON13 = 1037,
    };

    // Controls, in the order they are created. The toolkit owns them.
    wxButton* WxButton13 = nullptr;
    wxButton* WxButton12 = nullptr;
    wxButton* WxButton11 = nullptr;
    wxButton* WxButton10 = nullptr;
    wxStaticBox* SettingsBox = nullptr;
    wxButton* WxButton9 = nullptr;
    wxButton* WxButton8 = nullptr;
    wxButton* WxButton7 = nullptr;
    wxButton* WxButton6 = nullptr;
    wxTextCtrl* WxEdit4 = nullptr;
    wxTextCtrl* WxEdit3 = nullptr;
    wxTextCtrl* WxEdit2 = nullptr;
    wxTextCtrl* WxEdit1 = nullptr;
    wxStaticText* WxStaticText8 = nullptr;
    wxStaticText* WxStaticText7 = nullptr;
    wxStaticText* WxStaticText6 = nullptr;
    wxStaticText* WxStaticText5 = nullptr;
    wxStaticBox* BatchBox = nullptr;
    wxStaticText* WxStaticText4 = nullptr;
    wxStaticText* WxStaticText3 = nullptr;
    wxSlider* WxSlider1 = nullptr;
    wxStaticBox* QualityBox = nullptr;
    wxButton* WxButton5 = nullptr;
    wxButton* WxButton4 = nullptr;
    wxButton* WxButton3 = nullptr;
    wxButton* WxButton1 = nullptr;
    wxCheckBox* WxCheckBox6 = nullptr;
    wxCheckBox* WxCheckBox5 = nullptr;
    wxCheckBox* WxCheckBox4 = nullptr;
    wxCheckBox* WxCheckBox3 = nullptr;
    wxCheckBox* WxCheckBox2 = nullptr;
    wxCheckBox* WxCheckBox1 = nullptr;
    wxStaticText* WxStaticText2 = nullptr;
    wxStaticText* WxStaticText1 = nullptr;
    wxStaticBox* ColorCodingBox = nullptr;

    // The main window whose options the dialog edits; not owned.
    _PairvexFrm* MainFrame = nullptr;
    // How the drawn geometry was scaled to the font (dialogs/Fitting.h).
    LayoutScale Scale;

    void CreateGUIControls();
    // Main window's options into the controls, and back.
    void ShowOptions();
    void StoreOptions();

    void OnClose(wxCloseEvent& event);
    void OnRedLeft(wxCommandEvent& event);
    void OnRedRight(wxCommandEvent& event);
    void OnGreenLeft(wxCommandEvent& event);
    void OnGreenRight(wxCommandEvent& event);
    void OnBlueLeft(wxCommandEvent& event);
    void OnBlueRight(wxCommandEvent& event);
    void OnPresetAnaglyph(wxCommandEvent& event);
    void OnPresetRedGreen(wxCommandEvent& event);
    void OnPresetBlueYellow(wxCommandEvent& event);
    void OnPresetBlueYellowEx(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnStartProcessing(wxCommandEvent& event);
    void OnLoadSettings(wxCommandEvent& event);
    void OnSaveSettings(wxCommandEvent& event);
    void OnBrowseFirstLeft(wxCommandEvent& event);
    void OnBrowseFirstRight(wxCommandEvent& event);
    void OnBrowseFirst3D(wxCommandEvent& event);
    void OnQualityScroll(wxScrollEvent& event);

private:
    // A ticked colour box writes its channel at once and unticks the other
    // box of the channel; an unticked one waits for the options to be stored.
    void ColorBoxClicked(wxCheckBox* box, signed char& source, signed char value, wxCheckBox* other);
    // Six box states, Left/Right for red, green and blue.
    void SetColorBoxes(bool redLeft, bool redRight, bool greenLeft, bool greenRight, bool blueLeft,
                       bool blueRight);
    void BrowseInto(wxTextCtrl* edit, bool forSaving);

    wxDECLARE_EVENT_TABLE();
};

#endif
