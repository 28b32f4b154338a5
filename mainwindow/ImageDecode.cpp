#include "mainwindow/ImageDecode.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <tiff.h>
#include <unistd.h>
#include <zlib.h>

#include "mainwindow/ImageHeader.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/ImageOps.h"
#include "mainwindow/JpegDecode.h"

bool ImageSizeWithinLimit(long long width, long long height)
{
    return RgbSizeOk(width, height) && width <= ImagePixelLimit() / height;
}

bool ImageSizeAccepted(long long width, long long height, ImageRefusal& refusal)
{
    if (width <= 0 || height <= 0) {
        refusal.kind = ImageRefusal::NoPixels;
        return false;
    }
    if (!ImageSizeWithinLimit(width, height)) {
        refusal.kind = ImageRefusal::TooLarge;
        refusal.width = width;
        refusal.height = height;
        return false;
    }
    return true;
}

long long TiffDecodedLimit()
{
    const long long bytesPerPixel = 4 * 2;
    const long long pixels = ImagePixelLimit();
    return pixels > LLONG_MAX / bytesPerPixel ? LLONG_MAX : pixels * bytesPerPixel;
}

bool TiffPiecesApart(const std::vector<TiffByteRange>& pieces, long long fileSize)
{
    // Each piece's [begin, end) within the file; the empty ones left out.
    const std::uint64_t size = fileSize > 0 ? static_cast<std::uint64_t>(fileSize) : 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    spans.reserve(pieces.size());
    for (const TiffByteRange& piece : pieces)
        if (piece.count > 0 && piece.offset < size)
            spans.emplace_back(piece.offset, piece.offset + std::min(piece.count, size - piece.offset));
    // Writers put the pieces in order, plane after plane; others are sorted
    // first.
    if (!std::is_sorted(spans.begin(), spans.end()))
        std::sort(spans.begin(), spans.end());
    // In order and apart so far, the previous span ends last.
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return false;
    return true;
}

FileStream::FileStream(int fd) : m_file(dup(fd))
{
    if (m_file.IsOpened())
        m_file.Seek(0);
    m_in.reset(new wxFileInputStream(m_file));
    m_buffered.reset(new wxBufferedInputStream(*m_in));
}

bool IsInProcessType(wxBitmapType type)
{
    return type == wxBITMAP_TYPE_PNG || type == wxBITMAP_TYPE_JPEG || type == wxBITMAP_TYPE_TIFF;
}

bool InProcessHandlerReads(wxBitmapType type, const unsigned char* head, std::size_t n)
{
    return type == wxBITMAP_TYPE_PNG ? IsPngMagic(head, n) : type == wxBITMAP_TYPE_JPEG ? IsJpegMagic(head, n)
                                                                                      : IsTiffMagic(head, n);
}

// ---------------------------------------------------------------------------
// What bounds the work of PNG and TIFF
// ---------------------------------------------------------------------------
//
// PNG (libpng 1.6 under wx's handler): the pixels are inflated once, row by
// row, into a picture whose size was checked from the header, and libpng
// stops when the rows are complete, so they cost what a real picture of
// that size costs; every chunk is read once, and one larger than 8 MB fails
// the load. What is not bounded by the picture or
// the file is the text: libpng inflates each compressed text chunk (zTXt,
// iTXt) up to 8 MB and keeps up to 1000 of them, 8 GB and minutes from an
// 8 MB file; the profile (iCCP) is inflated once. So their inflated size is
// measured first, at most kPngTextLimit of it.
//
// TIFF (libtiff 4.5 under wx's handler): only the first directory is read;
// libtiff refuses a directory of implausibly many entries, follows no
// directory loop and reads tag arrays from the file, so their cost is the
// file's. Every strip or tile is decoded once, whole, with all its samples
// (not only the colours the picture is made of), and strips are cut to the
// picture's height: the work is the bytes the pieces decode to. What lets
// a small file stand for far more work than any real picture of its size:
// - Tiles are not cut to the picture: a 16 x 16 picture in one 16384 x
//   16384 tile of ZSTD data costs 800 MB and seconds from 25 KB of file. So
//   the tile grid may cover at most four times the picture (or 2^24 pixels
//   for a small one).
// - libtiff takes up to 65535 samples a pixel: an RGB picture of 2048 x
//   2048 with that many, its strips inflating to 134 MB each, is 275 GB
//   (23 s from 147 KB). So the pieces may decode to TiffDecodedLimit()
//   bytes at most, what the largest picture the program opens needs with
//   16-bit RGBA.
// - Nothing in the format keeps strips or tiles from reading the same
//   bytes: 2048 strips of a 16384 x 16384 picture all reading one 16384 x 8
//   JPEG make 100 KB decode a quarter of a gigapixel (16 s). No writer of
//   real pictures shares or overlaps their data, so such files are refused
//   (libtiff reads a piece up to the file's end at most, so only that part
//   counts).
// - libtiff refuses a JPEG strip or tile larger than the strip or tile,
//   except for the last strip, which may be taller (some writers encode it
//   whole though the picture ends within it). Of a single scan libjpeg
//   decodes the rows asked for, but a progressive frame is decoded whole
//   before its first row, up to 100 scans (where libtiff stops): a 16384 x
//   8 picture whose strip is a frame of 16384 x 65500 in 99 scans takes
//   2 GB and 23 s from 1.5 KB. So the last strip's frame may be no taller
//   than the picture (as every honest one is; a frame that is the whole
//   picture may be padded to whole blocks of up to 32 rows).
// - Within its strip or tile a frame still costs a pass for every scan: an
//   8192 x 8192 picture in one 16384 x 16384 tile of 99 scans took 1 GB and
//   5.5 s from 562 KB. So every piece's frame keeps to the limits of a JPEG
//   file (the pixel limit, and the scans JpegScanLimit() allows its size).
//   Old-style JPEG (compression 6) needs no such look: libtiff takes only
//   sequential frames there, checked against the picture, and stops at the
//   first scan.
// - libtiff fills in a strip or tile list shorter than the picture needs,
//   and fails every piece it added with an error of its own: 131 bytes
//   gave a million errors and seconds of work. Such a file is refused.

namespace {

// libpng's limit on one chunk, and on what one chunk may inflate to.
const std::size_t kPngChunkMax = 8000000;

const std::size_t kNoStart = static_cast<std::size_t>(-1);

// Where the compressed data of a zTXt, iTXt or iCCP chunk begins; npos for
// a chunk whose text is not compressed or whose layout is broken
// (kNoStart).
std::size_t PngCompressedStart(const unsigned char* type, const std::vector<unsigned char>& data)
{
    const unsigned char* begin = data.data();
    const unsigned char* end = begin + data.size();
    const unsigned char* keyword = std::find(begin, end, 0);
    if (keyword == end)
        return kNoStart;
    const unsigned char* p = keyword + 1;
    if (std::memcmp(type, "iTXt", 4) == 0) {
        // Compression flag and method, then the language and the
        // translated keyword.
        if (end - p < 2 || p[0] != 1)
            return kNoStart;
        p += 2;
        for (int field = 0; field < 2; ++field) {
            p = std::find(p, end, 0);
            if (p == end)
                return kNoStart;
            ++p;
        }
        return static_cast<std::size_t>(p - begin);
    }
    // zTXt and iCCP: the method byte.
    return p + 1 <= end ? static_cast<std::size_t>(p + 1 - begin) : kNoStart;
}

// How many bytes `data` inflates to, counted up to `cap`.
long long InflatedSize(const unsigned char* data, std::size_t n, long long cap)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return 0;
    unsigned char scratch[16384];
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(n);
    long long total = 0;
    for (;;) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        const int status = inflate(&z, Z_NO_FLUSH);
        total += static_cast<long long>(sizeof scratch - z.avail_out);
        if (status != Z_OK || total >= cap || (z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    inflateEnd(&z);
    return std::min(total, cap);
}

// How many bytes the compressed text and profile chunks of a PNG file
// inflate to, each counted up to libpng's limit, the count stopping once
// past `cap`.
long long PngCompressedTextSize(int fd, long long cap)
{
    FileScanner reader(fd, 0);
    unsigned char signature[8];
    if (!reader.Read(signature, sizeof signature))
        return 0;
    long long total = 0;
    std::vector<unsigned char> data;
    unsigned char header[8];
    while (total <= cap && reader.Read(header, sizeof header)) {
        const unsigned long length = (static_cast<unsigned long>(header[0]) << 24) | (header[1] << 16) |
                                     (header[2] << 8) | header[3];
        const unsigned char* type = header + 4;
        // Past either, libpng reads no more chunks.
        if (length > 0x7FFFFFFFul || std::memcmp(type, "IEND", 4) == 0)
            break;
        const bool compressed = std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0 ||
                                std::memcmp(type, "iCCP", 4) == 0;
        if (!compressed || length > kPngChunkMax) {
            reader.Skip(static_cast<long long>(length) + 4);
            continue;
        }
        data.resize(length);
        if (!reader.Read(data.data(), length))
            break;
        reader.Skip(4);
        const std::size_t start = PngCompressedStart(type, data);
        if (start != kNoStart)
            total += InflatedSize(data.data() + start, data.size() - start, static_cast<long long>(kPngChunkMax));
    }
    return total;
}

// Whether the tiles of a tiled picture cover little more than the picture;
// otherwise `refusal` says why.
bool TileGridAccepted(long long width, long long height, long long tileWidth, long long tileHeight,
                      ImageRefusal& refusal)
{
    if (tileWidth <= 0 || tileHeight <= 0)
        return true;
    const long long gridWidth = (width + tileWidth - 1) / tileWidth * tileWidth;
    const long long gridHeight = (height + tileHeight - 1) / tileHeight * tileHeight;
    const long long allowed = std::max(4 * width * height, 1LL << 24);
    if (gridWidth <= allowed / gridHeight)
        return true;
    refusal.kind = ImageRefusal::HugeTiles;
    refusal.width = width;
    refusal.height = height;
    refusal.tileWidth = tileWidth;
    refusal.tileHeight = tileHeight;
    return false;
}

// Whether the strips or tiles of a TIFF picture decode to at most
// TiffDecodedLimit() bytes; otherwise `refusal` says why.
bool TiffSamplesAccepted(const TiffLayout& layout, ImageRefusal& refusal)
{
    // Tiles are decoded whole, strips down to the picture's last row only.
    long long area = layout.width * layout.height;
    if (layout.tileWidth > 0 && layout.tileHeight > 0)
        area = (layout.width + layout.tileWidth - 1) / layout.tileWidth * layout.tileWidth *
               ((layout.height + layout.tileHeight - 1) / layout.tileHeight * layout.tileHeight);
    const long long bitsPerPixel = std::max(layout.samplesPerPixel, 1LL) * std::max(layout.bitsPerSample, 1LL);
    const long long limitBits = TiffDecodedLimit() > LLONG_MAX / 8 ? LLONG_MAX : TiffDecodedLimit() * 8;
    if (area <= limitBits / bitsPerPixel)
        return true;
    refusal.kind = ImageRefusal::TooManySamples;
    refusal.width = layout.width;
    refusal.height = layout.height;
    refusal.samples = layout.samplesPerPixel;
    return false;
}

// Whether the JPEG strips or tiles libtiff decodes (those of the three
// colours and alpha at most) hold frames that a JPEG file of their own could
// hold: within the pixel limit, with no more scans than JpegScanLimit()
// allows a frame of their size, and, for the last strip of each plane,
// which libtiff lets be taller than the strip, no taller than the picture;
// otherwise `refusal` says why. Each piece is read once, its pieces being
// apart.
bool TiffJpegPiecesAccepted(int fd, const TiffLayout& layout, ImageRefusal& refusal)
{
    if (layout.compression != COMPRESSION_JPEG || layout.pieces.empty())
        return true;
    const std::size_t planes = layout.planarSeparate ? static_cast<std::size_t>(layout.samplesPerPixel) : 1;
    const std::size_t perPlane = layout.pieces.size() / std::max<std::size_t>(planes, 1);
    const long long tallest = (layout.height + 31) / 32 * 32;
    for (std::size_t plane = 0; plane < std::min<std::size_t>(planes, 4); ++plane) {
        for (std::size_t i = 0; i < perPlane; ++i) {
            const TiffByteRange& piece = layout.pieces[plane * perPlane + i];
            JpegStreamLayout jpeg;
            if (!ReadJpegStreamAt(fd, piece.offset, piece.count, &jpeg))
                continue;
            const bool lastStrip = layout.tileWidth == 0 && i + 1 == perPlane;
            if (lastStrip && jpeg.height > tallest) {
                refusal.kind = ImageRefusal::TallJpegStrip;
                refusal.width = layout.width;
                refusal.height = layout.height;
                refusal.frameWidth = jpeg.width;
                refusal.frameHeight = jpeg.height;
                return false;
            }
            if (jpeg.width > 0 && jpeg.height > 0 && !ImageSizeAccepted(jpeg.width, jpeg.height, refusal))
                return false;
            if (jpeg.scans > JpegScanLimit(jpeg.width, jpeg.height)) {
                refusal.kind = ImageRefusal::TooManyScans;
                refusal.width = jpeg.width;
                refusal.height = jpeg.height;
                return false;
            }
        }
    }
    return true;
}

// Whether a TIFF file's first directory describes work in proportion to
// its picture; otherwise `refusal` says why. True when the directory cannot
// be read: the toolkit's handler then fails on it too.
bool TiffAccepted(int fd, ImageRefusal& refusal)
{
    TiffLayout layout;
    if (!ReadTiffLayout(fd, &layout))
        return true;
    if (!ImageSizeAccepted(layout.width, layout.height, refusal) ||
        !TileGridAccepted(layout.width, layout.height, layout.tileWidth, layout.tileHeight, refusal) ||
        !TiffSamplesAccepted(layout, refusal))
        return false;
    // What libtiff fills a short strip or tile list in with: nothing, at
    // the header's place.
    if (std::any_of(layout.pieces.begin(), layout.pieces.end(),
                    [](const TiffByteRange& piece) { return piece.offset == 0 && piece.count == 0; })) {
        refusal.kind = ImageRefusal::MissingTiffPieces;
        return false;
    }
    if (!TiffPiecesApart(layout.pieces, FileSize(fd))) {
        refusal.kind = ImageRefusal::SharedTiffData;
        return false;
    }
    return TiffJpegPiecesAccepted(fd, layout, refusal);
}

} // namespace

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

DecodeOutcome DecodeInProcess(int fd, wxBitmapType type, wxImage& image, ImageRefusal& refusal)
{
    // JPEG is decoded by libjpeg directly, which checks the size from the
    // header on its way and bounds the scans.
    if (type == wxBITMAP_TYPE_JPEG)
        return DecodeJpeg(fd, image, refusal);

    if (type == wxBITMAP_TYPE_PNG) {
        long long width = 0, height = 0;
        if (ReadPngSize(fd, &width, &height) && !ImageSizeAccepted(width, height, refusal))
            return DecodeRefused;
        if (PngCompressedTextSize(fd, kPngTextLimit) > kPngTextLimit) {
            refusal.kind = ImageRefusal::TooMuchText;
            return DecodeRefused;
        }
    } else if (!TiffAccepted(fd, refusal)) {
        return DecodeRefused;
    }
    FileStream file(fd);
    if (!file.IsOk())
        return DecodeFailed;
    wxImage loaded;
    if (!loaded.LoadFile(file.Stream(), type, -1))
        return DecodeFailed;
    if (!ImageSizeAccepted(loaded.GetWidth(), loaded.GetHeight(), refusal))
        return DecodeRefused;
    image = loaded;
    return DecodeDone;
}
