// Numbered file names, such as the frames of a video: the run of up to eight
// decimal digits just before the last '.' is the number. Used by the
// previous/next pair buttons and the batch.
#ifndef PAIRVEX_NUMBERED_NAME_H
#define PAIRVEX_NUMBERED_NAME_H

#include <string>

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

// A stretch of a series as bytes: the names prefix + n + suffix for every n
// from `first` to `last`, n written in decimal and padded on the left with
// '0' to `width` digits. Only numbers from 0 to 10^18 - 1 and widths from 1
// to 18 take part (a width below 1 writes as 1 does).
struct NumberedRun {
    std::string prefix;
    std::string suffix;
    int width = 1;
    long long first = 0;
    long long last = -1; // no name when below `first`
};

// Whether some name of `a` is also a name of `b`, byte for byte. Exact for
// runs of any length without going through their names: it looks at each
// pair of digit counts the two numbers can have, lines the two names up and
// solves for the digits they share.
bool NumberedRunsMeet(const NumberedRun& a, const NumberedRun& b);

#endif
