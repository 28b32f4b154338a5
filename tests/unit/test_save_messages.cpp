// Why a save failed, as the messages say it: every way a write can end,
// and the note that an in-place write could not put the old content back,
// with the name of the copy that keeps it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "mainwindow/Czech.h"
#include "mainwindow/Language.h"
#include "mainwindow/SaveMessages.h"

namespace {
// Builds a WriteResult with only the outcome, the errno-style error, the contentLost flag and the
// backup copy name set. The defaults (error 0, nothing lost, empty copy name) describe a plain
// failure with no in-place note. fileState is not set here, so the last test assigns it itself.
WriteResult Ended(WriteResult::Outcome outcome, int error = 0, bool lost = false, const char* copy = "")
{
    WriteResult result;
    result.outcome = outcome;
    result.error = error;
    result.contentLost = lost;
    // The name is read as UTF-8, so a copy name with non-ASCII characters reaches the message
    // unchanged.
    result.backupCopy = wxString::FromUTF8(copy);
    return result;
}

// Converts to a UTF-8 std::string so EXPECT_EQ compares byte for byte with the UTF-8 literals in
// the table, and a failure prints readable text.
std::string Text(const wxString& s)
{
    return std::string(s.utf8_str().data());
}
} // namespace

// The row for Written expects an empty string: a finished write has no reason. The two NoWriter
// rows show that the message depends on whether the name has an extension. In the second row the
// only dot is in a folder name, so the extension must come from the last path part, not from the
// first dot.
TEST(WriteFailureReason, NamesTheCauseOfEveryWayAWriteEnds)
{
    // Rows built with error 0 expect the sentence to end without any system text; the later tests
    // cover a nonzero error.
    const struct {
        WriteResult result;
        const char* name;
        const char* reason;
    } cases[] = {
        {Ended(WriteResult::Written), "/a.jpg", ""},
        {Ended(WriteResult::NoWriter), "/fotky/x.xyz",
         "Soubory s příponou „xyz“ program ukládat neumí; zvolte příponu bmp, jpg, png, jps nebo pns."},
        {Ended(WriteResult::NoWriter), "/fotky.v2/bez_pripony",
         "Jméno „/fotky.v2/bez_pripony“ nemá příponu, podle které by se dal zvolit formát obrazu."},
        {Ended(WriteResult::NotRegularFile), "/tmp/fifo.jpg",
         "„/tmp/fifo.jpg“ není soubor, ale složka, roura nebo zařízení; nelze do něj uložit."},
        {Ended(WriteResult::WriterFailed), "/a/b.gif", "Formát souboru „/a/b.gif“ tento obraz uložit neumí."},
        {Ended(WriteResult::NothingToWrite), "/a/b.jpg", "Z nastaveného výřezu a velikosti nevznikl žádný obraz."},
        {Ended(WriteResult::SystemError, 0), "/a/b.jpg", "Při zápisu souboru „/a/b.jpg“ systém ohlásil chybu."},
        {Ended(WriteResult::NoBackupCopy, 0), "/sdílené/cizí.bmp",
         "Soubor „/sdílené/cizí.bmp“ lze přepsat jen na místě, ale kopii jeho původního obsahu se předem "
         "nepodařilo vytvořit; soubor proto zůstal beze změny."},
        {Ended(WriteResult::NoRoomToWriteSafely, ENOSPC), "/sdílené/cizí.bmp",
         "Na disku není dost místa na to, aby se soubor „/sdílené/cizí.bmp“ dal bezpečně přepsat i s možností "
         "vrátit jeho původní obsah; soubor proto zůstal beze změny."},
        {Ended(WriteResult::FileBusy), "/sdílené/cizí.bmp",
         "Soubor „/sdílené/cizí.bmp“ právě ukládá jiné okno nebo jiný program; uložení se proto neprovedlo a "
         "soubor zůstal beze změny."},
        {Ended(WriteResult::FileReplaced), "/fotky/a.jpg",
         "Během ukládání jiný program nahradil soubor „/fotky/a.jpg“ jiným souborem; nic se nezapsalo."},
        {Ended(WriteResult::ForeignLink), "/tmp/out.bmp",
         "Jméno „/tmp/out.bmp“ vede přes symbolický odkaz, který ve sdílené složce (zapisovatelné pro všechny, "
         "s příznakem sticky, jako /tmp) vytvořil jiný uživatel. Takovým odkazem může jiný uživatel svést uložení "
         "do jiného souboru, třeba do vašeho vlastního, a proto ho program nenásleduje; nic se nezapsalo."},
    };
    for (const auto& c : cases) {
        // Tags any failing row with its file name. Several rows share a name, so the outcome in
        // the failure output tells them apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(WriteFailureReason(c.result, wxString::FromUTF8(c.name))), c.reason);
    }
}

// With a nonzero error, the reason is the fixed sentence, a colon, SystemErrorText of that errno
// and a full stop.
TEST(WriteFailureReason, GivesTheSystemsOwnTextForTheCallThatFailed)
{
    for (int error : {ENOSPC, EFBIG, EACCES, EROFS, EIO, ENAMETOOLONG}) {
        SCOPED_TRACE(error);
        const wxString reason = WriteFailureReason(Ended(WriteResult::SystemError, error), wxT("/d/f.png"));
        wxString system = SystemErrorText(error);
        // Stops the row if the platform has no text for this errno. Otherwise the expected string
        // would be only the prefix and a full stop.
        ASSERT_FALSE(system.empty());
        EXPECT_EQ(reason, Cz("Při zápisu souboru „/d/f.png“ systém ohlásil: ") + system + wxT("."));
    }
}

// NoBackupCopy with a nonzero error keeps the whole unchanged-file sentence and adds one more
// sentence with the system's text. The three errno values cover permission, space and size.
TEST(WriteFailureReason, RefusedInPlaceWriteSaysTheFileIsUntouchedAndWhyNoCopyWasMade)
{
    for (int error : {EACCES, ENOSPC, EFBIG}) {
        SCOPED_TRACE(error);
        const wxString reason = WriteFailureReason(Ended(WriteResult::NoBackupCopy, error), wxT("/d/f.png"));
        EXPECT_EQ(reason, Cz("Soubor „/d/f.png“ lze přepsat jen na místě, ale kopii jeho původního obsahu se předem "
                             "nepodařilo vytvořit; soubor proto zůstal beze změny. Systém ohlásil: ") +
                              SystemErrorText(error) + wxT("."));
    }
}

TEST(WriteFailureReason, NamesTheKeptCopyOfTheOldContentAndSaysWhatTheFileHolds)
{
    // An in-place write whose old content could not be surely put back must
    // not read as if the file were kept: it says what the file holds now
    // and names the copy.
    const char copy[] = "/tmp/.f.png.pairvex-0123456789abcdef.old";
    // Only HoldsOldContent is paired with lost false; every other file state counts the old
    // content as gone from the file.
    const struct {
        WriteResult::FileState holds;
        bool lost;
        const char* note;
    } cases[] = {
        {WriteResult::HoldsOldContent, false,
         "Soubor se přepisoval na místě; jeho původní obsah se do něj vrátil, ale systém nepotvrdil, že je zapsán "
         "na disku. Kopie původního obsahu proto zůstala v souboru „/tmp/.f.png.pairvex-0123456789abcdef.old“."},
        {WriteResult::HoldsNewContent, true,
         "Soubor se přepisoval na místě a teď obsahuje nový obsah, ale systém nepotvrdil, že je celý zapsán na "
         "disku. Původní obsah zůstal uložen v souboru „/tmp/.f.png.pairvex-0123456789abcdef.old“."},
        {WriteResult::HoldsNeither, true,
         "Soubor se přepisoval na místě a jeho původní obsah se do něj nepodařilo vrátit: soubor teď neobsahuje ani "
         "původní, ani celý nový obsah. Původní obsah zůstal uložen v souboru "
         "„/tmp/.f.png.pairvex-0123456789abcdef.old“."},
        {WriteResult::HoldsUnknown, true,
         "Soubor se přepisoval na místě a jeho původní obsah se do něj nepodařilo vrátit; co soubor teď obsahuje, "
         "nelze zjistit. Původní obsah zůstal uložen v souboru „/tmp/.f.png.pairvex-0123456789abcdef.old“."},
    };
    // Every expected message is this plain SystemError reason, one space, then the note. The note
    // is appended after the cause and never replaces it.
    const wxString failed = WriteFailureReason(Ended(WriteResult::SystemError, EIO), wxT("/d/f.png"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holds);
        // fileState is assigned after Ended because the helper has no parameter for it.
        WriteResult result = Ended(WriteResult::SystemError, EIO, c.lost, copy);
        result.fileState = c.holds;
        EXPECT_EQ(WriteFailureReason(result, wxT("/d/f.png")), failed + wxT(" ") + wxString::FromUTF8(c.note));
    }
    // Without a copy's name it says only that the content is gone.
    const wxString lost = WriteFailureReason(Ended(WriteResult::SystemError, EIO, true), wxT("/d/f.png"));
    // Here lost is true but the copy name is empty, so the note is one short sentence that names
    // no file and says nothing of what the file holds.
    EXPECT_EQ(lost, failed + wxT(" ") + Cz("Soubor se přepisoval na místě a jeho původní obsah se přitom ztratil."));
}
