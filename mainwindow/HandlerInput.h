// What the toolkit's own decoders get to read in a decoding child, where
// reading the file as it stands would open an honest picture wrong or
// decode more than is shown: a GIF ends after its first picture, a TGA's
// origin reads as none, and a binary PNM of samples over 255 is decoded by
// the program itself. Needs no window or display.
#ifndef PAIRVEX_HANDLERINPUT_H
#define PAIRVEX_HANDLERINPUT_H

#include <wx/image.h>
#include <wx/stream.h>

// The first picture of a GIF, the one the toolkit shows, found as its
// decoder reads the blocks before it: its size, and the offset just past
// its data (the file's end for a picture cut short). False when the decoder
// would find none (the file ends first, or is broken before it).
struct GifShownFrame {
    long long width = 0;
    long long height = 0;
    long long end = 0;
};
bool FindGifShownFrame(int fd, GifShownFrame* frame);

// Loads the file open on `fd`, whose stream `stream` stands at its start,
// with the toolkit's handler of `type`, as image.LoadFile(stream, type, -1)
// would, with the same picture, palette, options and messages, except:
// - a GIF's decoder sees the file up to the end of its first picture and
//   then its end mark: the toolkit decodes every frame of an animation and
//   shows only the first;
// - a TGA's x and y origin read as 0: they place the picture, and the
//   toolkit's handler takes them off its size;
// - a binary PNM (P5, P6) whose maximum is over 255, two bytes a sample,
//   is decoded here, scaled to 8 bits as the handler scales ASCII ones
//   (it takes each byte as a sample).
// On a failure the stream is back at its start, as after the toolkit's.
bool LoadWithHandler(int fd, wxInputStream& stream, wxBitmapType type, wxImage& image);

#endif
