// Czech texts are written as UTF-8 in the sources. The program runs in the
// C locale, where a narrow literal with Czech letters would convert to an
// empty string, so every such text goes through Cz().
#ifndef PAIRVEX_CZECH_H
#define PAIRVEX_CZECH_H

#include <wx/string.h>

inline wxString Cz(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

#endif
