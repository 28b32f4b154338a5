/*
 * Turns the result of a failed save into the sentence the user sees, built from strings passed
 * through Cz. WriteFailureReason picks one sentence per outcome and fills in the file name, the
 * extension or the system's error text. It then appends a note on what a file written in place now
 * holds: the kept-copy note when a copy of the old content stayed, otherwise a line saying the old
 * content was lost. SettingsNamesFailureReason gives a fixed text for settings whose image names
 * would not read back.
 */
#include "mainwindow/SaveMessages.h"

#include <wx/filename.h>

#include "mainwindow/Czech.h"
#include "mainwindow/Language.h"

namespace {

// The extension the format is chosen by: the text after the last '.' of
// the file's own name, empty when it has none.
wxString ExtensionOf(const wxString& name)
{
    // Only the part after the last '/' is searched. For "/a.d/img" the leaf is "img", which has no
    // '.', so the result is empty. For "/x/a.tar.png" the result is "png". The explicit dot test
    // is needed because AfterLast returns the whole leaf when the character is absent.
    const wxString leaf = name.AfterLast(wxT('/'));
    return leaf.find(wxT('.')) == wxString::npos ? wxString() : leaf.AfterLast(wxT('.'));
}

wxString WithFullStop(const wxString& text)
{
    // An empty text stays empty instead of becoming ".". A text that already ends in '.' is not
    // given a second one, so system error texts end in exactly one full stop either way.
    return text.empty() || text.Last() == wxT('.') ? text : text + wxT('.');
}

// What a file written in place holds after a failure, and where the copy
// of its old content stayed.
wxString KeptCopyNote(const WriteResult& result)
{
    wxString state;
    // HoldsOldContent returns a whole message of its own, because its wording already names the
    // copy. The other states only build a state sentence here, and the common sentence naming the
    // copy is added after the switch.
    switch (result.fileState) {
    case WriteResult::HoldsOldContent:
        return wxString::Format(Cz("Soubor se přepisoval na místě; jeho původní obsah se do něj vrátil, ale systém "
                                   "nepotvrdil, že je zapsán na disku. Kopie původního obsahu proto zůstala "
                                   "v souboru „%s“."),
                                result.backupCopy);
    case WriteResult::HoldsNewContent:
        state = Cz("Soubor se přepisoval na místě a teď obsahuje nový obsah, ale systém nepotvrdil, že je celý "
                   "zapsán na disku.");
        break;
    case WriteResult::HoldsNeither:
        state = Cz("Soubor se přepisoval na místě a jeho původní obsah se do něj nepodařilo vrátit: soubor teď "
                   "neobsahuje ani původní, ani celý nový obsah.");
        break;
    case WriteResult::HoldsUnknown:
        state = Cz("Soubor se přepisoval na místě a jeho původní obsah se do něj nepodařilo vrátit; co soubor teď "
                   "obsahuje, nelze zjistit.");
        break;
    }
    // Every state except HoldsOldContent reaches this line, so each of those messages ends with
    // where the old content was kept.
    return state + wxT(' ') + wxString::Format(Cz("Původní obsah zůstal uložen v souboru „%s“."), result.backupCopy);
}

} // namespace

wxString WriteFailureReason(const WriteResult& result, const wxString& name)
{
    wxString reason;
    switch (result.outcome) {
    case WriteResult::Written:
        return wxString();
    case WriteResult::SystemError:
        // An error of 0 has no system text to quote, so a generic sentence is used instead of
        // SystemErrorText(0).
        reason = result.error != 0
                     ? wxString::Format(Cz("Při zápisu souboru „%s“ systém ohlásil: %s"), name,
                                        WithFullStop(SystemErrorText(result.error)))
                     : wxString::Format(Cz("Při zápisu souboru „%s“ systém ohlásil chybu."), name);
        break;
    case WriteResult::NotRegularFile:
        reason = wxString::Format(Cz("„%s“ není soubor, ale složka, roura nebo zařízení; nelze do něj uložit."), name);
        break;
    case WriteResult::NoWriter: {
        const wxString extension = ExtensionOf(name);
        // With no extension, the message names the whole file. Otherwise it quotes only the
        // extension and lists the ones the program can save.
        reason = extension.empty()
                     ? wxString::Format(Cz("Jméno „%s“ nemá příponu, podle které by se dal zvolit formát obrazu."),
                                        name)
                     : wxString::Format(Cz("Soubory s příponou „%s“ program ukládat neumí; zvolte příponu bmp, jpg, "
                                           "png, jps nebo pns."),
                                        extension);
        break;
    }
    case WriteResult::WriterFailed:
        reason = wxString::Format(Cz("Formát souboru „%s“ tento obraz uložit neumí."), name);
        break;
    case WriteResult::NothingToWrite:
        reason = Cz("Z nastaveného výřezu a velikosti nevznikl žádný obraz.");
        break;
    case WriteResult::NoBackupCopy:
        reason = wxString::Format(Cz("Soubor „%s“ lze přepsat jen na místě, ale kopii jeho původního obsahu se "
                                     "předem nepodařilo vytvořit; soubor proto zůstal beze změny."),
                                  name);
        // The system's text is added only when the copy failed in a call that reported an errno.
        if (result.error != 0)
            reason += Cz(" Systém ohlásil: ") + WithFullStop(SystemErrorText(result.error));
        break;
    case WriteResult::NoRoomToWriteSafely:
        reason = wxString::Format(Cz("Na disku není dost místa na to, aby se soubor „%s“ dal bezpečně přepsat "
                                     "i s možností vrátit jeho původní obsah; soubor proto zůstal beze změny."),
                                  name);
        break;
    case WriteResult::FileBusy:
        reason = wxString::Format(Cz("Soubor „%s“ právě ukládá jiné okno nebo jiný program; uložení se proto "
                                     "neprovedlo a soubor zůstal beze změny."),
                                  name);
        break;
    case WriteResult::FileReplaced:
        reason = wxString::Format(Cz("Během ukládání jiný program nahradil soubor „%s“ jiným souborem; nic se "
                                     "nezapsalo."),
                                  name);
        break;
    case WriteResult::ForeignLink:
        reason = wxString::Format(Cz("Jméno „%s“ vede přes symbolický odkaz, který ve sdílené složce (zapisovatelné "
                                     "pro všechny, s příznakem sticky, jako /tmp) vytvořil jiný uživatel. Takovým "
                                     "odkazem může jiný uživatel svést uložení do jiného souboru, třeba do vašeho "
                                     "vlastního, a proto ho program nenásleduje; nic se nezapsalo."),
                                  name);
        break;
    }
    // A kept copy takes precedence: its note already says what the file holds. The lost-content
    // sentence is therefore added only when no copy remains. Both notes are appended after the
    // outcome's own sentence, never on success, since Written returns early.
    if (!result.backupCopy.empty())
        reason += wxT(' ') + KeptCopyNote(result);
    else if (result.contentLost)
        reason += wxT(' ') + Cz("Soubor se přepisoval na místě a jeho původní obsah se přitom ztratil.");
    return reason;
}

wxString SettingsNamesFailureReason()
{
    // No name is given, because the failing names may be any of the image names.
    return Cz("Jména obrazů nelze uložit tak, aby se ze souboru nastavení načetla zpět: obsahují znak „|“ "
              "nebo nulový znak, nebo jsou příliš dlouhá.");
}
