// How much work the toolkit's decoders will do on a file, read from the
// file's headers before any pixel is decoded, so that the child process that
// decodes it (IsolatedDecode) gets a time to match: enough for the largest
// valid file, and no more than its header can justify when a decoder hangs.
// Each reader follows what the toolkit's handler of that format reads,
// including the bytes its recognition compares, so that a handler which
// will not take the file adds nothing. Needs no window or display.
#ifndef PAIRVEX_DECODEWORK_H
#define PAIRVEX_DECODEWORK_H

#include <cstddef>

#include <wx/image.h>

// The work of decoding a file, in the units the decoders' time follows.
struct DecodeWork {
    // Pixels the decoders make: every frame of every decoder that may try
    // the file.
    long long pixels = 0;
    // The file's bytes, which a decoder reads through once (the ASCII
    // kinds of PNM cost most per byte).
    long long fileBytes = 0;
    // Pixels looked up one by one in a hash table: the colours of an icon
    // of more than 256 colours, counted to find one for its mask, and the
    // keys of an XPM's pixels.
    long long hashedPixels = 0;
    // Bytes passed over again and again: an XPM's decoder measures the
    // whole row for each of its pixels and moves the rest of the file back
    // over each comment it removes.
    long long scannedBytes = 0;
};

// The work of the toolkit's handler of `type` on the file open on `fd`,
// added to `work` (its fileBytes are the caller's to set). A handler that
// does not recognise the content adds nothing; a handler the program has
// no reader for, or a header that cannot be read, counts as a picture of
// `pixelLimit` pixels. Pictures count at most `pixelLimit` pixels each.
void AddDecodeWork(int fd, wxBitmapType type, long long pixelLimit, DecodeWork& work);

#endif
