// Why a file could not be saved, in the user's words: the reason that the
// program's messages show below their own first sentence. Needs no window
// or display.
#ifndef PAIRVEX_SAVEMESSAGES_H
#define PAIRVEX_SAVEMESSAGES_H

#include <wx/string.h>

#include "mainwindow/SafeFile.h"

// The reason the write of `name` ended as `result` says: the system's own
// text for the call that failed (in the user's language), or what the
// program found (no writer for the extension, not a file, no picture);
// and, when an in-place write had already overwritten old bytes, that the
// old content is gone. Empty for a write that succeeded.
wxString WriteFailureReason(const WriteResult& result, const wxString& name);

// Why a settings file was not written although every byte could have been:
// an image name would not read back (a '|' or a zero byte in it, or names
// longer than the reader takes).
wxString SettingsNamesFailureReason();

#endif
