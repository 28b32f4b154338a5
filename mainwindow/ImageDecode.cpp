#include "mainwindow/ImageDecode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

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
// file's. Strips are cut to
// the picture's height, so their decoding is linear in its pixels; a JPEG
// strip or tile may not be larger than the strip or tile, libtiff stops
// JPEG after 100 scans and limits libjpeg's memory. Tiles are not cut to
// the picture: a 16 x 16 picture in one 16384 x 16384 tile of ZSTD data
// costs 800 MB and seconds from 25 KB of file. So the tile grid may cover
// at most four times the picture (or 2^24 pixels for a small one).

namespace {

// Reads a file from its start, a block at a time.
class BlockReader {
public:
    explicit BlockReader(int fd) : m_fd(fd), m_buffer(65536) {}

    // The next `n` bytes into `out`; false at the end of the file.
    bool Read(unsigned char* out, std::size_t n)
    {
        while (n > 0) {
            if (m_begin == m_end && !Fill())
                return false;
            const std::size_t take = std::min(n, m_end - m_begin);
            std::memcpy(out, m_buffer.data() + m_begin, take);
            m_begin += take;
            out += take;
            n -= take;
        }
        return true;
    }

    void Skip(long long n)
    {
        const long long inBuffer = static_cast<long long>(m_end - m_begin);
        if (n <= inBuffer) {
            m_begin += static_cast<std::size_t>(n);
            return;
        }
        m_offset += n - inBuffer;
        m_begin = m_end = 0;
    }

private:
    bool Fill()
    {
        const long long got = ReadAt(m_fd, m_buffer.data(), m_buffer.size(), m_offset);
        if (got <= 0)
            return false;
        m_offset += got;
        m_begin = 0;
        m_end = static_cast<std::size_t>(got);
        return true;
    }

    int m_fd;
    long long m_offset = 0;
    std::vector<unsigned char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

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
    BlockReader reader(fd);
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

    long long width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    const bool known = type == wxBITMAP_TYPE_PNG ? ReadPngSize(fd, &width, &height)
                                                 : ReadTiffSize(fd, &width, &height, &tileWidth, &tileHeight);
    if (known && !ImageSizeAccepted(width, height, refusal))
        return DecodeRefused;
    if (known && !TileGridAccepted(width, height, tileWidth, tileHeight, refusal))
        return DecodeRefused;
    if (type == wxBITMAP_TYPE_PNG && PngCompressedTextSize(fd, kPngTextLimit) > kPngTextLimit) {
        refusal.kind = ImageRefusal::TooMuchText;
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
