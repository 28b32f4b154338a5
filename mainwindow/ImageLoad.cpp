/*
 * Opens an image file by name into a wxImage and explains every failure in one logged message.
 * LoadImageFile opens the name as a regular file and hands the descriptor to LoadFromDescriptor.
 * That function reads the leading bytes once, refuses BMP, GIF, PNM or PCX headers whose size
 * ImageSizeAccepted rejects, and then picks DecodeInProcess or DecodeIsolated, either for the
 * named type or by walking the toolkit's handler list. A refusal is recorded in an ImageRefusal,
 * which RefusalText turns into the user's reason. A DecoderLog, held for the whole open, gathers
 * what the decoders said so it can be merged into that same message.
 */
#include "mainwindow/ImageLoad.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include <unistd.h>

#include <wx/intl.h>
#include <wx/log.h>

#include "mainwindow/Czech.h"
#include "mainwindow/DecoderLog.h"
#include "mainwindow/ImageDecode.h"
#include "mainwindow/ImageHeader.h"
#include "mainwindow/IsolatedDecode.h"
#include "mainwindow/JpegDecode.h"
#include "mainwindow/RegularFile.h"

namespace {

// The pixel limit read by ImagePixelLimit; it starts at kDefaultImagePixelLimit and changes only
// through SetImagePixelLimit.
long long g_pixelLimit = kDefaultImagePixelLimit;

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

// Why the program refused the file, in the user's words; empty when the
// refusal was the toolkit's own (it logged its reasons itself).
wxString RefusalText(const wxString& name, const ImageRefusal& refusal)
{
    // There is one message per refusal kind. None, and any kind not listed, gives the empty
    // string, which LoadImageFile replaces with a generic reason. Limits are shown in units a user
    // reads: pixels in whole millions (integer division, so 2^28 = 268435456 shows as 268), and
    // byte limits shifted right by 20 to give MB.
    switch (refusal.kind) {
    case ImageRefusal::NoPixels:
        return wxString::Format(Cz("Obraz v souboru „%s“ nemá žádné body."), name);
    case ImageRefusal::TooLarge:
        return wxString::Format(
            Cz("Obraz v souboru „%s“ má %lld x %lld bodů, víc než %lld milionů bodů, které program otevře."), name,
            refusal.width, refusal.height, ImagePixelLimit() / 1000000);
    case ImageRefusal::TimedOut:
        return wxString::Format(Cz("Dekódování obrazu ze souboru „%s“ trvalo příliš dlouho, a proto bylo zastaveno."),
                                name);
    case ImageRefusal::Damaged:
        return wxString::Format(Cz("Obraz ze souboru „%s“ se nepodařilo dekódovat: soubor je poškozený."), name);
    case ImageRefusal::NoResources:
        return wxString::Format(Cz("Obraz ze souboru „%s“ teď nelze dekódovat: systému chybí prostředky."), name);
    case ImageRefusal::TooManyScans:
        return wxString::Format(Cz("Obraz v souboru „%s“ má víc než %d průchodů (skenů JPEG); tolik jich žádný "
                                   "skutečný snímek nemá, a proto nebyl otevřen."),
                                name, JpegScanLimit(refusal.width, refusal.height));
    case ImageRefusal::TooMuchText:
        return wxString::Format(Cz("Soubor „%s“ nese víc než %lld MB komprimovaného textu (popisků obrazu); tolik ho "
                                   "žádný skutečný snímek nemá, a proto nebyl otevřen."),
                                name, kPngTextLimit >> 20);
    case ImageRefusal::HugeTiles:
        return wxString::Format(Cz("Obraz v souboru „%s“ má %lld x %lld bodů, ale je uložen v dlaždicích o %lld x %lld "
                                   "bodech, mnohem větších, než obraz potřebuje; takový soubor žádný skutečný program "
                                   "nezapíše, a proto nebyl otevřen."),
                                name, refusal.width, refusal.height, refusal.tileWidth, refusal.tileHeight);
    case ImageRefusal::XpmComments:
        return wxString::Format(Cz("Obraz XPM v souboru „%s“ obsahuje tolik komentářů, že by jejich odstranění trvalo "
                                   "nepřiměřeně dlouho; tolik jich žádný skutečný obraz nemá, a proto nebyl otevřen."),
                                name);
    case ImageRefusal::XpmColourName:
        return wxString::Format(Cz("Obraz XPM v souboru „%s“ má název barvy s tolika mezerami, že by jeho čtení trvalo "
                                   "nepřiměřeně dlouho; takový název žádný skutečný obraz nemá, a proto nebyl otevřen."),
                                name);
    case ImageRefusal::TooManySamples:
        return wxString::Format(Cz("Obraz v souboru „%s“ má %lld x %lld bodů po %lld vzorcích (kanálech); jeho "
                                   "dekódování by dalo víc než %lld MB dat, víc, než potřebuje kterýkoli snímek, "
                                   "který program otevře, a proto nebyl otevřen."),
                                name, refusal.width, refusal.height, refusal.samples, TiffDecodedLimit() >> 20);
    case ImageRefusal::SharedTiffData:
        return wxString::Format(Cz("Obraz TIFF v souboru „%s“ má pruhy nebo dlaždice, jejichž data se v souboru "
                                   "překrývají, takže by se tatáž data dekódovala mnohokrát; takový soubor žádný "
                                   "skutečný program nezapíše, a proto nebyl otevřen."),
                                name);
    case ImageRefusal::JpegDimension:
        return wxString::Format(Cz("Obraz JPEG v souboru „%s“ má %lld x %lld bodů; knihovna pro JPEG dekóduje jen "
                                   "obrazy široké i vysoké nejvýš %lld bodů, a proto nebyl otevřen."),
                                name, refusal.width, refusal.height, kJpegMaxDimension);
    case ImageRefusal::TallJpegStrip:
        return wxString::Format(Cz("Obraz v souboru „%s“ má %lld x %lld bodů, ale jeho poslední pruh je obraz JPEG o "
                                   "%lld x %lld bodech, mnohem vyšší, než obraz potřebuje; takový soubor žádný "
                                   "skutečný program nezapíše, a proto nebyl otevřen."),
                                name, refusal.width, refusal.height, refusal.frameWidth, refusal.frameHeight);
    case ImageRefusal::MissingTiffPieces:
        return wxString::Format(Cz("Obraz TIFF v souboru „%s“ je poškozený: seznam jeho pruhů nebo dlaždic je kratší, "
                                   "než obraz potřebuje, a proto nebyl otevřen."),
                                name);
    case ImageRefusal::BeyondItsBytes:
        return wxString::Format(Cz("Soubor „%s“ je poškozený: jeho záhlaví ohlašuje mnohem víc obrazových dat, než "
                                   "kolik jich soubor může obsahovat, a proto nebyl otevřen."),
                                name);
    case ImageRefusal::None:
        break;
    }
    return wxString();
}

wxString NotAFileText(const wxString& name)
{
    return wxString::Format(Cz("„%s“ není soubor, ale složka, roura nebo zařízení; obraz z něj nelze otevřít."), name);
}

wxString CannotOpenText(const wxString& name)
{
    return wxString::Format(Cz("Soubor „%s“ nelze otevřít."), name);
}

// A decoder gave up on the file, saying why in its own words.
wxString NotDecodedText(const wxString& name)
{
    return wxString::Format(Cz("Obraz ze souboru „%s“ se nepodařilo otevřít: soubor je poškozený, nebo jeho formát "
                               "program nezná."),
                            name);
}

// ---------------------------------------------------------------------------
// The whole open
// ---------------------------------------------------------------------------

bool LoadFromDescriptor(int fd, wxBitmapType type, wxImage& image, ImageRefusal& refusal)
{
    // Up to 64 leading bytes are read once at offset 0, and every header check and handler
    // recognition below works on this copy. A failed or empty read (got ≤ 0) leaves n at 0, so the
    // readers see no bytes instead of a negative length.
    unsigned char head[64];
    const long long got = ReadAt(fd, head, sizeof head, 0);
    const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;

    // Formats decoded in a child get their size checked here first, so the
    // refusal can name it before a decoder takes the memory.
    long long width = 0, height = 0;
    // A refusal happens here only when one of the readers recognised the header and gave two
    // positive dimensions; a zero or unreadable size is left to the decoder. When
    // ImageSizeAccepted returns false it has filled in refusal.
    if ((ReadBmpSize(head, n, &width, &height) || ReadGifSize(head, n, &width, &height) ||
         ReadPnmSize(head, n, &width, &height) || ReadPcxSize(head, n, &width, &height)) &&
        width > 0 && height > 0 && !ImageSizeAccepted(width, height, refusal))
        return false;

    // With a named type there is no search. Formats outside the in-process set go to the child
    // with handler index 0, while in-process ones must first be recognised from the head bytes.
    if (type != wxBITMAP_TYPE_ANY) {
        wxImageHandler* handler = wxImage::FindHandler(type);
        if (!handler) {
            wxLogWarning(_("No image handler for type %d defined."), type);
            return false;
        }
        if (!IsInProcessType(type))
            return DecodeIsolated(fd, type, 0, image, refusal);
        if (!InProcessHandlerReads(type, head, n)) {
            wxLogError(_("This is not a %s."), handler->GetName());
            return false;
        }
        // Only DecodeDone counts as success; every other outcome gives false.
        return DecodeInProcess(fd, type, image, refusal) == DecodeDone;
    }

    // The toolkit's search, handler by handler in its order. Handlers whose
    // recognition only compares a few leading bytes run here; from the
    // first handler that would decode anything but JPEG, PNG or TIFF, the
    // rest of the search runs in a child.
    std::size_t index = 0;
    // index counts handlers in list order, so the child is told which handler the search had
    // reached when it stopped here.
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext(), ++index) {
        wxImageHandler* handler = static_cast<wxImageHandler*>(node->GetData());
        const wxBitmapType handlerType = handler->GetType();
        if (IsInProcessType(handlerType)) {
            if (!InProcessHandlerReads(handlerType, head, n))
                continue;
            // DecodeRefused ends the search because the program itself rejected the file. Any
            // other outcome short of done lets the next handler try.
            const DecodeOutcome outcome = DecodeInProcess(fd, handlerType, image, refusal);
            if (outcome == DecodeDone)
                return true;
            if (outcome == DecodeRefused)
                return false;
            continue;
        }
        // The BMP handler is passed over unless the file starts with "BM", so a file without that
        // signature goes on to the handlers after it.
        if (handlerType == wxBITMAP_TYPE_BMP && !(n >= 2 && head[0] == 'B' && head[1] == 'M'))
            continue;
        // The first remaining handler ends the loop: the child's result is the whole result.
        return DecodeIsolated(fd, wxBITMAP_TYPE_ANY, index, image, refusal);
    }
    // Reached when the list is empty, or when no in-process handler took the file and every other
    // handler met was the skipped BMP one.
    wxLogWarning(_("Unknown image data format."));
    return false;
}

} // namespace

bool LoadImageFile(const wxString& name, wxBitmapType type, wxImage& image)
{
    // Why the program itself refused the file, and what the decoders said
    // on the way, a few lines of it however much they said.
    wxString reason;
    wxString said;
    wxLogLevel level = wxLOG_Max;
    wxImage loaded;
    bool ok = false;
    {
        // The DecoderLog lives only in this block; its text and level are copied out before it
        // ends, and the final messages below are logged after it has gone out of scope.
        const DecoderLog decoders;
        RegularFileError error;
        const int fd = OpenRegularFile(name, &error);
        if (fd < 0) {
            // Only a name that is not a regular file gets a reason of the program's own. Other
            // open failures log the system error from errno, and the generic cannot-open text
            // follows below.
            if (error == RegularFileNotRegular)
                reason = NotAFileText(name);
            else
                wxLogSysError(errno, _("can't open file '%s'"), name);
        } else {
            ImageRefusal refusal;
            ok = LoadFromDescriptor(fd, type, loaded, refusal);
            // The descriptor is closed before the refusal text is built, whatever the decode gave.
            close(fd);
            reason = RefusalText(name, refusal);
        }
        // When nothing more specific is known, the text depends on how far the open got: fd < 0
        // gives the cannot-open text, otherwise the file is called damaged or of an unknown
        // format.
        if (!ok && reason.empty())
            reason = fd < 0 ? CannotOpenText(name) : NotDecodedText(name);
        said = decoders.Text();
        level = decoders.Level();
    }
    if (!ok) {
        // One message: the program's reason leads, the decoders' lines and
        // the toolkit's own line for a failed load follow it.
        wxString message = reason;
        if (!said.empty())
            message << wxT("\n") << said;
        // The toolkit's own failed-load line always comes last, after the reason and the decoders'
        // lines.
        message << wxT("\n") << wxString::Format(_("Failed to load image from file \"%s\"."), name);
        wxLogError(wxT("%s"), message);
        return false;
    }
    // A picture that opened despite the decoders' complaints: they, too,
    // come as one message, never more severe than an error.
    if (!said.empty())
        wxLogGeneric(std::max(level, static_cast<wxLogLevel>(wxLOG_Error)), wxT("%s\n%s"),
                     wxString::Format(Cz("Obraz ze souboru „%s“ byl otevřen, dekodér ale hlásil potíže:"), name), said);
    // The caller's image is assigned only here, so every failure path leaves it as it was.
    image = loaded;
    return true;
}

long long ImagePixelLimit()
{
    return g_pixelLimit;
}

void SetImagePixelLimit(long long pixels)
{
    // A zero or negative value restores the default instead of removing the limit.
    g_pixelLimit = pixels > 0 ? pixels : kDefaultImagePixelLimit;
}
