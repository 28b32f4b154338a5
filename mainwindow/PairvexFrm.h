// The main window: the stereo pair, every option, the preview and the
// commands. The state lives in PairvexState; the pixel work in Compose.
#ifndef PAIRVEX_FRM_H
#define PAIRVEX_FRM_H

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "mainwindow/Layout.h"
#include "mainwindow/PairvexState.h"
#include "mainwindow/SafeFile.h"

class wxDC;

class _PairvexFrm : public wxFrame, public PairvexState {
public:
    _PairvexFrm(wxWindow* parent, wxWindowID id = 1, const wxString& title = wxT("Pairvex"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                             wxRESIZE_BORDER);
    ~_PairvexFrm() override;

    // Controls, in the order they are declared by the window.
    wxMenuBar* MainMenuBar = nullptr;
    wxBitmapButton* WxBitmapButton23 = nullptr;
    wxBitmapButton* WxBitmapButton22 = nullptr;
    wxBitmapButton* WxBitmapButton21 = nullptr;
    wxStaticText* WxStaticText1 = nullptr;
    wxBitmapButton* WxBitmapButton20 = nullptr;
    wxBitmapButton* WxBitmapButton19 = nullptr;
    wxBitmapButton* WxBitmapButton18 = nullptr;
    wxButton* WxButton4 = nullptr;
    wxBitmapButton* WxBitmapButton17 = nullptr;
    wxBitmapButton* WxBitmapButton16 = nullptr;
    wxBitmapButton* WxBitmapButton15 = nullptr;
    wxBitmapButton* WxBitmapButton14 = nullptr;
    wxBitmapButton* WxBitmapButton13 = nullptr;
    wxBitmapButton* WxBitmapButton12 = nullptr;
    wxBitmapButton* WxBitmapButton11 = nullptr;
    wxBitmapButton* WxBitmapButton10 = nullptr;
    wxBitmapButton* WxBitmapButton9 = nullptr;
    wxBitmapButton* WxBitmapButton8 = nullptr;
    wxBitmapButton* WxBitmapButton7 = nullptr;
    wxBitmapButton* WxBitmapButton6 = nullptr;
    wxBitmapButton* WxBitmapButton5 = nullptr;
    wxBitmapButton* WxBitmapButton4 = nullptr;
    wxBitmapButton* WxBitmapButton3 = nullptr;
    wxBitmapButton* WxBitmapButton2 = nullptr;
    wxBitmapButton* WxBitmapButton1 = nullptr;
    wxPanel* PreviewPanel = nullptr;
    wxPanel* RightThumbPanel = nullptr;
    wxPanel* LeftThumbPanel = nullptr;
    wxButton* WxButton3 = nullptr;
    wxButton* WxButton2 = nullptr;
    wxButton* WxButton1 = nullptr;

    // How the control column's fixed steps are scaled to the font
    // (dialogs/Fitting.h); set once by CreateGUIControls.
    LayoutScale Scale;

    // Construction and layout.
    void CreateGUIControls();
    void LayoutControls();

    // Window events.
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnActivate(wxActivateEvent& event);

    // Drawing of the three panels; each draws into the device context given.
    void DrawThumbnail(int which, wxDC& dc);
    void DrawPreview(wxDC& dc);

    // Commands of the menus and buttons.
    void OnOpenLeftImage(wxCommandEvent& event);
    void OnOpenRightImage(wxCommandEvent& event);
    void OnCreate3DImage(wxCommandEvent& event);
    void OnSave3DImage(wxCommandEvent& event);
    void OnMenuExit(wxCommandEvent& event);
    void OnExtraFunctions(wxCommandEvent& event);
    void OnExtraTools(wxCommandEvent& event);
    void OnScreenSize(wxCommandEvent& event);
    void OnShowHelp(wxCommandEvent& event);
    void OnShowWebPage(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnNextImage(wxCommandEvent& event);
    void OnPreviousImage(wxCommandEvent& event);
    void OnStartDragAlign(wxCommandEvent& event);
    void OnStartCrop(wxCommandEvent& event);
    void OnToggleActualSize(wxCommandEvent& event);
    void OnShiftUp(wxCommandEvent& event);
    void OnShiftUpFast(wxCommandEvent& event);
    void OnShiftDown(wxCommandEvent& event);
    void OnShiftDownFast(wxCommandEvent& event);
    void OnShiftLeft(wxCommandEvent& event);
    void OnShiftLeftFast(wxCommandEvent& event);
    void OnShiftRight(wxCommandEvent& event);
    void OnShiftRightFast(wxCommandEvent& event);
    void OnRotateCcw(wxCommandEvent& event);
    void OnRotateCcwFast(wxCommandEvent& event);
    void OnRotateCw(wxCommandEvent& event);
    void OnRotateCwFast(wxCommandEvent& event);
    void OnSizeDown(wxCommandEvent& event);
    void OnSizeDownFast(wxCommandEvent& event);
    void OnSizeUp(wxCommandEvent& event);
    void OnSizeUpFast(wxCommandEvent& event);

    // Mouse on the preview panel.
    void OnPreviewLeftDown(wxMouseEvent& event);
    void OnPreviewRightDown(wxMouseEvent& event);
    void OnPreviewLeftDClick(wxMouseEvent& event);

    // The stereo pair.
    bool LoadImage(int request, wxImage& image);
    void EqualizeImageSizes();
    void ReloadImages();

    // Composition, saving, settings and batch.
    bool Compose3DImage(int mode, wxDC* dc, const wxString& fileName);
    void Save3DImageAs();
    void SaveSettings();
    void LoadSettings();
    static wxString GetSettingsField(wxString text, int index);
    static void SplitNumberedName(const wxString& name, wxString& prefix, wxString& suffix, int& number,
                                  int& width);
    static wxString MakeNumberedName(const wxString& prefix, const wxString& suffix, int number, int width);
    void RunBatch();

private:
    // A failed save: `sentence` with the warning icon, the reason below it.
    void ShowSaveFailure(const wxString& caption, const wxString& sentence, const wxString& reason);
    // Sets Scale, and the text buttons' width, from what the labels need in
    // the window's font.
    void FitLayoutToFont();
    // Adds a step to an alignment member and repaints once a 3D image exists.
    void AfterAlignmentStep();
    // Steps both numbered series by `step` (previous/next pair).
    void StepNumberedPair(int step);

    // The least width at which every text button shows its label whole.
    int m_textButtonWidth = 0;

    // The window is maximised before it is first shown, which makes the
    // toolkit forget its normal size; the first restore puts it back.
    bool m_shownMaximized = false;
    bool m_normalSizeRestored = false;

    // How the last save of Compose3DImage ended.
    WriteResult m_lastSave;

    // A close request during a batch ends the batch first, then the window.
    bool m_batchRunning = false;
    bool m_closeAfterBatch = false;

    wxDECLARE_EVENT_TABLE();
};

#endif
