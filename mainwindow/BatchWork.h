// The batch's work without the window: the three numbered name series, the
// check that the outputs never overwrite an input, and one pass (load the
// pair, equalise, compose and write).
#ifndef PAIRVEX_BATCHWORK_H
#define PAIRVEX_BATCHWORK_H

#include "mainwindow/NumberedName.h"
#include "mainwindow/PairvexState.h"
#include "mainwindow/SafeFile.h"

struct BatchNames {
    NumberedName left;
    NumberedName right;
    NumberedName output;
    // False once a series has stepped past the largest number an int holds:
    // no name can be formed then, and the names below are empty.
    bool formable = true;

    wxString Left() const { return formable ? MakeNumberedName(left, left.number) : wxString(); }
    wxString Right() const { return formable ? MakeNumberedName(right, right.number) : wxString(); }
    wxString Output() const { return formable ? MakeNumberedName(output, output.number) : wxString(); }
    // Steps each series to its next number; a series at INT_MAX ends them all.
    void Advance();
};

// Splits the batch's first names; false when any of them has no number.
bool SplitBatchNames(const wxString& left, const wxString& right, const wxString& output, BatchNames& names);

// How many passes of a batch of `count` images can form their names: the
// count, or fewer when a series would step past INT_MAX first; 0 for a
// count of 0 or less.
long long BatchPassesWithNames(const BatchNames& first, int count);

// Whether a batch of `count` passes starting at `first` would write over a
// file that it reads: some output name of any pass equal to some left or
// right name of any pass, whether those files exist yet or not. Names are
// compared as the file system sees them: relative to the working folder,
// with '.', '..' and the symbolic links of their folders resolved, however
// deep the folders lie. An existing output that is the same file as an
// existing input under another name (a hard or symbolic link) counts too. The batch's outputs may overwrite outputs of
// an earlier batch. Takes the same time for any count.
bool BatchOverwritesInput(const BatchNames& first, int count);

enum BatchPassResult { BatchPassWritten, BatchPassLoadFailed, BatchPassSaveFailed };

// One pass: loads the current left and right names whole (a stereo name is
// not split) into the state's images, equalises their sizes when
// SmartResize is set, then composes at full size and writes the current
// output name. A missing or unreadable input leaves that image as it was.
// Names that can no longer be formed count as a missing input: nothing is
// loaded or written. `saved`, when given, receives how the save ended (it
// is left alone when no save was tried).
BatchPassResult RunBatchPass(PairvexState& state, const BatchNames& names, WriteResult* saved = nullptr);

// Loads a file whole, its format recognised from its content, into `image`;
// the image is replaced only when the load succeeded.
bool LoadWholeImage(const wxString& name, wxImage& image);

#endif
