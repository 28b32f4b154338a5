// Decoding JPEG in this process with libjpeg, giving exactly the picture,
// options and log lines of the toolkit's JPEG handler, but with a bound on
// the work: libjpeg decodes a progressive file scan by scan over the whole
// frame, so a few kilobytes repeating one empty scan over a large frame
// would cost minutes. A file with more scans than any real encoder writes is
// refused, and the decoder is stopped as it reaches that count, not after
// the file. Also the frame's size read from the header alone. Needs no
// window or display; reads through pread() and leaves the descriptor's
// offset alone.
#ifndef PAIRVEX_JPEGDECODE_H
#define PAIRVEX_JPEGDECODE_H

#include <wx/image.h>

#include "mainwindow/ImageDecode.h"

// The most scans a JPEG file may have. Real encoders write about ten (a
// progressive colour photo from libjpeg's own script has ten, a CMYK one 18;
// the script never gives a component more than six); libtiff's JPEG codec
// stops at 100 scans too. Every scan costs a pass over the whole frame, so
// the work stays within 100 such passes.
const int kJpegScanLimit = 100;

// A large frame may have fewer: its scans may cost no more passes than
// kJpegScansAtTheLimit over a frame of the pixel limit, what a real CMYK
// photograph of that size needs. (100 empty scans over 16384 x 16384 take
// half a minute from a kilobyte of file.) A frame of 48 megapixels still
// has the whole kJpegScanLimit.
const int kJpegScansAtTheLimit = 18;

// The most scans a frame of `width` x `height` may have.
int JpegScanLimit(long long width, long long height);

// The widest and tallest frame libjpeg decodes (its JPEG_MAX_DIMENSION); it
// refuses larger ones as it reads the header, with a message that would
// call the file corrupted.
const long long kJpegMaxDimension = 65500;

// The frame's size as the header gives it, read silently (also for a frame
// wider or taller than kJpegMaxDimension): false when the header cannot be
// read.
bool ReadJpegSize(int fd, long long* width, long long* height);

// Decodes the JPEG file open on `fd` as the toolkit's JPEG handler loads it
// through wxImage::LoadFile: the same pixels (CMYK and YCCK converted as it
// converts them), the resolution options of the JFIF header, the type, and
// on a failure the same error line. The size in the header is checked
// first. DecodeRefused, with `refusal` set, for a picture too large (by the
// pixel limit or kJpegMaxDimension) or with too many scans; DecodeFailed
// when libjpeg failed; `image` changes only on DecodeDone.
DecodeOutcome DecodeJpeg(int fd, wxImage& image, ImageRefusal& refusal);

#endif
