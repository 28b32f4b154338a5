// The batch progress box: the current and the total image number and a
// "Cancel" that asks the main window to stop. The main window creates it for
// one batch and deletes it when the batch ends.
#ifndef PAIRVEX_BATCH_H
#define PAIRVEX_BATCH_H

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include "mainwindow/Layout.h"

class Batch : public wxDialog {
public:
    Batch(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize, long style = wxCAPTION);
    ~Batch() override;

    enum {
        ID_WXSTATICTEXT1 = 1002,
        ID_WXSTATICTEXT2 = 1003,
        ID_WXSTATICTEXT3 = 1004,
        ID_WXSTATICTEXT4 = 1005,
        ID_WXBUTTON1 = 1006,
    };
    // Codes of SetText.
    enum { TextCurrent = 3, TextTotal = 4 };

    wxButton* WxButton1 = nullptr;
    wxStaticText* WxStaticText4 = nullptr;
    wxStaticText* WxStaticText3 = nullptr;
    wxStaticText* WxStaticText2 = nullptr;
    wxStaticText* WxStaticText1 = nullptr;
    // How the drawn geometry was scaled to the font (dialogs/Fitting.h).
    LayoutScale Scale;

    void CreateGUIControls();
    // Code 3: the current image number; 4: the total. Others do nothing.
    void SetText(int code, const wxString& text);
    // Shows the box and waits until it has been drawn, processing only
    // drawing and window-state events: a click waits for the batch's own
    // yield, and none of the main window's commands, nor its repaint, runs
    // any earlier.
    void ShowNow();

    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

#endif
