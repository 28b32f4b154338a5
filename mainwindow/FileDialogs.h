// The program's file dialogs: their choices of file kinds and one way of
// asking for a name.
#ifndef PAIRVEX_FILEDIALOGS_H
#define PAIRVEX_FILEDIALOGS_H

#include <wx/string.h>

// Pictures that can be opened (the first entry offers them all).
wxString ImageOpenWildcard();
// Pictures that can be saved, stereo files included.
wxString ImageSaveWildcard();
// Settings files.
wxString SettingsWildcard();

// The wildcard with the white space around each pattern of its pattern
// lists removed; descriptions are kept as they are.
wxString PatternsWithoutSpaces(const wxString& wildcard);

// Asks for a file name; an empty result means the user cancelled. When
// `remembered` names a file, the dialog opens in its folder with its name.
// Every dialog's patterns go through PatternsWithoutSpaces.
wxString AskForFile(const wxString& title, const wxString& remembered, const wxString& defaultExtension,
                    const wxString& wildcard, int flags);

#endif
