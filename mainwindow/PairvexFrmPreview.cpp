// The preview: composition for the panel, crop picking, the 1:1 view,
// drag-to-align, and saving the 3D image.
#include "mainwindow/PairvexFrm.h"

#include "mainwindow/Compose.h"

bool _PairvexFrm::Compose3DImage(int, wxDC*, const wxString&)
{
    return true;
}

void _PairvexFrm::DrawPreview(wxDC& dc)
{
    Compose3DImage(ModePreview, &dc, wxEmptyString);
}

void _PairvexFrm::OnPreviewLeftDown(wxMouseEvent&) {}
void _PairvexFrm::OnPreviewRightDown(wxMouseEvent&) {}
void _PairvexFrm::OnPreviewLeftDClick(wxMouseEvent&) {}
void _PairvexFrm::OnToggleActualSize(wxCommandEvent&) {}
void _PairvexFrm::OnStartCrop(wxCommandEvent&) {}
void _PairvexFrm::OnStartDragAlign(wxCommandEvent&) {}
void _PairvexFrm::OnSave3DImage(wxCommandEvent&) {}
void _PairvexFrm::Save3DImageAs() {}
