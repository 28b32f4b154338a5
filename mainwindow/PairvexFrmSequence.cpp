// Numbered sequences: previous/next pair, "Extra Functions" and the batch.
#include "mainwindow/PairvexFrm.h"

void _PairvexFrm::SplitNumberedName(const wxString&, wxString& prefix, wxString&, int&, int&)
{
    prefix.clear();
}
wxString _PairvexFrm::MakeNumberedName(const wxString&, const wxString&, int, int)
{
    return wxString();
}
void _PairvexFrm::OnNextImage(wxCommandEvent&) {}
void _PairvexFrm::OnPreviousImage(wxCommandEvent&) {}
void _PairvexFrm::StepNumberedPair(int) {}
void _PairvexFrm::OnExtraFunctions(wxCommandEvent&) {}
void _PairvexFrm::RunBatch() {}
