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

// Asks for a file name; an empty result means the user cancelled. When
// `remembered` names a file, the dialog opens in its folder with its name.
wxString AskForFile(const wxString& title, const wxString& remembered, const wxString& defaultExtension,
                    const wxString& wildcard, int flags);

#endif
