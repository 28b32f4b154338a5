// Decoding a picture in this process: JPEG, PNG and TIFF, whose own
// libraries are fuzzed and kept upstream, after the header's size was
// checked. Also what the decoders share: the size limit and the reasons
// for which the program itself refuses a file. Needs no window or display.
#ifndef PAIRVEX_IMAGEDECODE_H
#define PAIRVEX_IMAGEDECODE_H

#include <cstddef>
#include <memory>
#include <vector>

#include <wx/file.h>
#include <wx/image.h>
#include <wx/wfstream.h>

#include "mainwindow/ImageHeader.h"

// Why the program itself refused a file; the toolkit's own reasons are
// logged as the toolkit logs them.
struct ImageRefusal {
    enum Kind {
        None,         // not refused by the program (the decoder may have failed)
        NoPixels,     // a width or height of 0
        TooLarge,     // more pixels than the limit; `width` x `height`
        TimedOut,     // the decoder was stopped after its time
        Damaged,      // the decoder crashed or failed an assertion
        NoResources,  // no process or pipe could be made for the decoder
        TooManyScans, // a JPEG frame of `width` x `height` with more scans than JpegScanLimit() allows
        TooMuchText,  // a PNG file with more compressed text than kPngTextLimit
        HugeTiles,    // a TIFF picture of `width` x `height` in far larger tiles
        XpmComments,  // an XPM file whose comments would take the decoder too long to remove
        XpmColourName, // an XPM colour name whose blanks would take the decoder too long to remove
        TooManySamples, // a TIFF picture of `width` x `height` whose `samples` samples a pixel decode to
                        // more than TiffDecodedLimit() bytes
        SharedTiffData, // a TIFF file whose strips or tiles share bytes of the file
        JpegDimension,  // a JPEG frame of `width` x `height`, within the pixel limit but wider or taller
                        // than kJpegMaxDimension
        TallJpegStrip,  // a TIFF picture of `width` x `height` whose last strip is a JPEG frame of
                        // `frameWidth` x `frameHeight`, far taller than the picture
        MissingTiffPieces, // a TIFF file whose strip or tile list is shorter than its picture needs
        BeyondItsBytes,    // a file whose header announces more unpacked data than its bytes can hold
    };
    Kind kind = None;
    long long width = 0;
    long long height = 0;
    long long tileWidth = 0;
    long long tileHeight = 0;
    long long samples = 0;
    long long frameWidth = 0;
    long long frameHeight = 0;
};

// The most bytes the compressed text chunks of a PNG file (and its colour
// profile) may inflate to. libpng inflates up to 8 MB for each of up to
// 1000 such chunks, which wx's handler never uses: 8 GB from 8 MB of file.
// Real pictures carry a few kilobytes, rarely a few megabytes.
const long long kPngTextLimit = 64LL << 20;

// The most bytes the strips or tiles of a TIFF picture may decode to: what
// a picture of ImagePixelLimit() pixels needs at four samples of 16 bits
// (RGBA at the deepest samples the toolkit's TIFF reader takes).
long long TiffDecodedLimit();

// Whether no two strips or tiles of a file of `fileSize` bytes share a
// byte, each read from its range clipped to the file's end (an empty one
// reads nothing).
bool TiffPiecesApart(const std::vector<TiffByteRange>& pieces, long long fileSize);

// Whether a w x h picture is within the pixel limit and one the toolkit's
// images can hold.
bool ImageSizeWithinLimit(long long width, long long height);

// Whether a picture of that size may be opened; otherwise `refusal` says why.
bool ImageSizeAccepted(long long width, long long height, ImageRefusal& refusal);

// A stream over the file from its start, through a descriptor of its own
// (a dup shares the offset, which is why every use seeks first).
class FileStream {
public:
    explicit FileStream(int fd);
    bool IsOk() const { return m_file.IsOpened() && m_in->IsOk(); }
    wxInputStream& Stream() { return *m_buffered; }

private:
    wxFile m_file;
    std::unique_ptr<wxFileInputStream> m_in;
    std::unique_ptr<wxBufferedInputStream> m_buffered;
};

// JPEG, PNG and TIFF: the formats decoded in this process.
bool IsInProcessType(wxBitmapType type);

// Whether the JPEG, PNG or TIFF handler of `type` recognises the content.
bool InProcessHandlerReads(wxBitmapType type, const unsigned char* head, std::size_t n);

enum DecodeOutcome { DecodeDone, DecodeFailed, DecodeRefused };

// Decodes JPEG, PNG or TIFF content: the header's size is checked, then the
// picture decoded as the toolkit's handler decodes it (JPEG with a bound on
// its scans; PNG and TIFF after the checks that bound their work).
// DecodeRefused, with `refusal` set, ends the open; DecodeFailed lets the
// next handler try, as the toolkit's own load does.
DecodeOutcome DecodeInProcess(int fd, wxBitmapType type, wxImage& image, ImageRefusal& refusal);

#endif
