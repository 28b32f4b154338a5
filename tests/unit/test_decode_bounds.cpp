// PNG and TIFF files whose decoding would cost far more than their picture:
// a PNG carrying many megabytes of compressed text, which libpng inflates
// though nobody reads it; a small TIFF picture stored in huge tiles, which
// libtiff decodes whole; a TIFF picture with thousands of samples a pixel;
// TIFF strips or tiles that all read the same bytes. They are refused from
// a cheap look at the file, naming the reason; pictures with ordinary text,
// tiles, samples and strips open as the toolkit opens them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <tiffio.h>
#include <zlib.h>

#include <wx/image.h>

#include "HostileFiles.h"
#include "JpegFixture.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "ToolkitLoad.h"
#include "mainwindow/ImageDecode.h"
#include "mainwindow/ImageHeader.h"
#include "mainwindow/ImageLoad.h"

namespace {

// ---------------------------------------------------------------------------
// PNG text
// ---------------------------------------------------------------------------

std::string PngChunk(const char* type, const std::string& data)
{
    auto be32 = [](unsigned long v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::string body = std::string(type, 4) + data;
    return be32(data.size()) + body +
           be32(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

std::string Deflated(const std::string& text)
{
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
    out.resize(size);
    return out;
}

// A compressed text chunk of `kind` ("zTXt", compressed "iTXt" or "iCCP")
// that inflates to `size` bytes.
std::string CompressedText(const char* kind, std::size_t size)
{
    const std::string text = Deflated(std::string(size, 'a'));
    const std::string k(kind);
    if (k == "zTXt")
        return PngChunk(kind, std::string("Comment\0\0", 9) + text);
    if (k == "iTXt")
        return PngChunk(kind, std::string("XML:com.adobe.xmp\0\1\0cs\0\0", 24) + text);
    return PngChunk(kind, std::string("profile\0\0", 9) + text);
}

// A real PNG of the toolkit's with `chunks` put right after its header.
std::string PngWith(const std::string& chunks)
{
    TestFolder folder;
    wxImage image(5, 4);
    for (int i = 0; i < 5 * 4 * 3; ++i)
        image.GetData()[i] = static_cast<unsigned char>(i * 37);
    EXPECT_TRUE(image.SaveFile(folder.File("p.png"), wxBITMAP_TYPE_PNG));
    const std::string png = ReadFileBytes(folder.File("p.png"));
    const std::size_t afterHeader = 8 + 25; // signature and IHDR
    return png.substr(0, afterHeader) + chunks + png.substr(afterHeader);
}

std::string AtMostTheLimit()
{
    std::string chunks;
    for (int i = 0; i < static_cast<int>(kPngTextLimit / 7990000); ++i)
        chunks += CompressedText("zTXt", 7990000);
    return chunks;
}

std::string WithBadCrc(std::string chunk)
{
    chunk[chunk.size() - 1] ^= 1;
    return chunk;
}

void ExpectRefusedSaying(const wxString& name, const std::string& reason)
{
    LogCapture log;
    wxImage image(3, 2);
    EXPECT_FALSE(LoadImageFile(name, wxBITMAP_TYPE_ANY, image));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_TRUE(log.Holds(reason)) << log.Text();
    EXPECT_TRUE(log.Holds("Failed to load image from file")) << log.Text();
    EXPECT_EQ(log.Records(), 1u) << log.Text();
}

TEST(DecodeBounds, PngWithMoreCompressedTextThanTheLimitIsRefused)
{
    TestFolder folder;
    // libpng inflates each of these to nearly 8 MB and keeps it: about 72 MB
    // from 70 KB, and a thousand of them would be 8 GB.
    const std::size_t nearly8MB = 7990000;
    const int count = static_cast<int>(kPngTextLimit / nearly8MB) + 1;
    for (const char* kind : {"zTXt", "iTXt"}) {
        SCOPED_TRACE(kind);
        std::string chunks;
        for (int i = 0; i < count; ++i)
            chunks += CompressedText(kind, nearly8MB);
        const wxString name = folder.File("text.png");
        ASSERT_TRUE(WriteFileBytes(name, PngWith(chunks)));
        ExpectRefusedSaying(name, "komprimovaného textu");
    }
}

TEST(DecodeBounds, PngWithOrdinaryTextOpensAsTheToolkitOpensIt)
{
    TestFolder folder;
    const std::string chunks[] = {
        PngChunk("tEXt", std::string("Title\0Stereo", 12)),
        CompressedText("zTXt", 3000),
        CompressedText("iTXt", 20000),
        PngChunk("iTXt", std::string("Author\0\0\0cs\0\0Jan", 16)),
        CompressedText("iCCP", 500),
        // As much as the limit allows, in chunks as large as libpng takes.
        AtMostTheLimit(),
        // Broken ones, which libpng passes over with a warning.
        WithBadCrc(CompressedText("zTXt", 100)),
        PngChunk("zTXt", std::string("Comment\0\0not deflated at all", 29)),
    };
    int index = 0;
    for (const std::string& chunk : chunks) {
        const wxString name = folder.File(wxString::Format(wxT("text%d.png"), index++));
        ASSERT_TRUE(WriteFileBytes(name, PngWith(chunk)));
        ExpectSameAsToolkit(name);
    }
}

// ---------------------------------------------------------------------------
// TIFF tiles
// ---------------------------------------------------------------------------

// A w x h greyscale TIFF in tw x th tiles, each tile compressed with
// Deflate (a tile of one grey level compresses a thousandfold).
void WriteTiledTiff(const wxString& name, unsigned w, unsigned h, unsigned tw, unsigned th)
{
    TIFF* tif = TIFFOpen(name.fn_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    for (unsigned tile = 0; tile < TIFFNumberOfTiles(tif); ++tile) {
        const std::string grey(static_cast<std::size_t>(tw) * th, static_cast<char>(40 + tile * 50));
        const std::string data = Deflated(grey);
        ASSERT_GT(TIFFWriteRawTile(tif, tile, const_cast<char*>(data.data()), static_cast<tmsize_t>(data.size())), 0);
    }
    TIFFClose(tif);
}

TEST(DecodeBounds, TiffInTilesFarLargerThanThePictureIsRefused)
{
    TestFolder folder;
    const struct {
        unsigned w, h, tw, th;
        const char* said;
    } cases[] = {
        // A 16 x 16 picture in one tile of 32 MB, from 32 KB of file.
        {16, 16, 8192, 4096, "16 x 16 bodů, ale je uložen v dlaždicích o 8192 x 4096"},
        {3000, 20, 16, 16384, "3000 x 20 bodů, ale je uložen v dlaždicích o 16 x 16384"},
    };
    for (const auto& c : cases) {
        const wxString name = folder.File("tiles.tif");
        WriteTiledTiff(name, c.w, c.h, c.tw, c.th);
        ExpectRefusedSaying(name, c.said);
    }
}

TEST(DecodeBounds, TiffInOrdinaryTilesOpensAsTheToolkitOpensIt)
{
    TestFolder folder;
    const struct {
        unsigned w, h, tw, th;
    } cases[] = {
        {100, 60, 64, 32},
        // Tiles larger than the picture, as encoders with a fixed tile
        // size write them.
        {20, 10, 256, 256},
        {40, 30, 4096, 4096},
    };
    int index = 0;
    for (const auto& c : cases) {
        const wxString name = folder.File(wxString::Format(wxT("tiles%d.tif"), index++));
        WriteTiledTiff(name, c.w, c.h, c.tw, c.th);
        ExpectSameAsToolkit(name);
    }
}

// ---------------------------------------------------------------------------
// TIFF samples, and strips or tiles sharing their bytes
// ---------------------------------------------------------------------------

// What the program's own decoding refuses the file for (None when it opens
// or fails for the toolkit's reasons).
ImageRefusal::Kind RefusalOf(const wxString& name)
{
    const int fd = open(name.fn_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    wxImage image;
    ImageRefusal refusal;
    {
        wxLogNull quiet;
        DecodeInProcess(fd, wxBITMAP_TYPE_TIFF, image, refusal);
    }
    close(fd);
    return refusal.kind;
}

// A TIFF as libtiff's writer makes it: `samples` samples of `bits` bits a
// pixel (grey, or RGB and then alpha and unspecified extra samples), in
// strips of 16 rows or in `tile` x `tile` tiles.
struct TiffKind {
    const char* name;
    unsigned samples;
    unsigned bits;
    bool alpha;
    unsigned planar;
    unsigned tile;
    unsigned compression;
    unsigned photometric;
};

unsigned SampleValue(unsigned x, unsigned y, unsigned s, unsigned bits)
{
    const unsigned v = (x * 5 + y * 3 + s * 60) & 0xFF;
    return bits == 16 ? v * 257 + ((x + s) & 0xFF) : v;
}

void WriteTiff(const wxString& name, unsigned w, unsigned h, const TiffKind& k)
{
    TIFF* tif = TIFFOpen(name.fn_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, k.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, k.bits);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, k.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, k.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, k.photometric);
    const unsigned colours = k.photometric == PHOTOMETRIC_MINISBLACK ? 1 : 3;
    if (k.samples > colours) {
        std::vector<std::uint16_t> extra(k.samples - colours, EXTRASAMPLE_UNSPECIFIED);
        if (k.alpha)
            extra[0] = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extra.size()), extra.data());
    }
    // libtiff's JPEG codec takes RGB and stores YCbCr.
    if (k.compression == COMPRESSION_JPEG && k.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const unsigned pw = k.tile ? k.tile : w, ph = k.tile ? k.tile : 16;
    if (k.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, k.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, k.tile);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, ph);
    }
    const bool contig = k.planar == PLANARCONFIG_CONTIG;
    const unsigned perPixel = contig ? k.samples : 1, bytes = k.bits / 8;
    const unsigned planes = contig ? 1 : k.samples;
    std::vector<unsigned char> piece;
    for (unsigned plane = 0; plane < planes; ++plane)
        for (unsigned py = 0; py < h; py += ph)
            for (unsigned px = 0; px < w; px += pw) {
                piece.assign(static_cast<std::size_t>(pw) * ph * perPixel * bytes, 0);
                for (unsigned y = py; y < py + ph && y < h; ++y)
                    for (unsigned x = px; x < px + pw && x < w; ++x)
                        for (unsigned s = 0; s < perPixel; ++s) {
                            const unsigned v = SampleValue(x, y, contig ? s : plane, k.bits);
                            const std::size_t at =
                                ((static_cast<std::size_t>(y - py) * pw + (x - px)) * perPixel + s) * bytes;
                            if (bytes == 2) {
                                const std::uint16_t v16 = static_cast<std::uint16_t>(v);
                                std::memcpy(&piece[at], &v16, 2);
                            } else {
                                piece[at] = static_cast<unsigned char>(v);
                            }
                        }
                const tmsize_t rows = k.tile ? ph : std::min(ph, h - py);
                const tmsize_t size = static_cast<tmsize_t>(pw) * rows * perPixel * bytes;
                if (k.tile)
                    ASSERT_GT(TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, px, py, 0, plane), piece.data(), size), 0);
                else
                    ASSERT_GT(TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, py, plane), piece.data(), size), 0);
            }
    TIFFClose(tif);
}

const unsigned kContig = PLANARCONFIG_CONTIG, kSeparate = PLANARCONFIG_SEPARATE;
const unsigned kRgb = PHOTOMETRIC_RGB, kGrey = PHOTOMETRIC_MINISBLACK, kYcbcr = PHOTOMETRIC_YCBCR;

TEST(DecodeBounds, OrdinaryTiffKindsOpenAsTheToolkitOpensThem)
{
    TestFolder folder;
    const TiffKind kinds[] = {
        {"RGBA", 4, 8, true, kContig, 0, COMPRESSION_ADOBE_DEFLATE, kRgb},
        {"RGB and an extra sample", 4, 8, false, kContig, 0, COMPRESSION_LZW, kRgb},
        {"RGBA and two extra samples", 6, 8, true, kContig, 0, COMPRESSION_ADOBE_DEFLATE, kRgb},
        {"16-bit RGB", 3, 16, false, kContig, 0, COMPRESSION_ADOBE_DEFLATE, kRgb},
        {"16-bit RGBA", 4, 16, true, kContig, 0, COMPRESSION_NONE, kRgb},
        {"16-bit RGBA in planes", 4, 16, true, kSeparate, 0, COMPRESSION_ADOBE_DEFLATE, kRgb},
        {"RGB in planes, in tiles", 3, 8, false, kSeparate, 32, COMPRESSION_ADOBE_DEFLATE, kRgb},
        {"JPEG YCbCr", 3, 8, false, kContig, 0, COMPRESSION_JPEG, kYcbcr},
        {"JPEG YCbCr in tiles", 3, 8, false, kContig, 32, COMPRESSION_JPEG, kYcbcr},
        {"JPEG RGB", 3, 8, false, kContig, 0, COMPRESSION_JPEG, kRgb},
        {"JPEG RGB in tiles", 3, 8, false, kContig, 48, COMPRESSION_JPEG, kRgb},
        {"JPEG grey", 1, 8, false, kContig, 0, COMPRESSION_JPEG, kGrey},
    };
    int index = 0;
    for (const TiffKind& k : kinds) {
        SCOPED_TRACE(k.name);
        const wxString name = folder.File(wxString::Format(wxT("kind%d.tif"), index++));
        WriteTiff(name, 70, 50, k);
        ExpectSameAsToolkit(name);
    }
}

// Against a pixel limit of 64 x 64 the pieces may decode to 32 KB: a
// picture of that size as 16-bit RGBA, no more.
TEST(DecodeBounds, TiffSamplesMayDecodeToWhatTheLargestRgbaPictureNeeds)
{
    TestFolder folder;
    const PixelLimit limit(64 * 64);
    ASSERT_EQ(TiffDecodedLimit(), 64 * 64 * 8);
    const struct {
        TiffKind kind;
        unsigned w, h;
        bool opens;
    } cases[] = {
        {{"16-bit RGBA", 4, 16, true, kContig, 0, COMPRESSION_ADOBE_DEFLATE, kRgb}, 64, 64, true},
        {{"16-bit RGBA and an extra sample", 5, 16, true, kContig, 0, COMPRESSION_ADOBE_DEFLATE, kRgb}, 64, 64, false},
        {{"16-bit RGBA in planes", 4, 16, true, kSeparate, 0, COMPRESSION_ADOBE_DEFLATE, kRgb}, 64, 64, true},
        {{"16-bit RGB and two extra samples in planes", 5, 16, false, kSeparate, 0, COMPRESSION_NONE, kRgb},
         64, 64, false},
        {{"8 samples", 8, 8, true, kContig, 0, COMPRESSION_LZW, kRgb}, 64, 64, true},
        {{"9 samples", 9, 8, true, kContig, 0, COMPRESSION_LZW, kRgb}, 64, 64, false},
        {{"9 samples, one row fewer", 9, 8, true, kContig, 0, COMPRESSION_LZW, kRgb}, 64, 56, true},
        // Tiles are decoded whole: 40 x 40 in a 64 x 64 tile decodes as much
        // as a 64 x 64 picture.
        {{"16-bit RGBA in a larger tile", 4, 16, true, kContig, 64, COMPRESSION_ADOBE_DEFLATE, kRgb}, 40, 40, true},
        {{"9 samples in a larger tile", 9, 8, true, kContig, 64, COMPRESSION_ADOBE_DEFLATE, kRgb}, 40, 40, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name);
        const wxString name = folder.File(wxString::Format(wxT("samples%d.tif"), index++));
        WriteTiff(name, c.w, c.h, c.kind);
        if (c.opens) {
            ExpectSameAsToolkit(name);
        } else {
            EXPECT_EQ(RefusalOf(name), ImageRefusal::TooManySamples);
            ExpectRefusedSaying(name, std::to_string(c.w) + " x " + std::to_string(c.h) + " bodů po " +
                                          std::to_string(c.kind.samples) + " vzorcích");
        }
    }
}

// A w x h Deflate TIFF of `samples` samples a pixel, one row a strip, each
// strip its own copy of a short zlib stream (the rest of the row missing:
// the file need only be read as far as the check).
std::string OwnStripsOfZeros(unsigned w, unsigned h, unsigned samples, unsigned photometric)
{
    const std::string row = DeflatedZeros(1000);
    std::string data;
    std::vector<std::uint32_t> offsets, counts;
    for (unsigned y = 0; y < h; ++y) {
        offsets.push_back(kTiffDataStart + static_cast<std::uint32_t>(data.size()));
        counts.push_back(static_cast<std::uint32_t>(row.size()));
        data += row;
    }
    return RawTiff({TiffLong(256, {w}), TiffLong(257, {h}), TiffShort(258, {8}), TiffShort(259, {8}),
                    TiffShort(262, {photometric}), TiffLong(273, offsets), TiffShort(277, {samples}),
                    TiffLong(278, {1}), TiffLong(279, counts)},
                   data);
}

TEST(DecodeBounds, TiffWithThousandsOfSamplesAPixelIsRefused)
{
    TestFolder folder;
    const struct {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {
        // 4 GB of samples in 256 strips of their own.
        {"RGB and 65532 extra samples", OwnStripsOfZeros(256, 256, 65535, kRgb), "256 x 256 bodů po 65535 vzorcích"},
        {"grey", OwnStripsOfZeros(300, 200, 40000, kGrey), "300 x 200 bodů po 40000 vzorcích"},
        // 16 MB as a picture, but its one tile decodes to 4 GB.
        {"a small picture in a tile",
         TiffSharingOneBlock(16, 16, 65535, COMPRESSION_ADOBE_DEFLATE, kRgb, 0, 256, DeflatedZeros(1000)),
         "16 x 16 bodů po 65535 vzorcích"},
        // The layout of a 72 KB file that took the toolkit seconds: every strip
        // reading one block (there one that inflates to a whole row, 67 MB).
        {"strips sharing one block",
         TiffSharingOneBlock(1024, 1024, 65535, COMPRESSION_ADOBE_DEFLATE, kRgb, 1, 0, DeflatedZeros(1000)),
         "1024 x 1024 bodů po 65535 vzorcích"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("samples.tif");
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        EXPECT_EQ(RefusalOf(name), ImageRefusal::TooManySamples);
        ExpectRefusedSaying(name, c.said);
        ExpectRefusedSaying(name, "víc než 2048 MB dat");
    }
}

// A w x 2 grey picture, uncompressed, one row a strip, whose two strips
// are read from those offsets (from the start of `data`) and counts.
std::string TwoStrips(unsigned w, const std::string& data, std::uint32_t offset0, std::uint32_t offset1,
                      std::uint32_t count0, std::uint32_t count1)
{
    return RawTiff({TiffLong(256, {w}), TiffLong(257, {2}), TiffShort(258, {8}), TiffShort(259, {1}),
                    TiffShort(262, {kGrey}), TiffLong(273, {kTiffDataStart + offset0, kTiffDataStart + offset1}),
                    TiffShort(277, {1}), TiffLong(278, {1}), TiffLong(279, {count0, count1})},
                   data);
}

TEST(DecodeBounds, TiffWhoseStripsOrTilesShareBytesIsRefused)
{
    TestFolder folder;
    const std::string bytes(64, 'x');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Deflate strips reading one block",
         TiffSharingOneBlock(64, 64, 1, COMPRESSION_ADOBE_DEFLATE, kGrey, 1, 0, DeflatedZeros(64))},
        {"Deflate tiles reading one block",
         TiffSharingOneBlock(64, 64, 3, COMPRESSION_ADOBE_DEFLATE, kRgb, 0, 16, DeflatedZeros(16 * 16 * 3))},
        // As reported, but smaller: each strip one whole JPEG of its size.
        {"JPEG grey strips reading one JPEG",
         TiffSharingOneBlock(256, 256, 1, COMPRESSION_JPEG, kGrey, 8, 0, EncodeJpeg(256, 8, 1, JCS_GRAYSCALE))},
        {"JPEG YCbCr strips reading one JPEG",
         TiffSharingOneBlock(256, 256, 3, COMPRESSION_JPEG, kYcbcr, 16, 0, EncodeJpeg(256, 16, 3, JCS_RGB))},
        {"JPEG tiles reading one JPEG",
         TiffSharingOneBlock(256, 256, 1, COMPRESSION_JPEG, kGrey, 0, 32, EncodeJpeg(32, 32, 1, JCS_GRAYSCALE))},
        {"one strip starting inside the other", TwoStrips(16, bytes, 0, 8, 16, 16)},
        {"one strip within the other", TwoStrips(16, bytes, 0, 4, 32, 16)},
        {"overlapping by a byte, the later one first", TwoStrips(16, bytes, 15, 0, 16, 16)},
        {"one byte read by both", TwoStrips(1, bytes, 3, 3, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("shared.tif");
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        EXPECT_EQ(RefusalOf(name), ImageRefusal::SharedTiffData);
        ExpectRefusedSaying(name, "jejichž data se v souboru překrývají");
    }
}

// A file cut short: three Deflate strips of a w x 3 grey picture, the
// second reaching past the end of the file, the third beginning after it,
// within the bytes the second claims.
std::string CutShort(unsigned w)
{
    const std::string row = Deflated(std::string(w, 'x'));
    const std::uint32_t n = static_cast<std::uint32_t>(row.size());
    auto build = [&](std::uint32_t end) {
        return RawTiff({TiffLong(256, {w}), TiffLong(257, {3}), TiffShort(258, {8}), TiffShort(259, {8}),
                        TiffShort(262, {kGrey}), TiffLong(273, {kTiffDataStart, end, end + 500}),
                        TiffShort(277, {1}), TiffLong(278, {1}), TiffLong(279, {n, 1000, n})},
                       row) +
               row;
    };
    const std::uint32_t end = static_cast<std::uint32_t>(build(0).size() - n);
    return build(end);
}

TEST(DecodeBounds, TiffWhosePiecesOnlyTouchOpensAsTheToolkitOpensIt)
{
    TestFolder folder;
    std::string rows;
    for (int i = 0; i < 32; ++i)
        rows += static_cast<char>(i * 8);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"strips one after the other", TwoStrips(16, rows, 0, 16, 16, 16)},
        {"strips in the other order", TwoStrips(16, rows, 16, 0, 16, 16)},
        // libtiff fails the empty strip, and the toolkit keeps the rest.
        {"an empty strip where the other is", TwoStrips(16, rows, 0, 0, 16, 0)},
        // Only what is in the file is read.
        {"strips cut off by the end of the file", CutShort(16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("apart.tif");
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        EXPECT_EQ(RefusalOf(name), ImageRefusal::None);
        ExpectSameAsToolkit(name);
    }
}

TEST(DecodeBounds, TiffPiecesApartComparesTheBytesWithinTheFile)
{
    const std::uint64_t huge = ~std::uint64_t(0);
    const struct {
        const char* name;
        std::vector<TiffByteRange> pieces;
        long long fileSize;
        bool apart;
    } cases[] = {
        {"none", {}, 100, true},
        {"one", {{8, 50}}, 100, true},
        {"touching", {{8, 10}, {18, 10}, {28, 72}}, 100, true},
        {"touching, in reverse", {{28, 72}, {18, 10}, {8, 10}}, 100, true},
        {"overlapping by one byte", {{8, 11}, {18, 10}}, 100, false},
        {"overlapping by one byte, in reverse", {{18, 10}, {8, 11}}, 100, false},
        {"the same", {{8, 10}, {8, 10}}, 100, false},
        {"one within another", {{8, 50}, {20, 5}}, 100, false},
        {"overlapping further back", {{8, 50}, {60, 5}, {40, 5}}, 100, false},
        {"empty ones anywhere", {{8, 10}, {8, 0}, {12, 0}, {18, 10}}, 100, true},
        {"beyond the end", {{8, 92}, {100, 10}, {150, 10}, {huge, 10}}, 100, true},
        {"reaching past the end", {{8, huge}, {100, 10}}, 100, true},
        {"reaching past the end over another", {{8, huge}, {99, 10}}, 100, false},
        {"in the second plane", {{8, 10}, {18, 10}, {28, 10}, {20, 10}}, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TiffPiecesApart(c.pieces, c.fileSize), c.apart);
    }
}

// A w x h TIFF of JPEG strips of `rowsPerStrip` rows, stored one after
// the other: one grey plane, or three planes of RGB when there are three
// strips to a row of strips.
std::string JpegStrips(unsigned w, unsigned h, unsigned rowsPerStrip, bool planes,
                       const std::vector<std::string>& strips)
{
    std::string data;
    std::vector<std::uint32_t> offsets, counts;
    for (const std::string& strip : strips) {
        offsets.push_back(kTiffDataStart + static_cast<std::uint32_t>(data.size()));
        counts.push_back(static_cast<std::uint32_t>(strip.size()));
        data += strip;
    }
    return RawTiff({TiffLong(256, {w}), TiffLong(257, {h}), TiffShort(258, {8}), TiffShort(259, {COMPRESSION_JPEG}),
                    TiffShort(262, {planes ? kRgb : kGrey}), TiffLong(273, offsets), TiffShort(277, {planes ? 3u : 1u}),
                    TiffLong(278, {rowsPerStrip}), TiffLong(279, counts),
                    TiffShort(284, {planes ? kSeparate : kContig})},
                   data);
}

std::string GreyJpeg(unsigned w, unsigned h)
{
    return EncodeJpeg(static_cast<int>(w), static_cast<int>(h), 1, JCS_GRAYSCALE);
}

// libtiff lets the last strip's frame be taller than the strip; a
// progressive one is decoded whole, scan after scan.
TEST(DecodeBounds, TiffWhoseLastJpegStripIsFarTallerThanThePictureIsRefused)
{
    TestFolder folder;
    const std::string g = GreyJpeg(64, 16);
    const struct {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"one strip", JpegStrips(256, 8, 8, false, {JpegRepeatingAScan(256, 4000, 5)}),
         "256 x 8 bodů, ale jeho poslední pruh je obraz JPEG o 256 x 4000 bodech"},
        {"the last of three strips", JpegStrips(64, 40, 16, false, {g, g, JpegRepeatingAScan(64, 400, 5)}),
         "64 x 40 bodů, ale jeho poslední pruh je obraz JPEG o 64 x 400 bodech"},
        {"one strip, a row taller than whole blocks", JpegStrips(64, 10, 10, false, {JpegRepeatingAScan(64, 33, 5)}),
         "64 x 10 bodů, ale jeho poslední pruh je obraz JPEG o 64 x 33 bodech"},
        {"the green plane's last strip",
         JpegStrips(64, 40, 16, true, {g, g, g, g, g, JpegRepeatingAScan(64, 400, 5), g, g, g}),
         "64 x 40 bodů, ale jeho poslední pruh je obraz JPEG o 64 x 400 bodech"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("tall.tif");
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        EXPECT_EQ(RefusalOf(name), ImageRefusal::TallJpegStrip);
        ExpectRefusedSaying(name, c.said);
    }
}

TEST(DecodeBounds, TiffWhoseLastJpegStripIsAWholeStripOpensAsTheToolkitOpensIt)
{
    TestFolder folder;
    const std::string g = GreyJpeg(64, 16);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"strips of 16 rows", JpegStrips(64, 48, 16, false, {g, g, g})},
        // The picture ends within the last strip, which is whole.
        {"the last strip whole", JpegStrips(64, 40, 16, false, {g, g, g})},
        {"the last strip whole, progressive",
         JpegStrips(64, 40, 16, false, {g, g, EncodeJpeg(64, 16, 1, JCS_GRAYSCALE, Progressive)})},
        {"a single strip in whole blocks", JpegStrips(64, 10, 10, false, {GreyJpeg(64, 32)})},
        {"planes, the last strips whole", JpegStrips(64, 40, 16, true, {g, g, g, g, g, g, g, g, g})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("whole.tif");
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        EXPECT_EQ(RefusalOf(name), ImageRefusal::None);
        ExpectSameAsToolkit(name);
    }
}

// A w x h TIFF in one tile of tw x th whose JPEG is `jpeg`.
std::string OneJpegTile(unsigned w, unsigned h, unsigned tw, unsigned th, const std::string& jpeg)
{
    return RawTiff({TiffLong(256, {w}), TiffLong(257, {h}), TiffShort(258, {8}), TiffShort(259, {COMPRESSION_JPEG}),
                    TiffShort(262, {kGrey}), TiffShort(277, {1}), TiffLong(322, {tw}), TiffLong(323, {th}),
                    TiffLong(324, {kTiffDataStart}), TiffLong(325, {static_cast<std::uint32_t>(jpeg.size())})},
                   jpeg);
}

// libtiff decodes a progressive frame scan by scan over the whole frame,
// whichever strip or tile it stands for: the limits of a JPEG file hold for
// each.
TEST(DecodeBounds, TiffWhoseJpegPiecesExceedTheLimitsOfAJpegFileIsRefused)
{
    TestFolder folder;
    const std::string g = GreyJpeg(64, 16);
    const struct {
        const char* name;
        std::string bytes;
        long long pixelLimit;
        ImageRefusal::Kind kind;
        const char* said;
    } cases[] = {
        // The one found: 562 KB that took 1 GB and 5.5 s.
        {"a tile of the picture's size in 99 scans", TiffWithAJpegTileOfManyScans(), kDefaultImagePixelLimit,
         ImageRefusal::TooManyScans, "víc než 18 průchodů"},
        {"a strip before the last in 101 scans",
         JpegStrips(64, 40, 16, false, {g, JpegRepeatingAScan(64, 16, 101), g}), kDefaultImagePixelLimit,
         ImageRefusal::TooManyScans, "víc než 100 průchodů"},
        {"the blue plane's first strip in 101 scans",
         JpegStrips(64, 40, 16, true, {g, g, g, g, g, g, JpegRepeatingAScan(64, 16, 101), g, g}),
         kDefaultImagePixelLimit, ImageRefusal::TooManyScans, "víc než 100 průchodů"},
        // A frame as large as its tile, which may cover four times the
        // picture, but beyond the pixel limit.
        {"a tile's frame beyond the pixel limit", OneJpegTile(64, 64, 128, 128, GreyJpeg(128, 128)), 64 * 64,
         ImageRefusal::TooLarge, "128 x 128 bodů"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelLimit limit(c.pixelLimit);
        const wxString name = folder.File("jpeg.tif");
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        EXPECT_EQ(RefusalOf(name), c.kind);
        ExpectRefusedSaying(name, c.said);
    }
    // Within the limits, the same layouts open.
    const struct {
        const char* name;
        std::string bytes;
        long long pixelLimit;
    } opening[] = {
        {"a strip in 100 scans", JpegStrips(64, 40, 16, false, {g, JpegRepeatingAScan(64, 16, 100), g}),
         kDefaultImagePixelLimit},
        {"a tile at the pixel limit", OneJpegTile(64, 64, 64, 64, EncodeJpeg(64, 64, 1, JCS_GRAYSCALE, Progressive)),
         64 * 64},
    };
    for (const auto& c : opening) {
        SCOPED_TRACE(c.name);
        const PixelLimit limit(c.pixelLimit);
        const wxString name = folder.File("jpeg.tif");
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        EXPECT_EQ(RefusalOf(name), ImageRefusal::None);
        ExpectSameAsToolkit(name);
    }
}

// libtiff fills a short strip or tile list in, and fails every piece it
// added with an error: a million of them from 131 bytes.
TEST(DecodeBounds, TiffWhoseStripOrTileListIsShortIsRefused)
{
    TestFolder folder;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"LZW strips", TiffWithAShortStripList(COMPRESSION_LZW)},
        {"uncompressed strips, which read the header instead", TiffWithAShortStripList(COMPRESSION_NONE)},
        {"tiles", RawTiff({TiffLong(256, {64}), TiffLong(257, {64}), TiffShort(258, {8}), TiffShort(259, {8}),
                           TiffShort(262, {kGrey}), TiffShort(277, {1}), TiffLong(322, {16}), TiffLong(323, {16}),
                           TiffLong(324, {kTiffDataStart, kTiffDataStart + 100}), TiffLong(325, {100, 100})},
                          DeflatedZeros(256) + std::string(200, '\0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("short.tif");
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        EXPECT_EQ(RefusalOf(name), ImageRefusal::MissingTiffPieces);
        ExpectRefusedSaying(name, "seznam jeho pruhů nebo dlaždic je kratší");
    }
}

int Scans(const std::string& jpeg)
{
    int scans = 0;
    for (const JpegSegment& s : JpegSegments(jpeg))
        scans += s.marker == 0xDA;
    return scans;
}

TEST(DecodeBounds, JpegFrameAndScansAreFoundAmongTheMarkersOfItsBytesOnly)
{
    TestFolder folder;
    const std::string jpeg = EncodeJpeg(40, 30, 3, JCS_RGB);
    std::size_t frame = 0, secondScan = 0;
    for (const JpegSegment& s : JpegSegments(jpeg))
        if (s.marker == 0xC0 && frame == 0)
            frame = s.begin;
    ASSERT_GT(frame, 2u);
    // Fill bytes before a marker, and a marker without a length.
    const std::string padded = jpeg.substr(0, frame) + "\xff\xff\xff\xd0" + jpeg.substr(frame);
    // Restart markers and stuffed bytes within the scans' data.
    const std::string restarts = EncodeJpeg(64, 48, 3, JCS_RGB, [](jpeg_compress_struct& c) {
        jpeg_simple_progression(&c);
        c.restart_interval = 1;
    });
    const std::string progressive = EncodeJpeg(21, 13, 1, JCS_GRAYSCALE, Progressive);
    for (const JpegSegment& s : JpegSegments(progressive))
        if (s.marker == 0xDA && secondScan == 0 && s.begin > progressive.find("\xff\xda"))
            secondScan = s.begin;
    ASSERT_GT(secondScan, 0u);
    // Bytes that are no marker before a scan, which libjpeg passes over.
    const std::string junk = progressive.substr(0, secondScan) + "junk" + progressive.substr(secondScan);
    const std::string head = "head";
    const struct {
        const char* name;
        std::string bytes;
        std::uint64_t offset, count;
        long long w, h; // 0 x 0 for none found
        int scans;
    } cases[] = {
        {"a whole stream", head + jpeg, 4, jpeg.size(), 40, 30, 1},
        {"padded", head + padded, 4, padded.size(), 40, 30, 1},
        {"progressive", head + progressive, 4, 100000, 21, 13, Scans(progressive)},
        {"restarts in progressive scans", head + restarts, 4, restarts.size(), 64, 48, Scans(restarts)},
        {"junk before a scan", head + junk, 4, junk.size(), 21, 13, Scans(progressive)},
        {"one scan repeated", head + JpegRepeatingAScan(800, 600, 150), 4, 100000, 800, 600, 150},
        {"cut within the second scan", head + progressive, 4, secondScan + 20, 21, 13, 2},
        {"the frame beyond the bytes", head + jpeg, 4, frame, 0, 0, 0},
        {"not at a stream's start", head + jpeg, 0, jpeg.size() + 4, 0, 0, 0},
        {"past the file's end", head + jpeg.substr(0, frame + 4), 4, jpeg.size(), 0, 0, 0},
        {"a scan before any frame", head + "\xff\xd8\xff\xda\x00\x02" + jpeg.substr(2), 4, jpeg.size() + 4, 0, 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString name = folder.File("frame.bin");
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        const int fd = open(name.fn_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        JpegStreamLayout layout;
        EXPECT_EQ(ReadJpegStreamAt(fd, c.offset, c.count, &layout), c.w > 0);
        close(fd);
        EXPECT_EQ(layout.width, c.w);
        EXPECT_EQ(layout.height, c.h);
        EXPECT_EQ(layout.scans, c.scans);
    }
}

} // namespace
