// Decoding a picture in a short-lived child process: every format but JPEG,
// PNG and TIFF goes to the toolkit's own decoder there (given the file as
// HandlerInput prepares it), with limits on its memory and time, so that a
// decoder that crashes, hangs or fails an assertion on a broken file only
// fails that open. The time follows the work the file's headers announce
// (DecodeWork). The child sends back the pixels, alpha, mask, palette,
// options and type, and the first few lines its decoder logged with a count
// of the rest, which the parent repeats. Needs no window or display.
#ifndef PAIRVEX_ISOLATEDDECODE_H
#define PAIRVEX_ISOLATEDDECODE_H

#include <cstddef>

#include <wx/image.h>

#include "mainwindow/DecodeWork.h"
#include "mainwindow/ImageDecode.h"

// Decodes the file open on `fd` in a child: `type` wxBITMAP_TYPE_ANY runs
// the toolkit's handler search from handler number `firstHandler` on, any
// other type that format's handler alone. True with `image` set; false
// with `refusal` set when the program stopped or refused the decoding, or
// with no refusal when the decoder itself failed (and logged why).
bool DecodeIsolated(int fd, wxBitmapType type, std::size_t firstHandler, wxImage& image, ImageRefusal& refusal);

// How long a child may take for that work, from its start to the last byte
// of its reply, in milliseconds of wall-clock time and in seconds of
// processor time: room for the slowest valid file of that work on a machine
// three times slower than the one the rates were measured on, so that only
// a decoder that hangs or runs away is stopped.
long long IsolatedDecodeBudget(const DecodeWork& work);

// A time that replaces the budget for every child, in milliseconds, so that
// tests and the fuzzer stop a hanging decoder quickly; 0 (the start) gives
// each child its budget again.
int IsolatedDecodeTimeLimit();
void SetIsolatedDecodeTimeLimit(int milliseconds);

#endif
