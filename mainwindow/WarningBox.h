// A warning message box that shows its warning sign. GTK 3 draws no picture
// in its message dialogs for the kind of message; the desktop the program
// was made for shows the sign, and users look for it.
#ifndef PAIRVEX_WARNINGBOX_H
#define PAIRVEX_WARNINGBOX_H

#include <wx/string.h>
#include <wx/window.h>

// Shows a modal wxMessageDialog with `sentence`, `caption`, the style
// wxOK | wxCENTRE | wxICON_WARNING and `details` below the sentence, with
// the warning sign drawn beside the text.
void ShowWarningBox(wxWindow* parent, const wxString& caption, const wxString& sentence, const wxString& details);

#endif
