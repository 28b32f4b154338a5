// Numbered file names, such as the frames of a video: the run of up to eight
// decimal digits just before the last '.' is the number. Used by the
// previous/next pair buttons and the batch.
#ifndef PAIRVEX_NUMBERED_NAME_H
#define PAIRVEX_NUMBERED_NAME_H

#include <wx/string.h>

// A name split into its parts. An empty prefix means the name has no number;
// the other parts mean nothing then.
struct NumberedName {
    wxString prefix;
    wxString suffix; // from the last '.' to the end, the '.' included
    int number = 0;
    int width = 0; // digits the number took in the name, 1 to 8
};

// Splits `name`. Always writes the prefix (empty when the name has no number:
// no '.', no digit just before the last '.', or digits that start the name);
// writes the suffix, number and width only when the name has a number.
void SplitNumberedName(const wxString& name, wxString& prefix, wxString& suffix, int& number, int& width);

// The same into a record; true when the name has a number.
bool SplitNumberedName(const wxString& name, NumberedName& parts);

// prefix + the number ("%i") padded on the left with '0' to `width` + suffix.
// A negative number gets its zeros before the sign (00-1); a number longer
// than the width is not cut.
wxString MakeNumberedName(const wxString& prefix, const wxString& suffix, int number, int width);

// The name of the record's series for another number.
wxString MakeNumberedName(const NumberedName& parts, int number);

#endif
