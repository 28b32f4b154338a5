// Numbered sequences: previous/next pair, "Extra Functions" and the batch.
#include "mainwindow/PairvexFrm.h"

#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include "app/PairvexApp.h"
#include "dialogs/Batch.h"
#include "dialogs/Extra.h"
#include "mainwindow/BatchWork.h"
#include "mainwindow/Czech.h"
#include "mainwindow/NumberedName.h"
#include "mainwindow/Platform.h"
#include "mainwindow/SaveMessages.h"

void _PairvexFrm::SplitNumberedName(const wxString& name, wxString& prefix, wxString& suffix, int& number,
                                    int& width)
{
    ::SplitNumberedName(name, prefix, suffix, number, width);
}

wxString _PairvexFrm::MakeNumberedName(const wxString& prefix, const wxString& suffix, int number, int width)
{
    return ::MakeNumberedName(prefix, suffix, number, width);
}

// ---------------------------------------------------------------------------
// Previous and next pair
// ---------------------------------------------------------------------------

void _PairvexFrm::OnNextImage(wxCommandEvent&)
{
    StepNumberedPair(+1);
}

void _PairvexFrm::OnPreviousImage(wxCommandEvent&)
{
    StepNumberedPair(-1);
}

void _PairvexFrm::StepNumberedPair(int step)
{
    NumberedName left;
    if (::SplitNumberedName(LeftFileName, left)) {
        const wxString name = ::MakeNumberedName(left, left.number + step);
        // Without the next left file the whole step is off.
        if (!wxFileExists(name))
            return;
        LoadWholeImage(name, LeftImage);
        LeftFileName = name;
    }
    // With Shift held only the left series steps.
    NumberedName right;
    if (!Platform::IsShiftDown() && ::SplitNumberedName(RightFileName, right)) {
        const wxString name = ::MakeNumberedName(right, right.number + step);
        if (wxFileExists(name)) {
            LoadWholeImage(name, RightImage);
            RightFileName = name;
        }
    }
    if (SmartResize)
        EqualizeImageSizes();
    Refresh();
}

// ---------------------------------------------------------------------------
// "Extra Functions" and the batch
// ---------------------------------------------------------------------------

void _PairvexFrm::OnExtraFunctions(wxCommandEvent&)
{
    // Nothing opens while a batch runs.
    if (BatchRequested)
        return;
    Extra* dialog = new Extra(this, 1, wxT("Extra"), wxDefaultPosition, wxDefaultSize,
                              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX);
    dialog->ShowModal();
    // The dialog or a loaded settings file may have changed the names.
    ReloadImages();
    Refresh();
    if (BatchRequested)
        RunBatch();
}

void _PairvexFrm::RunBatch()
{
    BatchNames names;
    if (!SplitBatchNames(LeftFileName, RightFileName, OutputFileName, names) ||
        BatchOverwritesInput(names, BatchCount)) {
        wxMessageDialog dialog(this,
                               Cz("Chybné(á) jméno(a) souboru(ů) pro dávkové zpracování. Zkuste to prosím znovu."),
                               Cz("Varování"), wxOK | wxCENTRE);
        dialog.ShowModal();
        BatchRequested = false;
        return;
    }

    Batch* box = new Batch(this, 1, wxT("Batch"), wxDefaultPosition, wxDefaultSize, wxCAPTION);
    box->Show(true);
    box->SetText(4, wxString::Format(wxT("%i"), BatchCount));
    BatchCancel = false;
    m_batchRunning = true;
    BatchPassResult outcome = BatchPassWritten;
    WriteResult saved; // how a failed save ended
    int i = 1;
    if (BatchCount > 0) {
        for (;;) {
            box->SetText(3, wxString::Format(wxT("%i"), i));
            // The box is drawn before the first image, so that "Cancel" can
            // be pressed at once; the click is taken at the first yield.
            if (i == 1)
                box->ShowNow();
            outcome = RunBatchPass(*this, names, &saved);
            if (outcome != BatchPassWritten)
                break;
            // Events, the progress box's "Cancel" included, are taken only
            // after images 1, 11, 21 and so on.
            if (i % 10 == 1) {
                Refresh();
                if (OwnerApp)
                    OwnerApp->Yield(true);
                else
                    wxTheApp->Yield(true);
            }
            names.Advance();
            if (BatchCancel || m_closeAfterBatch)
                break;
            // Compared before counting on, so a count of INT_MAX ends here.
            if (i >= BatchCount)
                break;
            ++i;
        }
    }
    m_batchRunning = false;
    delete box;
    BatchRequested = false;

    if (m_closeAfterBatch) {
        // The window was closed while the batch ran: it ends now.
        Destroy();
        return;
    }
    if (outcome == BatchPassWritten) {
        Refresh();
        return;
    }
    if (outcome == BatchPassSaveFailed) {
        // The pass that failed is the last one: its output name is still current.
        ShowSaveFailure(Cz("Varování"), Cz("Chyba při ukládání 3D obrazu. Možná není dost místa na disku."),
                        WriteFailureReason(saved, names.Output()));
        return;
    }
    wxMessageDialog dialog(this, Cz("Chyba při nahrávání obrazu. Možná máte méně obrázků, než jste čekali."),
                           Cz("Varování"), wxOK | wxCENTRE);
    dialog.ShowModal();
}
