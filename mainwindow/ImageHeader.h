// A picture's size as its file's header gives it, read before any pixel is
// decoded, and the few bytes by which the program tells formats apart.
// Needs no window or display. Every reader uses pread() and leaves the
// descriptor's offset alone.
#ifndef PAIRVEX_IMAGEHEADER_H
#define PAIRVEX_IMAGEHEADER_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Up to `n` bytes at `offset`: the count read (short only at the end of the
// file), or -1 on an error.
long long ReadAt(int fd, void* buffer, std::size_t n, long long offset);

// The file's length in bytes, 0 when it cannot be told.
long long FileSize(int fd);

// Reads a file front to back from an offset through a buffer, for the
// readers that walk a file's blocks or bytes; with an `end`, no further
// than that offset.
class FileScanner {
public:
    FileScanner(int fd, long long offset, long long end = LLONG_MAX);

    // The next byte, or -1 at the end of the file or on an error.
    int Get()
    {
        if (m_at == m_end && !Fill())
            return -1;
        return m_buffer[m_at++];
    }

    // The next byte without taking it, or -1.
    int Peek()
    {
        if (m_at == m_end && !Fill())
            return -1;
        return m_buffer[m_at];
    }

    // The next `n` bytes; false at the end of the file.
    bool Read(unsigned char* out, std::size_t n);

    void Skip(long long n);

    // Where the next byte comes from.
    long long Offset() const { return m_offset - static_cast<long long>(m_end - m_at); }

private:
    bool Fill();

    static const std::size_t kSize = 1 << 16;
    int m_fd;
    long long m_offset;
    long long m_limit;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};

// What the JPEG, PNG and TIFF handlers of the toolkit compare to recognise
// their content: the very same bytes.
bool IsPngMagic(const unsigned char* head, std::size_t n);
bool IsJpegMagic(const unsigned char* head, std::size_t n);
bool IsTiffMagic(const unsigned char* head, std::size_t n);

// The size through the formats' own libraries: false when the header
// cannot be read. JPEG's is ReadJpegSize in JpegDecode.h, beside the
// decoder that shares its reader.
// TIFF's also gives the size of the tiles of a tiled file (0 x 0 for one
// stored in strips).
bool ReadPngSize(int fd, long long* width, long long* height);
bool ReadTiffSize(int fd, long long* width, long long* height, long long* tileWidth = nullptr,
                  long long* tileHeight = nullptr);

// The bytes of the file one strip or tile of a TIFF picture is decoded
// from, as its directory gives them.
struct TiffByteRange {
    std::uint64_t offset;
    std::uint64_t count;
};

// What the first directory of a TIFF file (the one the toolkit decodes)
// says about the work of decoding it, as libtiff reads it: the arrays with
// the corrections libtiff makes to them.
struct TiffLayout {
    long long width = 0;
    long long height = 0;
    long long tileWidth = 0; // 0 x 0 for a picture stored in strips
    long long tileHeight = 0;
    long long samplesPerPixel = 0;
    long long bitsPerSample = 0;
    long long compression = 0;
    bool planarSeparate = false;
    std::vector<TiffByteRange> pieces; // every strip or tile, plane after plane
};

// False when the directory cannot be read.
bool ReadTiffLayout(int fd, TiffLayout* layout);

// What the markers of a JPEG stream within the file (`count` bytes at
// `offset`, such as a TIFF strip) say about decoding it: the frame's size,
// and the scans (start-of-scan markers) up to the end of the image or of
// the bytes, each of which libjpeg decodes over the whole frame.
struct JpegStreamLayout {
    long long width = 0;
    long long height = 0;
    long long scans = 0;
};

// False when the stream holds no frame header before its first scan.
bool ReadJpegStreamAt(int fd, std::uint64_t offset, std::uint64_t count, JpegStreamLayout* layout);

// The size from the fixed fields of the first bytes `head` (`n` of them):
// false when they are not such a header.
bool ReadBmpSize(const unsigned char* head, std::size_t n, long long* width, long long* height);
bool ReadGifSize(const unsigned char* head, std::size_t n, long long* width, long long* height);
bool ReadPcxSize(const unsigned char* head, std::size_t n, long long* width, long long* height);
bool ReadPnmSize(const unsigned char* head, std::size_t n, long long* width, long long* height);

// Any of the above, chosen by the content: true with the size, or false
// when the content is none of these formats or the header cannot be read.
bool ReadImageHeaderSize(int fd, long long* width, long long* height);

#endif
