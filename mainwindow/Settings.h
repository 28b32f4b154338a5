// The settings file's text, without any window: one line of 30 fields
// separated by '|', written and read the same way whatever the process
// locale. The main window adds the file dialogs, the file itself and the
// messages.
#ifndef PAIRVEX_SETTINGS_H
#define PAIRVEX_SETTINGS_H

#include <cstddef>
#include <string>

#include <wx/string.h>

#include "mainwindow/PairvexState.h"

// Number of fields in a settings text, the magic and the end tag included.
const int kSettingsFieldCount = 30;

// The largest settings file that is read; a larger one is refused. Callers
// hand over the whole file, or at least its first kMaxSettingsFileSize + 1
// bytes, so that an over-long file can be recognised.
const size_t kMaxSettingsFileSize = size_t(1) << 20;

// The one-line text of a settings file for the state: "PVXdt", the 28 values,
// "FNL", each but the last followed by '|'. Names are stored as the bytes the
// file system gets for them (the toolkit's file-name conversion,
// wxConvFileName, which the GTK program sets up to give every file name back
// byte for byte), reals as "%f" with '.' as the decimal point.
std::string SettingsText(const PairvexState& state);

// Whether SettingsText(state) reads back as the same names: every name has a
// form in the file-name encoding, which holds no '|' (every later field
// would shift) and no zero byte (the text would end there) and reads back as
// the same name, and the whole text stays within kMaxSettingsFileSize.
bool SettingsNamesStorable(const PairvexState& state);

// Field `index` of a settings text: the text between the index-th and the
// next '|' (field 0 runs from the start). An index past the last field gives
// the last field again, that is the text after the last '|', or the whole
// text when it holds no '|'. A negative index counts as 0.
wxString SettingsField(const wxString& text, int index);

// Reads the bytes of a settings file into the state. The text is the bytes up
// to the first zero byte. Nothing is assigned and false is returned when the
// file is larger than kMaxSettingsFileSize, or when field 0 is not "PVXdt" or
// field 29 is not "FNL"; otherwise fields 1 to 28 are assigned and the result
// is true. Booleans are false only for exactly "F"; ints are read by
// ParseIntField, the channel sources and the colour reduction keep the low
// 8 bits of it; reals are read by ParseRealField; a name is the one whose
// file-name bytes the field holds, so it opens that file (bytes that the
// file-name conversion cannot give back are taken as UTF-8 when they are
// UTF-8, else byte for byte as Latin-1).
bool ReadSettingsText(const std::string& bytes, PairvexState& state);

// A typed or stored integer: leading white space is skipped, one '+' or '-'
// is taken, the decimal digits up to the first other character count and the
// rest is ignored; no digits give 0, and a value beyond the 32-bit range
// gives the nearest limit.
int ParseIntField(const wxString& text);

// A typed or stored real: the leading decimal number after white space, with
// '.' as the decimal point whatever the locale and an optional exponent;
// 0.0 when there is none. A value too large for a double gives the largest
// finite one of its sign.
double ParseRealField(const wxString& text);

#endif
