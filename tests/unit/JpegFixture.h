// JPEG files made in memory with libjpeg, of the kinds the toolkit does not
// write (greyscale, progressive, CMYK, restart markers, ...), and files cut
// and put together from their segments: a frame claiming another size, one
// scan repeated many times. Also TIFF files laid out byte by byte, with
// JPEG strips among them, in layouts libtiff's writer never makes. Used by
// the tests and the benchmarks; needs neither a window nor the test
// framework.
#ifndef PAIRVEX_JPEGFIXTURE_H
#define PAIRVEX_JPEGFIXTURE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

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

// ---------------------------------------------------------------------------
// TIFF laid out byte by byte
// ---------------------------------------------------------------------------

// One field of a TIFF directory: SHORT (3) or LONG (4) values.
struct TiffField {
    unsigned tag;
    unsigned type;
    std::vector<std::uint32_t> values;
};

inline TiffField TiffShort(unsigned tag, std::vector<std::uint32_t> values)
{
    return {tag, 3, std::move(values)};
}

inline TiffField TiffLong(unsigned tag, std::vector<std::uint32_t> values)
{
    return {tag, 4, std::move(values)};
}

// Where RawTiff puts its data: right after the header.
const std::uint32_t kTiffDataStart = 8;

// A little-endian TIFF: the header, `data` from kTiffDataStart on, then the
// only directory with `fields` in the order of their tags, and the values
// that do not fit in an entry after it.
inline std::string RawTiff(std::vector<TiffField> fields, const std::string& data)
{
    auto le16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto le32 = [&le16](std::string& s, std::uint32_t v) {
        le16(s, v & 0xFFFF);
        le16(s, v >> 16);
    };
    std::sort(fields.begin(), fields.end(), [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
    std::string bytes("II*\0", 4);
    const std::size_t directory = (kTiffDataStart + data.size() + 1) / 2 * 2;
    le32(bytes, static_cast<std::uint32_t>(directory));
    bytes += data;
    bytes.resize(directory, '\0');
    std::size_t outside = directory + 2 + 12 * fields.size() + 4;
    std::string entries, values;
    le16(entries, static_cast<std::uint32_t>(fields.size()));
    for (const TiffField& f : fields) {
        std::string packed;
        for (std::uint32_t v : f.values)
            f.type == 3 ? le16(packed, v) : le32(packed, v);
        le16(entries, f.tag);
        le16(entries, f.type);
        le32(entries, static_cast<std::uint32_t>(f.values.size()));
        if (packed.size() <= 4) {
            packed.resize(4, '\0');
            entries += packed;
        } else {
            le32(entries, static_cast<std::uint32_t>(outside));
            values += packed;
            outside += packed.size();
        }
    }
    le32(entries, 0);
    return bytes + entries + values;
}

// A w x h TIFF of `samples` 8-bit samples a pixel in strips of
// `rowsPerStrip` rows (tiles of `tile` x `tile` when `tile` is not 0)
// that all hold the same bytes, `block`, stored once.
inline std::string TiffSharingOneBlock(unsigned w, unsigned h, unsigned samples, unsigned compression,
                                       unsigned photometric, unsigned rowsPerStrip, unsigned tile,
                                       const std::string& block)
{
    const std::size_t pieces =
        tile ? static_cast<std::size_t>((w + tile - 1) / tile) * ((h + tile - 1) / tile)
             : (h + rowsPerStrip - 1) / rowsPerStrip;
    const std::vector<std::uint32_t> offsets(pieces, kTiffDataStart);
    const std::vector<std::uint32_t> counts(pieces, static_cast<std::uint32_t>(block.size()));
    std::vector<TiffField> fields = {
        TiffLong(256, {w}),           TiffLong(257, {h}),           TiffShort(258, {8}),
        TiffShort(259, {compression}), TiffShort(262, {photometric}), TiffShort(277, {samples}),
    };
    if (tile) {
        fields.push_back(TiffLong(322, {tile}));
        fields.push_back(TiffLong(323, {tile}));
        fields.push_back(TiffLong(324, offsets));
        fields.push_back(TiffLong(325, counts));
    } else {
        fields.push_back(TiffLong(273, offsets));
        fields.push_back(TiffLong(278, {rowsPerStrip}));
        fields.push_back(TiffLong(279, counts));
    }
    return RawTiff(fields, block);
}

// `n` bytes of zeros in a zlib stream, as TIFF's Deflate compression
// stores them.
inline std::string DeflatedZeros(std::size_t n)
{
    const std::string zeros(n, '\0');
    uLongf size = compressBound(static_cast<uLong>(n));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(zeros.data()),
              static_cast<uLong>(n), 9);
    out.resize(size);
    return out;
}

#endif
