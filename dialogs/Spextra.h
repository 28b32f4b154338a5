// "Extra Tools": a modeless window beside the main window whose boxes and
// buttons act on the main window's options the moment they are used.
#ifndef PAIRVEX_SPEXTRA_H
#define PAIRVEX_SPEXTRA_H

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "mainwindow/Layout.h"

class _PairvexFrm;

class Spextra : public wxDialog {
public:
    Spextra(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize,
            long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX);
    ~Spextra() override;

    enum {
        ID_WXCHECKBOX1 = 1001,
        ID_WXCHECKBOX2 = 1002,
        ID_WXCHECKBOX3 = 1003,
        ID_WXCHECKBOX4 = 1004,
        ID_WXCHECKBOX5 = 1005,
        ID_RESIZEBOX = 1006,
        ID_WXEDIT1 = 1007,
        ID_WXEDIT2 = 1008,
        ID_WXBUTTON1 = 1009,
        ID_WXBUTTON2 = 1010,
        ID_WXBUTTON3 = 1011,
        ID_COLORSBOX = 1012,
        ID_SOURCEIMAGESBOX = 1013,
        ID_WXBUTTON4 = 1014,
        ID_WXSTATICTEXT1 = 1015,
        ID_WXSTATICTEXT2 = 1016,
        ID_WXCHECKBOX6 = 1017,
        ID_WXBUTTON5 = 1018,
        ID_WXCHECKBOX7 = 1019,
        ID_WXCHECKBOX8 = 1020,
    };

    // Controls, in the order they are created. The toolkit owns them.
    wxCheckBox* WxCheckBox8 = nullptr;
    wxCheckBox* WxCheckBox7 = nullptr;
    wxButton* WxButton5 = nullptr;
    wxCheckBox* WxCheckBox6 = nullptr;
    wxStaticText* WxStaticText2 = nullptr;
    wxStaticText* WxStaticText1 = nullptr;
    wxButton* WxButton4 = nullptr;
    wxButton* WxButton3 = nullptr;
    wxButton* WxButton2 = nullptr;
    wxButton* WxButton1 = nullptr;
    wxTextCtrl* WxEdit2 = nullptr;
    wxTextCtrl* WxEdit1 = nullptr;
    wxStaticBox* ResizeBox = nullptr;
    wxCheckBox* WxCheckBox5 = nullptr;
    wxCheckBox* WxCheckBox4 = nullptr;
    wxCheckBox* WxCheckBox3 = nullptr;
    wxCheckBox* WxCheckBox2 = nullptr;
    wxCheckBox* WxCheckBox1 = nullptr;
    wxStaticBox* ColorsBox = nullptr;
    wxStaticBox* SourceImagesBox = nullptr;

    // The main window whose options the dialog edits; not owned.
    _PairvexFrm* MainFrame = nullptr;
    // How the drawn geometry was scaled to the font (dialogs/Fitting.h).
    LayoutScale Scale;

    void CreateGUIControls();

    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnSmartResize(wxCommandEvent& event);
    void OnLiveColorsPlus(wxCommandEvent& event);
    void OnLiveColors(wxCommandEvent& event);
    void OnSaveCustomSize(wxCommandEvent& event);
    void OnDontResize(wxCommandEvent& event);
    void OnSetFullHdSize(wxCommandEvent& event);
    void OnSetHdSize(wxCommandEvent& event);
    void OnRotateRight180(wxCommandEvent& event);
    void OnRotateLeft180(wxCommandEvent& event);
    void OnGreyImage(wxCommandEvent& event);
    void OnLessColors(wxCommandEvent& event);
    void OnSwapLeftRight(wxCommandEvent& event);

private:
    // Copies the main window's options into the boxes and edits.
    void ShowOptions();
    // Stores a save size and shows it in the edits.
    void SetResizeSize(int width, int height);
    // Writes a switch from its box and repaints the main window.
    void SwitchClicked(wxCheckBox* box, bool& option);
    void RepaintMainWindow();
    void CloseTools();

    wxDECLARE_EVENT_TABLE();
};

#endif
