// Why a file could not be saved, in the user's words: the reason that the
// program's messages show below their own first sentence. Needs no window
// or display.
#ifndef PAIRVEX_SAVEMESSAGES_H
#define PAIRVEX_SAVEMESSAGES_H

#include <wx/string.h>

#include "mainwindow/SafeFile.h"

// The reason the write of `name` ended as `result` says: the system's own
// text for the call that failed (in the user's language), or what the
// program found (no writer for the extension, not a file, no picture, no
// copy of the old content before an in-place write); and, when a failed
// in-place write could not put the old content back, that it was lost and
// which file still keeps it. Empty for a write that succeeded.
wxString WriteFailureReason(const WriteResult& result, const wxString& name);

// Why a settings file was not written although every byte could have been:
// an image name would not read back (a '|' or a zero byte in it, or names
// longer than the reader takes).
wxString SettingsNamesFailureReason();

#endif
