#include "mainwindow/JpegDecode.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include <wx/intl.h>
#include <wx/log.h>

#include "mainwindow/ImageHeader.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/ImageOps.h"

namespace {

// ---------------------------------------------------------------------------
// libjpeg over a descriptor
// ---------------------------------------------------------------------------

struct JpegSource {
    jpeg_source_mgr manager;
    int fd;
    long long offset;
    JOCTET buffer[16384];
};

void JpegInitSource(j_decompress_ptr)
{
}

boolean JpegFill(j_decompress_ptr cinfo)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(cinfo->src);
    long long got = ReadAt(source->fd, source->buffer, sizeof source->buffer, source->offset);
    if (got <= 0) {
        // The end of the data reads as an end-of-image marker, as libjpeg's
        // own file reader and the toolkit's stream reader do it.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    } else {
        source->offset += got;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void JpegSkip(j_decompress_ptr cinfo, long count)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0)
        return;
    const std::size_t n = static_cast<std::size_t>(count);
    if (n <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += n;
        source->manager.bytes_in_buffer -= n;
        return;
    }
    source->offset += static_cast<long long>(n - source->manager.bytes_in_buffer);
    source->manager.bytes_in_buffer = 0;
}

void JpegTerm(j_decompress_ptr)
{
}

static_assert(kJpegMaxDimension == JPEG_MAX_DIMENSION, "libjpeg's largest frame");

// What libjpeg's error exit jumps back to, and whether it was the scan
// count or the frame's size that stopped the decoder.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool tooManyScans;
    bool frameTooLarge;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    JpegError* error = reinterpret_cast<JpegError*>(cinfo->err);
    // Raised only once the frame header is read (at the first scan), so the
    // frame's size is known.
    if (cinfo->is_decompressor && error->manager.msg_code == JERR_IMAGE_TOO_BIG)
        error->frameTooLarge = true;
    // libjpeg's own reason goes out as the toolkit's handler lets it; a
    // stop for too many scans or too large a frame is the program's, told
    // by its refusal.
    if (!error->tooManyScans && !error->frameTooLarge)
        (*cinfo->err->output_message)(cinfo);
    std::longjmp(error->jump, 1);
}

void JpegSilence(j_common_ptr)
{
}

// Called by libjpeg before each step of its work: at least once per scan
// it reads (and once per row of blocks within one), right after the scan's
// header, before any of the scan is decoded.
void JpegCountScans(j_common_ptr cinfo)
{
    const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > JpegScanLimit(decompress->image_width, decompress->image_height)) {
        reinterpret_cast<JpegError*>(cinfo->err)->tooManyScans = true;
        (*cinfo->err->error_exit)(cinfo);
    }
}

// A decompressor, its error manager, its scan counter and its source, kept
// off the stack and free of destructors so that libjpeg's jump back passes
// over nothing.
struct JpegReader {
    jpeg_decompress_struct cinfo;
    JpegError error;
    jpeg_progress_mgr progress;
    JpegSource source;
};

// Prepares `reader` for use after setjmp(reader.error.jump): libjpeg's
// messages stay silent when `quiet`, and otherwise go where libjpeg's
// default sends them, as with the toolkit's handler.
void PrepareReader(JpegReader& reader, bool quiet)
{
    std::memset(&reader.cinfo, 0, sizeof reader.cinfo);
    reader.cinfo.err = jpeg_std_error(&reader.error.manager);
    reader.error.manager.error_exit = JpegErrorExit;
    if (quiet)
        reader.error.manager.output_message = JpegSilence;
    reader.error.tooManyScans = false;
    reader.error.frameTooLarge = false;
}

// Creates the decompressor over `fd`, counting its scans.
void StartReader(JpegReader& reader, int fd)
{
    jpeg_create_decompress(&reader.cinfo);
    JpegSource& source = reader.source;
    source.manager.init_source = JpegInitSource;
    source.manager.fill_input_buffer = JpegFill;
    source.manager.skip_input_data = JpegSkip;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = JpegTerm;
    source.manager.next_input_byte = nullptr;
    source.manager.bytes_in_buffer = 0;
    source.fd = fd;
    source.offset = 0;
    reader.cinfo.src = &source.manager;
    reader.progress.progress_monitor = JpegCountScans;
    reader.cinfo.progress = &reader.progress;
}

// ---------------------------------------------------------------------------
// Pixels as the toolkit's handler makes them
// ---------------------------------------------------------------------------

// The toolkit's conversion, which reads the values as Adobe's inverted CMYK.
inline void CmykToRgb(unsigned char* rgb, const unsigned char* cmyk)
{
    const int k = 255 - cmyk[3];
    const int k2 = cmyk[3];
    for (int i = 0; i < 3; ++i) {
        const int c = k + k2 * (255 - cmyk[i]) / 255;
        rgb[i] = static_cast<unsigned char>(c > 255 ? 0 : 255 - c);
    }
}

enum JpegStep { JpegPixels, JpegNoImage, JpegRefused };

// The decoding between libjpeg's jump point and its end; every object with
// a destructor lives outside, so a jump back from any libjpeg call is
// sound. Follows the toolkit's handler call for call, so that a file fails
// or succeeds at the same point and gives the same pixels.
JpegStep RunDecoder(JpegReader& reader, int fd, wxImage& out, ImageRefusal& refusal)
{
    jpeg_decompress_struct& cinfo = reader.cinfo;
    StartReader(reader, fd);
    jpeg_read_header(&cinfo, TRUE);
    if (!ImageSizeAccepted(cinfo.image_width, cinfo.image_height, refusal))
        return JpegRefused;

    const bool cmyk = cinfo.out_color_space == JCS_CMYK || cinfo.out_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // Every scan of a progressive file is read here, under the scan count.
    jpeg_start_decompress(&cinfo);

    const JDIMENSION width = cinfo.output_width;
    out = NewRgbImage(static_cast<int>(width), static_cast<int>(cinfo.output_height));
    if (!out.IsOk()) {
        // Where the toolkit's handler gives up too: this fails for too few
        // rows read, and the jump back reports it as its failures.
        jpeg_finish_decompress(&cinfo);
        return JpegNoImage;
    }
    unsigned char* const data = out.GetData();
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    if (!cmyk) {
        // Straight into the picture's rows, several at a time: libjpeg gives
        // the same rows however many are asked for.
        const int kRows = 16;
        JSAMPROW rows[kRows];
        while (cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION first = cinfo.output_scanline;
            JDIMENSION count = cinfo.output_height - first;
            if (count > static_cast<JDIMENSION>(kRows))
                count = kRows;
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = data + (first + i) * stride;
            jpeg_read_scanlines(&cinfo, rows, count);
        }
    } else {
        JSAMPARRAY line =
            (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, width * 4, 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            unsigned char* rgb = data + cinfo.output_scanline * stride;
            jpeg_read_scanlines(&cinfo, line, 1);
            const unsigned char* in = line[0];
            for (JDIMENSION x = 0; x < width; ++x, rgb += 3, in += 4)
                CmykToRgb(rgb, in);
        }
    }

    // The resolution comes from the JFIF header, whose unit values the
    // toolkit shares with libjpeg. (The toolkit's original-size options are
    // set only for a picture it was asked to shrink, which is never done
    // here.)
    if (cinfo.saw_JFIF_marker) {
        out.SetOption(wxIMAGE_OPTION_RESOLUTIONX, cinfo.X_density);
        out.SetOption(wxIMAGE_OPTION_RESOLUTIONY, cinfo.Y_density);
        out.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, cinfo.density_unit);
    }
    out.SetType(wxBITMAP_TYPE_JPEG);
    // Reads on to the end of the image, where a stray marker still fails
    // the whole load, as it does in the toolkit's handler.
    jpeg_finish_decompress(&cinfo);
    return JpegPixels;
}

} // namespace

// ---------------------------------------------------------------------------
// Size and picture
// ---------------------------------------------------------------------------

int JpegScanLimit(long long width, long long height)
{
    const long long pixels = std::max(1LL, width) * std::max(1LL, height);
    const long long limit = std::min(ImagePixelLimit(), LLONG_MAX / kJpegScansAtTheLimit);
    const long long allowed = kJpegScansAtTheLimit * limit / pixels;
    return static_cast<int>(std::max<long long>(kJpegScansAtTheLimit, std::min<long long>(allowed, kJpegScanLimit)));
}

bool ReadJpegSize(int fd, long long* width, long long* height)
{
    std::unique_ptr<JpegReader> reader(new JpegReader);
    PrepareReader(*reader, true);
    volatile bool ok = false;
    if (setjmp(reader->error.jump) == 0) {
        StartReader(*reader, fd);
        ok = jpeg_read_header(&reader->cinfo, TRUE) == JPEG_HEADER_OK;
    } else {
        ok = reader->error.frameTooLarge;
    }
    if (ok) {
        *width = reader->cinfo.image_width;
        *height = reader->cinfo.image_height;
    }
    jpeg_destroy_decompress(&reader->cinfo);
    return ok;
}

DecodeOutcome DecodeJpeg(int fd, wxImage& image, ImageRefusal& refusal)
{
    // Nothing that changes after setjmp() lives on this function's stack.
    std::unique_ptr<JpegReader> reader(new JpegReader);
    PrepareReader(*reader, false);
    const std::unique_ptr<wxImage> decoded(new wxImage);
    volatile DecodeOutcome outcome = DecodeFailed;
    if (setjmp(reader->error.jump) == 0) {
        const JpegStep step = RunDecoder(*reader, fd, *decoded, refusal);
        outcome = step == JpegPixels ? DecodeDone : step == JpegRefused ? DecodeRefused : DecodeFailed;
    } else if (reader->error.tooManyScans) {
        refusal.kind = ImageRefusal::TooManyScans;
        refusal.width = reader->cinfo.image_width;
        refusal.height = reader->cinfo.image_height;
        outcome = DecodeRefused;
    } else if (reader->error.frameTooLarge) {
        // Named by its size: beyond the pixel limit, as any picture that
        // large, or else beyond what libjpeg decodes.
        const long long width = reader->cinfo.image_width, height = reader->cinfo.image_height;
        if (ImageSizeAccepted(width, height, refusal)) {
            refusal.kind = ImageRefusal::JpegDimension;
            refusal.width = width;
            refusal.height = height;
        }
        outcome = DecodeRefused;
    } else {
        wxLogError(_("JPEG: Couldn't load - file is probably corrupted."));
    }
    jpeg_destroy_decompress(&reader->cinfo);
    if (outcome == DecodeDone)
        image = *decoded;
    return outcome;
}
