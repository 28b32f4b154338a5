// The batch's work without the window: the three numbered name series, the
// check that the outputs never overwrite an input, and one pass (load the
// pair, equalise, compose and write).
#ifndef PAIRVEX_BATCHWORK_H
#define PAIRVEX_BATCHWORK_H

#include "mainwindow/NumberedName.h"
#include "mainwindow/PairvexState.h"

struct BatchNames {
    NumberedName left;
    NumberedName right;
    NumberedName output;

    wxString Left() const { return MakeNumberedName(left, left.number); }
    wxString Right() const { return MakeNumberedName(right, right.number); }
    wxString Output() const { return MakeNumberedName(output, output.number); }
    // Steps each series to its next number.
    void Advance();
};

// Splits the batch's first names; false when any of them has no number.
bool SplitBatchNames(const wxString& left, const wxString& right, const wxString& output, BatchNames& names);

// Whether a batch of `count` passes would write one of its own inputs: an
// output name equal to a left or right name of any pass that can run (the
// passes up to the first missing input file).
bool BatchOverwritesInput(const BatchNames& first, int count);

enum BatchPassResult { BatchPassWritten, BatchPassLoadFailed, BatchPassSaveFailed };

// One pass: loads the current left and right names whole (a stereo name is
// not split) into the state's images, equalises their sizes when
// SmartResize is set, then composes at full size and writes the current
// output name. A missing or unreadable input leaves that image as it was.
BatchPassResult RunBatchPass(PairvexState& state, const BatchNames& names);

// Loads a file whole, its format recognised from its content, into `image`;
// the image is replaced only when the load succeeded.
bool LoadWholeImage(const wxString& name, wxImage& image);

#endif
