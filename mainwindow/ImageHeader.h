// A picture's size as its file's header gives it, read before any pixel is
// decoded, and the few bytes by which the program tells formats apart.
// Needs no window or display. Every reader uses pread() and leaves the
// descriptor's offset alone.
#ifndef PAIRVEX_IMAGEHEADER_H
#define PAIRVEX_IMAGEHEADER_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Up to `n` bytes at `offset`: the count read (short only at the end of the
// file), or -1 on an error.
long long ReadAt(int fd, void* buffer, std::size_t n, long long offset);

// The file's length in bytes, 0 when it cannot be told.
long long FileSize(int fd);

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

// The frame's size from the markers of a JPEG stream within the file
// (`count` bytes at `offset`, such as a TIFF strip): false when the stream
// holds no frame header there.
bool ReadJpegFrameAt(int fd, std::uint64_t offset, std::uint64_t count, long long* width, long long* height);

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
