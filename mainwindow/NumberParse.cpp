/*
 * Reads typed text as an int: skips white space, takes one sign and then the decimal digits into a
 * 64-bit total, and clamps that total to the int range.
 */
#include "mainwindow/NumberParse.h"

#include <climits>

int ParseTypedNumber(const wxString& text)
{
    wxString::const_iterator it = text.begin();
    while (it != text.end() && (*it == ' ' || *it == '\t' || *it == '\n' || *it == '\r' || *it == '\v' || *it == '\f'))
        ++it;
    bool negative = false;
    if (it != text.end() && (*it == '+' || *it == '-')) {
        negative = *it == '-';
        ++it;
    }
    long long value = 0;
    for (; it != text.end() && *it >= '0' && *it <= '9'; ++it) {
        value = value * 10 + (*it - '0');
        if (value > 1LL + INT_MAX)
            value = 1LL + INT_MAX; // stays beyond the range, whatever follows
    }
    // 1 + INT_MAX negates to INT_MIN exactly, so "-2147483648" returns INT_MIN and no clamped
    // total can overflow.
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
