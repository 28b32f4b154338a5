// Small files whose headers make a decoder do far more than their bytes
// hold, or complain without end, as they were found: each is built in
// memory, none is kept in the sources. Shared by the tests and the
// benchmarks; needs neither a window nor the test framework.
#ifndef PAIRVEX_HOSTILEFILES_H
#define PAIRVEX_HOSTILEFILES_H

#include <algorithm>
#include <cstdint>
#include <string>

#include <zlib.h>

#include "ByteOrder.h"
#include "unit/JpegFixture.h"

// GIF codes, least significant bit first, in data blocks of 255 bytes.
class GifCodes {
public:
    void Put(int code, int bits)
    {
        m_acc |= static_cast<std::uint32_t>(code) << m_bits;
        for (m_bits += bits; m_bits >= 8; m_bits -= 8, m_acc >>= 8)
            m_bytes += static_cast<char>(m_acc & 255);
    }
    std::string Blocks()
    {
        if (m_bits > 0)
            m_bytes += static_cast<char>(m_acc & 255);
        std::string out;
        for (std::size_t i = 0; i < m_bytes.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, m_bytes.size() - i);
            out += static_cast<char>(n);
            out.append(m_bytes, i, n);
        }
        return out + '\0';
    }

private:
    std::string m_bytes;
    std::uint32_t m_acc = 0;
    int m_bits = 0;
};

// The code size byte and 8-bit GIF data of `pixels` pixels of colour 0 in
// the longest strings the decoder's table holds: the densest coding, about
// 1500 pixels a byte.
inline std::string FlatGifData(long long pixels)
{
    const int clear = 256, end = 257;
    GifCodes codes;
    codes.Put(clear, 9);
    // Strings of 1, 2, 3, ... pixels; each adds the next to the table.
    int bits = 9, next = end + 1;
    long long length = 1;
    for (long long left = pixels; left > 0;) {
        const long long n = std::min(length, left);
        codes.Put(n == 1 ? 0 : static_cast<int>(end + n - 1), bits);
        left -= n;
        if (++next > (1 << bits) && bits < 12)
            ++bits;
        ++length;
        if (next == 4095) {
            codes.Put(clear, bits);
            bits = 9;
            next = end + 1;
            length = 1;
        }
    }
    codes.Put(end, bits);
    return '\x08' + codes.Blocks();
}

// A GIF89a animation on a 16384 x 16384 screen whose first frame, the one
// shown, is 1 x 1, and whose five later frames fill the screen at the
// densest coding: 1 MB that the toolkit decoded whole, 1.3 GB of frames.
inline std::string GifWithHiddenFrames()
{
    std::string f = "GIF89a";
    Le16(f, 16384);
    Le16(f, 16384);
    f += '\xF7';
    f += std::string(2, '\0');
    f += std::string(768, '\x10');
    const auto frame = [&f](unsigned w, unsigned h) {
        f += ',';
        Le32(f, 0);
        Le16(f, w);
        Le16(f, h);
        f += '\0';
        f += FlatGifData(static_cast<long long>(w) * h);
    };
    frame(1, 1);
    for (int i = 0; i < 5; ++i)
        frame(16384, 16384);
    return f + ';';
}

// A grey TIFF of 1 x 1,000,000 whose strip list gives one strip of a
// row: libtiff fills in the rest of the list, and a compressed strip it
// added fails with an error of its own (`compression` 5 is LZW).
inline std::string TiffWithAShortStripList(unsigned compression)
{
    return RawTiff({TiffLong(256, {1}), TiffLong(257, {1000000}), TiffShort(258, {8}), TiffShort(259, {compression}),
                    TiffShort(262, {1}), TiffLong(273, {kTiffDataStart}), TiffShort(277, {1}), TiffLong(278, {1}),
                    TiffLong(279, {1})},
                   std::string("\x80", 1));
}

// An 8192 x 8192 grey TIFF in one 16384 x 16384 tile that is a progressive
// JPEG frame of 99 scans, each decoded over the whole frame.
inline std::string TiffWithAJpegTileOfManyScans()
{
    return TiffSharingOneBlock(8192, 8192, 1, 7, 1, 0, 16384, JpegRepeatingAScan(16384, 16384, 99));
}

// A 1 x 1 PNG after `chunks` ancillary chunks whose checksums are wrong:
// libpng warns about every one.
inline std::string PngWithBadChecksums(int chunks)
{
    const auto chunk = [](const char* type, const std::string& data, bool broken) {
        std::string c;
        Be32(c, static_cast<std::uint32_t>(data.size()));
        const std::string body = std::string(type, 4) + data;
        c += body;
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        Be32(c, broken ? crc ^ 1 : crc);
        return c;
    };
    std::string header;
    Be32(header, 1);
    Be32(header, 1);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    std::string f = "\x89PNG\r\n\x1A\n" + chunk("IHDR", header, false);
    for (int i = 0; i < chunks; ++i)
        f += chunk("ruBy", "", true);
    // One grey pixel of 128, unfiltered.
    const std::string row("\0\x80", 2);
    uLongf size = compressBound(static_cast<uLong>(row.size()));
    std::string data(size, '\0');
    compress(reinterpret_cast<Bytef*>(&data[0]), &size, reinterpret_cast<const Bytef*>(row.data()), row.size());
    data.resize(size);
    return f + chunk("IDAT", data, false) + chunk("IEND", "", false);
}

// A PCX of 1 x 65535 pixels whose three planes have 65535 bytes a row,
// run-length coded, and no data: its decoder makes up 12.9 GB of runs.
inline std::string PcxOfWideRows()
{
    std::string f(128, '\0');
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    f[10] = '\xFE'; // the last row: 65534
    f[11] = '\xFF';
    f[65] = 3;      // planes
    f[66] = '\xFF'; // bytes a row of each plane: 65535
    f[67] = '\xFF';
    return f;
}

// An animated cursor whose header announces 60 million steps and that has
// no frame at all.
inline std::string AniOfManySteps()
{
    return AniFile({}, true, 60000000);
}

// An ILBM of w x h pixels in `planes` bitplanes, its body run-length coded
// (ByteRun1), with that palette.
inline std::string PackedIlbm(unsigned w, unsigned h, unsigned planes, const std::string& palette,
                              const std::string& body)
{
    return Iff(Bmhd(w, h, static_cast<int>(planes), 1) + IffChunk("CMAP", palette) + IffChunk("BODY", body));
}

// An ILBM of `side` x `side` pixels in 255 bitplanes with 32 bytes of
// body: the decoder reads every plane of every pixel.
inline std::string IffOfManyPlanes(unsigned side)
{
    return PackedIlbm(side, side, 255, std::string(768, '\x40'), std::string(32, '\x81'));
}

#endif
