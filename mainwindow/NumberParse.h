// Numbers typed into text fields: base 10, leading white space skipped, one
// sign, the digits up to the first other character; no digits gives 0 and a
// number beyond the 32-bit range gives the nearest limit.
#ifndef PAIRVEX_NUMBERPARSE_H
#define PAIRVEX_NUMBERPARSE_H

#include <wx/string.h>

int ParseTypedNumber(const wxString& text);

#endif
