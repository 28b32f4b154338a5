// The user's language for the texts the program does not write itself: GTK's
// own (the file chooser's buttons and places) and the system's error texts.
#ifndef PAIRVEX_LANGUAGE_H
#define PAIRVEX_LANGUAGE_H

#include <wx/string.h>

// Takes the messages category of the user's locale from the environment,
// and nothing else: the rest of the process stays in the "C" locale, so
// numbers keep '.' as their decimal point and file names stay their bytes.
// The C library's error texts that the toolkit and GLib print themselves
// stay English; the program's own messages take them from SystemErrorText.
// Called at the start, before any GTK dialog is made.
void UseDesktopLanguage();

// The system's own text for an errno value, as UTF-8 text: in the user's
// language once UseDesktopLanguage has run, in English before.
wxString SystemErrorText(int code);

#endif
