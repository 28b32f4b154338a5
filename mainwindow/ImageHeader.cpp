/*
 * Reads a picture's width and height from its file without decoding any pixel. PNG and TIFF go
 * through libpng and libtiff, fed by callbacks that read with pread, while JPEG streams are found
 * by walking their markers. BMP, GIF, PCX and PNM sizes come from fixed fields of the first 64
 * bytes. ReadAt underlies every read, and FileScanner buffers it for readers that walk bytes front
 * to back within a bounded range. ReadImageHeaderSize picks the reader by magic bytes, and one
 * TIFF directory reader serves both the size and the layout, the latter also collecting every
 * strip's or tile's byte range.
 */
#include "mainwindow/ImageHeader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <png.h>
#include <tiffio.h>

#include "mainwindow/JpegDecode.h"

// ---------------------------------------------------------------------------
// Reading at an offset
// ---------------------------------------------------------------------------

// Up to `n` bytes at `offset`: the count read (short only at the end of the
// file), or -1 on an error.
long long ReadAt(int fd, void* buffer, std::size_t n, long long offset)
{
    unsigned char* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop keeps reading at the advanced offset
    // until `n` bytes are in, the file ends (a return of 0) or a real error occurs; an interrupted
    // call is retried.
    while (done < n) {
        const ssize_t got = pread(fd, p + done, n - done, static_cast<off_t>(offset + static_cast<long long>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

long long FileSize(int fd)
{
    // The length is the offset of the end, found by seeking there; a failed seek gives 0, so
    // callers see an empty file.
    const off_t end = lseek(fd, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<long long>(end);
}

// The buffer starts empty (m_at == m_end == 0), so the first Get, Peek or Read fills it from
// `offset`; m_offset always names the file offset just past the buffered bytes.
FileScanner::FileScanner(int fd, long long offset, long long end)
    : m_fd(fd), m_offset(offset), m_limit(end), m_buffer(new unsigned char[kSize])
{
}

bool FileScanner::Read(unsigned char* out, std::size_t n)
{
    // Copies out in pieces, refilling whenever the buffer runs dry; a false return may leave part
    // of `out` written and those bytes taken.
    while (n > 0) {
        if (m_at == m_end && !Fill())
            return false;
        const std::size_t take = std::min(n, m_end - m_at);
        std::memcpy(out, m_buffer.get() + m_at, take);
        m_at += take;
        out += take;
        n -= take;
    }
    return true;
}

void FileScanner::Skip(long long n)
{
    const long long buffered = static_cast<long long>(m_end - m_at);
    // A skip within the buffered bytes only advances m_at; a longer one drops the buffer and moves
    // m_offset. Example: 100 bytes buffered, skip 300: m_offset grows by 200, since it already
    // stood 100 past the next byte.
    if (n <= buffered) {
        m_at += static_cast<std::size_t>(n);
        return;
    }
    // Past the end of any file rather than around.
    m_offset = m_offset > LLONG_MAX / 2 - (n - buffered) ? LLONG_MAX / 2 : m_offset + (n - buffered);
    m_at = m_end = 0;
}

bool FileScanner::Fill()
{
    // Reads no further than m_limit, so a scanner bound to a JPEG strip never reads the bytes
    // after it; a read of 0 bytes or an error ends the scan.
    if (m_offset >= m_limit)
        return false;
    const long long got =
        ReadAt(m_fd, m_buffer.get(), static_cast<std::size_t>(std::min<long long>(kSize, m_limit - m_offset)), m_offset);
    if (got <= 0)
        return false;
    m_offset += got;
    m_at = 0;
    m_end = static_cast<std::size_t>(got);
    return true;
}

// ---------------------------------------------------------------------------
// Header sizes through the formats' own libraries
// ---------------------------------------------------------------------------

namespace {

// The position libpng's read callback advances; it starts at 0 because the signature is read
// through the callback too.
struct PngSource {
    int fd;
    long long offset;
};

void PngRead(png_structp png, png_bytep data, png_size_t n)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Anything short of the full `n` bytes is an error, which png_error turns into the jump made
    // by PngError.
    if (ReadAt(source->fd, data, n, source->offset) != static_cast<long long>(n))
        png_error(png, "short file");
    source->offset += static_cast<long long>(n);
}

void PngError(png_structp png, png_const_charp)
{
    // Errors jump back to the setjmp in ReadPngSize instead of printing anything; warnings are
    // dropped.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp)
{
}

} // namespace

bool ReadPngSize(int fd, long long* width, long long* height)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source = {fd, 0};
    // volatile so that a value set after setjmp is still valid after the jump back.
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, PngRead);
        // Only the size is wanted: the chunks libpng would inflate or keep
        // (text, colour profiles, palettes) are passed over.
        static const png_byte kPassedOver[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT";
        // The list is five chunk names, each ended by a NUL, hence the count of 5.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPassedOver, 5);
        png_read_info(png, info);
        *width = png_get_image_width(png, info);
        *height = png_get_image_height(png, info);
        ok = true;
    }
    // Reached after success and after a jump alike, so both structs are freed on either path.
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

namespace {

// The file as libtiff sees it: a position moved by TiffRead and TiffSeek, and a size taken once
// when it is opened.
struct TiffSource {
    int fd;
    long long offset;
    long long size;
};

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t n)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    if (n <= 0)
        return 0;
    // Reads at the current position and advances by the count read; a short count at the end of
    // the file goes back to libtiff as it is.
    const long long got = ReadAt(source->fd, buffer, static_cast<std::size_t>(n), source->offset);
    if (got < 0)
        return -1;
    source->offset += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t)
{
    // The file is opened read-only, so any write is refused.
    return -1;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    const long long delta = static_cast<long long>(offset);
    // Seeks only update the stored position; an unknown `whence` leaves it unchanged.
    if (whence == SEEK_SET)
        source->offset = delta;
    else if (whence == SEEK_CUR)
        source->offset += delta;
    else if (whence == SEEK_END)
        source->offset = source->size + delta;
    return static_cast<toff_t>(source->offset);
}

int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t handle)
{
    return static_cast<toff_t>(static_cast<TiffSource*>(handle)->size);
}

int TiffMap(thandle_t, void**, toff_t*)
{
    // Reporting no mapping, together with the "m" in the open mode, makes libtiff read through
    // TiffRead.
    return 0;
}

void TiffUnmap(thandle_t, void*, toff_t)
{
}

int TiffSilence(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // handled: nothing reaches the global handlers
}

} // namespace

namespace {

// The first directory through libtiff, silently: the size, the tiles and
// the samples, and the strips' or tiles' bytes when `pieces` is asked for.
bool ReadTiffDirectory(int fd, TiffLayout* layout, bool pieces)
{
    TiffSource source = {fd, 0, FileSize(fd)};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    // Handlers set for this open only, so diagnostics about a bad file reach neither stderr nor
    // libtiff's global handlers.
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffSilence, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffSilence, nullptr);
    TIFF* tif = TIFFClientOpenExt("image", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                  TiffMap, TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;
    // The toolkit reads the first directory, the one just read.
    uint32_t w = 0, h = 0, tw = 0, th = 0;
    uint16_t samples = 0, bits = 0, compression = 0, planar = 0;
    // Width and height are required, so without either the directory is refused; the other fields
    // fall back to libtiff's defaults.
    const bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1;
    const bool tiled = TIFFIsTiled(tif) != 0;
    if (ok && tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    }
    if (ok) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    }
    // Cleared on every path, so a failed read never leaves a previous file's pieces in `layout`.
    layout->pieces.clear();
    if (ok && pieces) {
        // Both arrays are in the file (or padded by libtiff to at most a
        // million entries), so this costs what reading the directory did.
        const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
        layout->pieces.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            layout->pieces.push_back({TIFFGetStrileOffset(tif, i), TIFFGetStrileByteCount(tif, i)});
    }
    TIFFClose(tif);
    if (!ok)
        return false;
    layout->width = w;
    layout->height = h;
    layout->tileWidth = tw;
    layout->tileHeight = th;
    layout->samplesPerPixel = samples;
    layout->bitsPerSample = bits;
    layout->compression = compression;
    layout->planarSeparate = planar == PLANARCONFIG_SEPARATE;
    return true;
}

} // namespace

bool ReadTiffSize(int fd, long long* width, long long* height, long long* tileWidth, long long* tileHeight)
{
    TiffLayout layout;
    if (!ReadTiffDirectory(fd, &layout, false))
        return false;
    *width = layout.width;
    *height = layout.height;
    // The tile outputs are optional; a file stored in strips gives 0 x 0 because tw and th stay
    // unset.
    if (tileWidth)
        *tileWidth = layout.tileWidth;
    if (tileHeight)
        *tileHeight = layout.tileHeight;
    return true;
}

bool ReadTiffLayout(int fd, TiffLayout* layout)
{
    return ReadTiffDirectory(fd, layout, true);
}

// ---------------------------------------------------------------------------
// Header sizes from fixed fields
// ---------------------------------------------------------------------------

namespace {

unsigned Le16(const unsigned char* p)
{
    // Little-endian fields; Le32s sign-extends the 32-bit value, which a BMP's top-down negative
    // height needs.
    return p[0] | (p[1] << 8);
}

long long Le32s(const unsigned char* p)
{
    const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<long long>(static_cast<std::int32_t>(v));
}

} // namespace

bool ReadJpegStreamAt(int fd, std::uint64_t offset, std::uint64_t count, JpegStreamLayout* layout)
{
    // Fewer than two bytes cannot hold the start-of-image marker; an offset beyond LLONG_MAX / 2
    // is refused so that start plus count cannot overflow.
    if (count < 2 || offset > static_cast<std::uint64_t>(LLONG_MAX / 2))
        return false;
    // Only the stream's own bytes count, as far as the file has them.
    const long long start = static_cast<long long>(offset);
    // Example: offset 1000 and count 5000 give an end of 6000, while a count near 2^64 is cut so
    // that the end stays at LLONG_MAX / 2.
    const long long end = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(LLONG_MAX / 2 - start)) + start;
    FileScanner in(fd, start, end);
    if (in.Get() != 0xFF || in.Get() != 0xD8)
        return false;
    *layout = JpegStreamLayout();
    bool frame = false;
    for (int c = in.Get(); c >= 0;) {
        // libjpeg passes over anything between segments to the next marker.
        while (c >= 0 && c != 0xFF)
            c = in.Get();
        const int marker = in.Get();
        if (marker < 0 || marker == 0xD9) // the end of the bytes or of the image
            break;
        if (marker == 0xFF) { // fill byte
            c = marker;
            continue;
        }
        // The standalone markers, TEM and the restarts RST0 to RST7, carry no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            c = in.Get();
            continue;
        }
        const int hi = in.Get(), lo = in.Get();
        if (lo < 0)
            break;
        const long long length = (hi << 8) | lo;
        // Start-of-frame markers C0 to CF, except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning), begin with the precision byte and then a 16-bit height and
        // width.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // The sample precision, then the height and the width.
            unsigned char b[5];
            // A frame header cut short ends the walk, which succeeds only if an earlier frame was
            // seen.
            if (!in.Read(b, sizeof b))
                return frame;
            // Only the first frame gives the size; later frame headers are passed over.
            if (!frame) {
                layout->height = (b[1] << 8) | b[2];
                layout->width = (b[3] << 8) | b[4];
                frame = true;
            }
            // The length counts its own two bytes, and five more were just read, hence the seven.
            in.Skip(std::max(0LL, length - 7));
            c = in.Get();
            continue;
        }
        in.Skip(std::max(0LL, length - 2));
        if (marker != 0xDA) {
            c = in.Get();
            continue;
        }
        if (!frame) // a scan before any frame
            return false;
        ++layout->scans;
        // The scan's data, up to the next marker other than a restart.
        for (c = in.Get(); c >= 0;) {
            if (c != 0xFF) {
                c = in.Get();
                continue;
            }
            const int after = in.Peek();
            if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
                in.Get();
                c = in.Get();
                continue;
            }
            break; // a marker (or fill bytes before one) follows
        }
    }
    // At the end of the image or of the bytes, true once a frame was seen, even with no scan
    // counted.
    return frame;
}

bool ReadBmpSize(const unsigned char* head, std::size_t n, long long* width, long long* height)
{
    if (n < 26 || head[0] != 'B' || head[1] != 'M')
        return false;
    // The info header's size at offset 14 tells the 12-byte core header, with 16-bit fields at 18
    // and 20, from later ones with signed 32-bit fields at 18 and 22; 26 bytes cover both.
    const long long headerSize = Le32s(head + 14);
    if (headerSize == 12) {
        *width = Le16(head + 18);
        *height = Le16(head + 20);
    } else {
        *width = Le32s(head + 18);
        *height = Le32s(head + 22);
        // A negative height stores the rows top down.
        if (*height < 0)
            *height = -*height;
    }
    return true;
}

bool ReadGifSize(const unsigned char* head, std::size_t n, long long* width, long long* height)
{
    // "GIF8" matches both GIF87a and GIF89a; the screen's 16-bit width and height follow the
    // six-byte signature.
    if (n < 10 || std::memcmp(head, "GIF8", 4) != 0)
        return false;
    *width = Le16(head + 6);
    *height = Le16(head + 8);
    return true;
}

// Only a header that looks like a real one: the toolkit recognises PCX by
// its first byte alone, which other files may share.
bool ReadPcxSize(const unsigned char* head, std::size_t n, long long* width, long long* height)
{
    // Manufacturer 0x0A, a version byte of at most 5 other than 1, encoding 1 and 1, 2, 4 or 8
    // bits per pixel; the size is the window's Xmax - Xmin + 1, so 0 to 639 gives 640.
    if (n < 12 || head[0] != 0x0A || head[1] > 5 || head[1] == 1 || head[2] != 1 ||
        (head[3] != 1 && head[3] != 2 && head[3] != 4 && head[3] != 8))
        return false;
    *width = static_cast<long long>(Le16(head + 8)) - Le16(head + 4) + 1;
    *height = static_cast<long long>(Le16(head + 10)) - Le16(head + 6) + 1;
    return true;
}

// "P2", "P3", "P5" or "P6" (the kinds the toolkit reads), then width and
// height in ASCII, with '#' comments.
bool ReadPnmSize(const unsigned char* head, std::size_t n, long long* width, long long* height)
{
    if (n < 3 || head[0] != 'P' || (head[1] != '2' && head[1] != '3' && head[1] != '5' && head[1] != '6'))
        return false;
    std::size_t i = 2;
    long long values[2];
    for (long long& value : values) {
        for (;;) {
            // Blanks are space and tab through carriage return; a comment runs to its line's end,
            // and then blanks are skipped again.
            while (i < n && (head[i] == ' ' || (head[i] >= '\t' && head[i] <= '\r')))
                ++i;
            if (i < n && head[i] == '#') {
                while (i < n && head[i] != '\n' && head[i] != '\r')
                    ++i;
                continue;
            }
            break;
        }
        if (i >= n || head[i] < '0' || head[i] > '9')
            return false;
        value = 0;
        for (; i < n && head[i] >= '0' && head[i] <= '9'; ++i) {
            value = value * 10 + (head[i] - '0');
            // The cap stops a long run of digits from overflowing; digits that reach the end of
            // `head` are taken as they stand.
            if (value > (1LL << 40))
                value = 1LL << 40;
        }
    }
    *width = values[0];
    *height = values[1];
    return true;
}

bool IsPngMagic(const unsigned char* head, std::size_t n)
{
    return n >= 4 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
}

bool IsJpegMagic(const unsigned char* head, std::size_t n)
{
    return n >= 2 && head[0] == 0xFF && head[1] == 0xD8;
}

bool IsTiffMagic(const unsigned char* head, std::size_t n)
{
    // The toolkit's test: the byte order mark alone, so BigTIFF is the TIFF
    // handler's too.
    return n >= 2 && ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'));
}

bool ReadImageHeaderSize(int fd, long long* width, long long* height)
{
    unsigned char head[64];
    const long long got = ReadAt(fd, head, sizeof head, 0);
    // Only the first 64 bytes decide the format; a file whose magic is PNG, JPEG or TIFF is then
    // reread by that reader alone, and its failure is final.
    if (got <= 0)
        return false;
    const std::size_t n = static_cast<std::size_t>(got);
    if (IsPngMagic(head, n))
        return ReadPngSize(fd, width, height);
    if (IsJpegMagic(head, n))
        return ReadJpegSize(fd, width, height);
    if (IsTiffMagic(head, n))
        return ReadTiffSize(fd, width, height);
    // The fixed-field readers are tried in turn, with PCX last because its test is the loosest.
    return ReadBmpSize(head, n, width, height) || ReadGifSize(head, n, width, height) ||
           ReadPnmSize(head, n, width, height) || ReadPcxSize(head, n, width, height);
}
