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
    // Pixels of the picture the child makes and sends back: decoded,
    // converted to RGB, copied through the pipe.
    long long pixels = 0;
    // The file's bytes, which a decoder reads through once.
    long long fileBytes = 0;
    // Bytes of numbers in ASCII (the P2 and P3 kinds of PNM), parsed one
    // by one: the most a byte costs.
    long long textBytes = 0;
    // Pixels counted one by one in a hash table of colours: an icon of
    // more than 256 colours, to find one for its mask.
    long long hashedPixels = 0;
    // Pixels whose key an XPM decoder looks up in its table of colours.
    long long keyedPixels = 0;
    // Bytes passed over again and again: an XPM's decoder measures the
    // whole row for each of its pixels and moves the rest of the file back
    // over each comment it removes.
    long long scannedBytes = 0;
    // Bytes a run-length decoder unpacks a picture's rows to before the
    // pixels are made of them, whatever the picture's width: those of every
    // plane of a PCX, or the bitplanes of an ILBM, which its decoder then
    // reads bit by bit.
    long long unpackedBytes = 0;
    // The steps of an animated cursor, each of which its decoder keeps a
    // record for.
    long long steps = 0;
    // Work out of proportion to any real picture of the file's size, which
    // the program refuses before decoding.
    enum Excess {
        NoExcess,
        XpmComments,    // so many comments that removing them would take long
        XpmColourName,  // a colour name of so many blanks that reading it would take long
        BeyondItsBytes, // more unpacked bytes or steps than the file's bytes can hold
    };
    Excess excess = NoExcess;
};

// The most bytes an XPM decoder may move and measure to take out the
// file's comments (half a second here): each comment moves the whole rest
// of the text, so a megabyte of empty comments costs 2^38 and two seconds,
// four megabytes a minute, while a picture of 2000 x 3000 with a comment
// before each of its rows costs 2^34.
const long long kXpmCommentWorkLimit = 1LL << 36;
// The most a colour line's blanks may cost the decoder, which takes them
// out one at a time, each moving the rest of the line: blanks times the
// line's length, summed over the colours (2^30 is a fifth of a second).
const long long kXpmColourNameWorkLimit = 1LL << 30;

// The work of the toolkit's handler of `type` on the file open on `fd`,
// added to `work` (its fileBytes are the caller's to set). A handler that
// does not recognise the content adds nothing; a handler the program has
// no reader for, or a header that cannot be read, counts as a picture of
// `pixelLimit` pixels. Pictures count at most `pixelLimit` pixels each.
void AddDecodeWork(int fd, wxBitmapType type, long long pixelLimit, DecodeWork& work);

#endif
