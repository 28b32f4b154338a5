// PNG and TIFF files whose decoding would cost far more than their picture:
// a PNG carrying many megabytes of compressed text, which libpng inflates
// though nobody reads it, and a small TIFF picture stored in huge tiles,
// which libtiff decodes whole. They are refused from a cheap look at the
// file, naming the reason; pictures with ordinary text and tiles open as the
// toolkit opens them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tiffio.h>
#include <zlib.h>

#include <wx/image.h>

#include "LogCapture.h"
#include "TestFiles.h"
#include "ToolkitLoad.h"
#include "mainwindow/ImageDecode.h"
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

} // namespace
