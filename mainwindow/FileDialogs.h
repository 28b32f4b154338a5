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

// A pattern that matches what `pattern` matches whatever the case of its
// letters: "*.jpg" gives "*.[jJ][pP][gG]". GTK compares patterns with the
// case they have, and a camera writes IMG_0001.JPG.
wxString AnyCasePattern(const wxString& pattern);

// The extension that the first pattern of the wildcard's filter `index`
// names: "jpg" for "*.jpg"; empty when there is no such filter or its first
// pattern names no single extension ("*", "*.*").
wxString FilterExtension(const wxString& wildcard, int index);

// The name a save dialog's answer stands for: `typed` with "." and
// `extension` appended when its file name holds no '.' at all. A dot
// anywhere in the name is the user's own choice and keeps it as typed:
// "photo.JPG", "a.b.c", ".hidden" and "name." stay as they are.
wxString NameWithExtension(const wxString& typed, const wxString& extension);

// Asks for a file name; an empty result means the user cancelled. When
// `remembered` names a file, the dialog opens in its folder with its name.
// Every dialog's patterns go through PatternsWithoutSpaces and match names
// whatever their case. A save dialog (wxFD_SAVE) gives a bare name the
// extension of the filter in force; with wxFD_OVERWRITE_PROMPT the user is
// asked before that file is replaced, and a "no" brings the dialog back.
wxString AskForFile(const wxString& title, const wxString& remembered, const wxString& defaultExtension,
                    const wxString& wildcard, int flags);

#endif
