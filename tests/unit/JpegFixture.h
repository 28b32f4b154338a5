// JPEG files made in memory with libjpeg, of the kinds the toolkit does not
// write (greyscale, progressive, CMYK, restart markers, ...), and files cut
// and put together from their segments: a frame claiming another size, one
// scan repeated many times. Used by the tests and the benchmarks; needs
// neither a window nor the test framework.
#ifndef PAIRVEX_JPEGFIXTURE_H
#define PAIRVEX_JPEGFIXTURE_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

// Settings made after jpeg_set_defaults(), before the compression starts.
using JpegSetup = std::function<void(jpeg_compress_struct&)>;

// A w x h picture of `components` samples per pixel in `space` (JCS_RGB,
// JCS_GRAYSCALE, JCS_CMYK, ...), with gradients, sharp edges and some
// grain, encoded with libjpeg's defaults changed by `setup`.
inline std::string EncodeJpeg(int w, int h, int components, J_COLOR_SPACE space, const JpegSetup& setup = JpegSetup())
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    if (setup)
        setup(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c) {
                const int edge = ((x / 5 + y / 3) % 3 == 0) ? 90 : 0;
                const int grain = static_cast<int>(((x * 2654435761u) ^ (y * 40503u + c)) >> 27);
                row[static_cast<std::size_t>(x) * components + c] =
                    static_cast<JSAMPLE>((x * (7 + 4 * c) / 4 + y * (3 + 5 * c) / 4 + edge + grain + 40 * c) & 0xFF);
            }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

inline void Progressive(jpeg_compress_struct& cinfo)
{
    jpeg_simple_progression(&cinfo);
}

// One marker segment of a file: [begin, end) holds its marker, its length
// field and its content, and for a scan (SOS) also the scan's data up to
// the next marker.
struct JpegSegment {
    unsigned char marker;
    std::size_t begin;
    std::size_t end;
};

// The segments after SOI, up to and including EOI; stops at the first
// thing that is no segment.
inline std::vector<JpegSegment> JpegSegments(const std::string& bytes)
{
    std::vector<JpegSegment> segments;
    auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t pos = 2;
    while (pos + 1 < bytes.size() && at(pos) == 0xFF) {
        const unsigned char marker = at(pos + 1);
        if (marker == JPEG_EOI) {
            segments.push_back({marker, pos, pos + 2});
            break;
        }
        if (pos + 3 >= bytes.size())
            break;
        std::size_t end = pos + 2 + (at(pos + 2) << 8 | at(pos + 3));
        if (marker == 0xDA) {
            while (end + 1 < bytes.size() &&
                   !(at(end) == 0xFF && at(end + 1) != 0 && !(at(end + 1) >= 0xD0 && at(end + 1) <= 0xD7)))
                ++end;
        }
        if (end > bytes.size())
            break;
        segments.push_back({marker, pos, end});
        pos = end;
    }
    return segments;
}

// The same file with its frame header claiming w x h.
inline std::string JpegClaimingSize(std::string bytes, unsigned w, unsigned h)
{
    for (const JpegSegment& s : JpegSegments(bytes))
        if (s.marker >= 0xC0 && s.marker <= 0xC2) {
            bytes[s.begin + 5] = static_cast<char>(h >> 8);
            bytes[s.begin + 6] = static_cast<char>(h & 0xFF);
            bytes[s.begin + 7] = static_cast<char>(w >> 8);
            bytes[s.begin + 8] = static_cast<char>(w & 0xFF);
        }
    return bytes;
}

// A progressive greyscale file whose frame claims w x h and that holds
// `scans` copies of one scan of a small picture, the rest of the frame
// left without data: libjpeg still works through the whole frame for every
// scan. `tail` is put after the last scan, before the end marker (which
// follows only when `end` is true).
inline std::string JpegRepeatingAScan(unsigned w, unsigned h, int scans, const std::string& tail = std::string(),
                                      bool end = true)
{
    const std::string small = EncodeJpeg(16, 16, 1, JCS_GRAYSCALE, Progressive);
    const std::vector<JpegSegment> segments = JpegSegments(small);
    std::string bytes = small.substr(0, 2);
    std::string scan;
    for (const JpegSegment& s : segments) {
        if (s.marker == 0xDA) {
            scan = small.substr(s.begin, s.end - s.begin);
            break;
        }
        bytes += small.substr(s.begin, s.end - s.begin);
    }
    bytes = JpegClaimingSize(bytes, w, h);
    bytes.reserve(bytes.size() + scan.size() * static_cast<std::size_t>(scans) + tail.size() + 2);
    for (int i = 0; i < scans; ++i)
        bytes += scan;
    bytes += tail;
    if (end)
        bytes += "\xff\xd9";
    return bytes;
}

#endif
