// Replacing a file without ever leaving a half-written one in its place.
#ifndef PAIRVEX_SAFEFILE_H
#define PAIRVEX_SAFEFILE_H

#include <functional>
#include <string>

#include <wx/string.h>

// Writes through `write` into a new temporary file beside `name`, and renames
// it over `name` only when `write` succeeded; otherwise the temporary file is
// removed and an existing file keeps its bytes. A symbolic link is followed
// (the link stays, its target gets the content) and a write-protected file
// is not replaced. Logs nothing. Returns whether `name` now holds the new
// content.
bool ReplaceFileWith(const wxString& name, const std::function<bool(const wxString& temporary)>& write);

// Writes `bytes` as the whole content of `name`, the same way.
bool WriteFileReplacing(const wxString& name, const std::string& bytes);

#endif
