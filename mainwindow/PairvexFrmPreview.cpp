// The preview: composition for the panel, crop picking, the 1:1 view,
// drag-to-align, and saving the 3D image.
#include "mainwindow/PairvexFrm.h"

#include <wx/dc.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "mainwindow/Compose.h"
#include "mainwindow/Czech.h"
#include "mainwindow/FileDialogs.h"
#include "mainwindow/IntRange.h"
#include "mainwindow/PreviewCache.h"
#include "mainwindow/PreviewTail.h"
#include "mainwindow/SaveMessages.h"
#include "mainwindow/WarningBox.h"

namespace {
enum { ActionNone = 0, ActionLeft = 1, ActionRight = 2, ActionDouble = 3 };

const wxPen& PenFor(OverlayPen pen)
{
    switch (pen) {
    case PenSolidGreen:
        return *wxGREEN_PEN;
    case PenBlackDashed:
        return *wxBLACK_DASHED_PEN;
    default:
        return *wxWHITE_PEN;
    }
}
} // namespace

bool _PairvexFrm::Compose3DImage(int mode, wxDC* dc, const wxString& fileName)
{
    if (mode == ModeSave) {
        // The batch relies on a true result meaning a written file, so the
        // save composes whether or not the created flag is set.
        PreviewScale = 1.0;
        m_lastSave = ComposeAndSave(*this, fileName);
        return m_lastSave.Ok();
    }
    if (!Image3DCreated) {
        // Nothing is shown: nothing is worth keeping, least of all images
        // that an open has just replaced.
        ForgetPreview();
        return true;
    }
    // The scaled and rotated images come from the cache; only the mix is
    // done on every paint.
    PreviewCache& cache = PreviewCacheOf(*this);
    const ComposeLayers& layers = cache.Layers(*this);
    PreviewScale = layers.k;
    if (!layers.ok || !dc)
        return true;
    const int w = layers.base.GetWidth(), h = layers.base.GetHeight();
    const PreviewPlan plan = RunPreviewTail(*this, w, h, layers.k);
    // Only the part of the composite that lands on the panel is mixed and
    // drawn: in the 1:1 view that is a panel's worth, not the photograph.
    wxRect area(plan.drawX, plan.drawY, w, h);
    const wxSize size = dc->GetSize();
    if (size.x > 0 && size.y > 0) {
        const wxRect shown(wxPoint(dc->DeviceToLogicalX(0), dc->DeviceToLogicalY(0)),
                           wxPoint(dc->DeviceToLogicalX(size.x) - 1, dc->DeviceToLogicalY(size.y) - 1));
        area.Intersect(shown);
    }
    if (!area.IsEmpty()) {
        const wxImage part = cache.Mix(*this, wxRect(area.x - plan.drawX, area.y - plan.drawY, area.width, area.height));
        if (part.IsOk())
            dc->DrawBitmap(wxBitmap(part), area.x, area.y, false);
    }
    for (const OverlayLine& line : plan.lines) {
        dc->SetPen(PenFor(line.pen));
        dc->DrawLine(line.x1, line.y1, line.x2, line.y2);
    }
    return true;
}

void _PairvexFrm::DrawPreview(wxDC& dc)
{
    Compose3DImage(ModePreview, &dc, wxEmptyString);
}

// ---------------------------------------------------------------------------
// Mouse on the preview: the handlers only record; the next paint acts.
// ---------------------------------------------------------------------------

void _PairvexFrm::OnPreviewLeftDown(wxMouseEvent& event)
{
    MouseX = event.GetX();
    MouseY = event.GetY();
    if (DragState == 1) {
        DragStartX = MouseX;
        DragStartY = MouseY;
        MouseAction = ActionNone;
        DragState = 2;
        return;
    }
    if (DragState == 2) {
        if (PreviewScale > 0) {
            // The moving image follows the vector from the first point to
            // the second, in source pixels; the shift stops at the ends of
            // the int range, where a loaded settings file may have put it.
            const long double scale = PreviewScale;
            OffsetX = TruncToInt(OffsetX - (static_cast<long long>(DragStartX) - MouseX) / scale);
            OffsetY = TruncToInt(OffsetY - (static_cast<long long>(DragStartY) - MouseY) / scale);
        }
        DragState = 0;
        MouseAction = ActionNone;
        Refresh();
        return;
    }
    MouseAction = ActionLeft;
    if (CropPhase > CropIdle || ActualSizeView)
        Refresh();
}

void _PairvexFrm::OnPreviewLeftDClick(wxMouseEvent& event)
{
    if (event.GetX() == MouseX && event.GetY() == MouseY)
        MouseAction = ActionDouble;
    Refresh();
}

void _PairvexFrm::OnPreviewRightDown(wxMouseEvent& event)
{
    MouseX = event.GetX();
    MouseY = event.GetY();
    MouseAction = ActionRight;
    Refresh();
}

void _PairvexFrm::OnToggleActualSize(wxCommandEvent&)
{
    MouseAction = ActionNone;
    DragState = 0;
    ActualSizeView = !ActualSizeView;
    Refresh();
}

void _PairvexFrm::OnStartCrop(wxCommandEvent&)
{
    CropPhase = CropAwaitFirst;
    CropLeft = CropRight = CropTop = CropBottom = 0;
    MouseAction = ActionNone;
    DragState = 0;
    Refresh();
}

void _PairvexFrm::OnStartDragAlign(wxCommandEvent&)
{
    DragState = 1;
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

void _PairvexFrm::OnSave3DImage(wxCommandEvent&)
{
    if (!Image3DCreated) {
        wxMessageDialog dialog(this, Cz("Nejdříve 3D obraz vytvořte, pak ho můžete uložit."), Cz("Varování"),
                               wxOK | wxCENTRE);
        dialog.ShowModal();
        return;
    }
    Save3DImageAs();
}

void _PairvexFrm::Save3DImageAs()
{
    // The dialog opens in the folder of the last saved image, with its name.
    const wxString name = AskForFile(Cz("Vyberte jméno souboru"), OutputFileName, wxT("jpg"), ImageSaveWildcard(),
                                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (name.empty())
        return;
    OutputFileName = name;
    SetCursor(wxCursor(wxCURSOR_WAIT));
    const bool written = Compose3DImage(ModeSave, nullptr, OutputFileName);
    SetCursor(wxNullCursor);
    if (!written)
        ShowSaveFailure(Cz("Varování"), Cz("3D obraz se nepodařilo uložit."),
                        WriteFailureReason(m_lastSave, OutputFileName));
}

void _PairvexFrm::ShowSaveFailure(const wxString& caption, const wxString& sentence, const wxString& reason)
{
    ShowWarningBox(this, caption, sentence, reason);
}
