#include "mainwindow/NumberedName.h"

namespace {
const size_t kMaxDigits = 8;
}

void SplitNumberedName(const wxString& name, wxString& prefix, wxString& suffix, int& number, int& width)
{
    prefix.clear();
    // The last '.' of the whole path: a folder's '.' counts when the file
    // name itself has none.
    const size_t dot = name.rfind('.');
    if (dot == wxString::npos)
        return;
    size_t digits = 0;
    while (digits < kMaxDigits && digits < dot) {
        const wxUint32 c = name[dot - digits - 1].GetValue();
        if (c < '0' || c > '9')
            break;
        ++digits;
    }
    // Digits that start the name leave no prefix, and a name without a
    // prefix counts as having no number.
    if (digits == 0 || digits == dot)
        return;

    int value = 0;
    for (size_t i = dot - digits; i < dot; ++i)
        value = value * 10 + static_cast<int>(name[i].GetValue() - '0');
    prefix = name.substr(0, dot - digits);
    suffix = name.substr(dot);
    number = value;
    width = static_cast<int>(digits);
}

bool SplitNumberedName(const wxString& name, NumberedName& parts)
{
    SplitNumberedName(name, parts.prefix, parts.suffix, parts.number, parts.width);
    return !parts.prefix.empty();
}

wxString MakeNumberedName(const wxString& prefix, const wxString& suffix, int number, int width)
{
    wxString digits = wxString::Format("%i", number);
    if (width > 0 && digits.length() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.length(), wxUniChar('0'));
    return prefix + digits + suffix;
}

wxString MakeNumberedName(const NumberedName& parts, int number)
{
    return MakeNumberedName(parts.prefix, parts.suffix, number, parts.width);
}
