#include "mainwindow/BatchWork.h"

#include <set>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "mainwindow/Compose.h"
#include "mainwindow/ImageLoad.h"

void BatchNames::Advance()
{
    ++left.number;
    ++right.number;
    ++output.number;
}

bool SplitBatchNames(const wxString& left, const wxString& right, const wxString& output, BatchNames& names)
{
    return SplitNumberedName(left, names.left) && SplitNumberedName(right, names.right) &&
           SplitNumberedName(output, names.output);
}

namespace {
wxString Canonical(const wxString& name)
{
    wxFileName f(name);
    f.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return f.GetFullPath();
}
} // namespace

bool BatchOverwritesInput(const BatchNames& first, int count)
{
    // Only the passes that can run matter: the batch stops at the first
    // missing input, so the walk ends there too.
    std::set<wxString> inputs;
    std::vector<wxString> outputs;
    BatchNames names = first;
    for (int i = 0; i < count; ++i) {
        const wxString left = names.Left();
        const wxString right = names.Right();
        if (!wxFileExists(left) || !wxFileExists(right))
            break;
        inputs.insert(Canonical(left));
        inputs.insert(Canonical(right));
        outputs.push_back(Canonical(names.Output()));
        names.Advance();
    }
    for (const wxString& output : outputs)
        if (inputs.count(output))
            return true;
    return false;
}

bool LoadWholeImage(const wxString& name, wxImage& image)
{
    wxImage loaded;
    if (!wxFileExists(name) || !LoadImageFile(name, wxBITMAP_TYPE_ANY, loaded))
        return false;
    image = loaded;
    return true;
}

BatchPassResult RunBatchPass(PairvexState& state, const BatchNames& names)
{
    state.ForgetPreview(); // the last pair's preview must not hold its images while the next loads
    // The right image is attempted also when the left one failed.
    const bool leftLoaded = LoadWholeImage(names.Left(), state.LeftImage);
    const bool rightLoaded = LoadWholeImage(names.Right(), state.RightImage);
    if (state.SmartResize)
        EqualizePairSizes(state);
    if (!leftLoaded || !rightLoaded)
        return BatchPassLoadFailed;
    state.PreviewScale = 1.0;
    return ComposeAndSave(state, names.Output()) ? BatchPassWritten : BatchPassSaveFailed;
}
