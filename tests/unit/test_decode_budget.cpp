// The time a decoding child gets: the work each file announces, read from
// its headers as the toolkit's decoders read them, and the budget that work
// earns, which leaves room for the slowest valid files of every format on a
// machine three times slower than this one, yet stops a decoder that hangs
// on a small file within seconds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <wx/anidecod.h>
#include <wx/imaggif.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/wfstream.h>

#include "ByteOrder.h"
#include "HostileFiles.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "mainwindow/DecodeWork.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/IsolatedDecode.h"

namespace {

// ---------------------------------------------------------------------------
// Bytes of small files
// ---------------------------------------------------------------------------

// A BITMAPINFOHEADER of `bits` bits a pixel, no compression, no palette.
std::string DibHeader(std::int32_t w, std::int32_t h, int bits)
{
    std::string dib;
    Le32(dib, 40);
    Le32(dib, static_cast<std::uint32_t>(w));
    Le32(dib, static_cast<std::uint32_t>(h));
    Le16(dib, 1);
    Le16(dib, bits);
    dib += std::string(24, '\0');
    return dib;
}

std::string Bmp(std::int32_t w, std::int32_t h)
{
    std::string f = "BM";
    Le32(f, 0);
    Le32(f, 0);
    Le32(f, 54);
    return f + DibHeader(w, h, 24);
}

// A GIF whose frames are (width, height, bytes of code data).
struct GifFrame {
    unsigned width, height, dataBytes;
};

std::string Gif(const char* version, unsigned w, unsigned h, const std::vector<GifFrame>& frames)
{
    std::string f = std::string("GIF") + version;
    Le16(f, w);
    Le16(f, h);
    f += '\x80'; // a global colour table of two colours
    f += std::string(2, '\0');
    f += std::string(6, '\x11');
    f += "\x21\xF9\x04";
    f += std::string(4, '\0');
    f += '\0';
    for (const GifFrame& frame : frames) {
        f += ',';
        Le32(f, 0);
        Le16(f, frame.width);
        Le16(f, frame.height);
        f += '\x81'; // a local colour table of four colours
        f += std::string(12, '\x22');
        f += '\x02';
        for (unsigned left = frame.dataBytes; left > 0;) {
            const unsigned n = left < 255 ? left : 255;
            f += static_cast<char>(n);
            f += std::string(n, '\x33');
            left -= n;
        }
        f += '\0';
    }
    return f + ';';
}

std::string Tga(unsigned w, unsigned h, unsigned xOrigin, int bits)
{
    std::string f;
    f += '\0';
    f += '\0';
    f += '\x0A';
    f += std::string(5, '\0');
    Le16(f, xOrigin);
    Le16(f, 0);
    Le16(f, w);
    Le16(f, h);
    f += static_cast<char>(bits);
    f += '\0';
    return f;
}

std::string Pcx(int version, int planes, unsigned xMax, unsigned yMax, bool compressed)
{
    std::string f(128, '\0');
    f[0] = 10;
    f[1] = static_cast<char>(version);
    f[2] = compressed ? 1 : 0;
    f[3] = 8;
    f[8] = static_cast<char>(xMax & 255);
    f[9] = static_cast<char>(xMax >> 8);
    f[10] = static_cast<char>(yMax & 255);
    f[11] = static_cast<char>(yMax >> 8);
    f[65] = static_cast<char>(planes);
    f[66] = 10;
    return f;
}

// A 1-plane ILBM the toolkit decodes: two colours, stripes.
std::string StripedIff(unsigned w, unsigned h)
{
    const unsigned lineBytes = ((w + 15) >> 4) << 1;
    std::string body;
    for (unsigned y = 0; y < h; ++y)
        body += std::string(lineBytes, y % 2 ? '\xF0' : '\x0F');
    return Iff(Bmhd(w, h, 1) + IffChunk("CMAP", "\x10\x20\x30\xC0\xB0\xA0") + IffChunk("BODY", body));
}

// An icon or cursor directory of entries (width byte, colour count byte,
// image), the images following it in order.
struct IconEntry {
    unsigned char width;
    unsigned char colours;
    std::string image;
};

std::string IconFile(int type, const std::vector<IconEntry>& entries)
{
    std::string f;
    Le16(f, 0);
    Le16(f, type);
    Le16(f, static_cast<unsigned>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const IconEntry& e : entries) {
        f += static_cast<char>(e.width);
        f += static_cast<char>(e.width);
        f += static_cast<char>(e.colours);
        f += '\0';
        Le16(f, 1);
        Le16(f, 32);
        Le32(f, static_cast<std::uint32_t>(e.image.size()));
        Le32(f, offset);
        offset += static_cast<std::uint32_t>(e.image.size());
    }
    for (const IconEntry& e : entries)
        f += e.image;
    return f;
}

// A DIB of an icon: colours and mask, whole.
std::string IconDib(int w, int h, int bits)
{
    const std::size_t colours = static_cast<std::size_t>((w * bits + 31) / 32 * 4) * h;
    const std::size_t mask = static_cast<std::size_t>((w + 31) / 32 * 4) * h;
    std::string palette = bits <= 8 ? std::string(4u << bits, '\x40') : std::string();
    return DibHeader(w, h * 2, bits) + palette + std::string(colours + mask, '\x5A');
}

std::string PngHeader(std::uint32_t w, std::uint32_t h)
{
    std::string f = "\x89PNG\r\n\x1A\n";
    Be32(f, 13);
    f += "IHDR";
    Be32(f, w);
    Be32(f, h);
    f += std::string("\x08\x06\x00\x00\x00", 5);
    return f + std::string(4, '\0');
}

// An XPM of four pixels by two whose keys include '/' and '*': a "/*" in a
// string is no comment. Three comments stand outside the strings.
const char kXpm[] = "/* XPM */\n"
                    "static char *x[] = {\n"
                    "/* columns rows colors chars-per-pixel */\n"
                    "\"4 2 3 1\",\n"
                    "\"a c #FF0000\",\n"
                    "\"/ c #00FF00\",\n"
                    "\"* c None\",\n"
                    "/* pixels */\n"
                    "\"a/*a\",\n"
                    "\"*/a/\"\n"
                    "};\n";

// ---------------------------------------------------------------------------
// The work a file announces
// ---------------------------------------------------------------------------

// A handler type none of the toolkit's handlers has (and the program has no
// reader for), within the range of the type's values.
const wxBitmapType kNoReaderType = static_cast<wxBitmapType>(63);

DecodeWork WorkOf(const wxString& name, wxBitmapType type, long long limit = kDefaultImagePixelLimit)
{
    DecodeWork work;
    const int fd = open(name.fn_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << name;
    if (fd >= 0) {
        AddDecodeWork(fd, type, limit, work);
        close(fd);
    }
    return work;
}

DecodeWork WorkOfBytes(const std::string& bytes, wxBitmapType type, long long limit = kDefaultImagePixelLimit)
{
    TestFolder folder;
    const wxString name = folder.File("file");
    EXPECT_TRUE(WriteFileBytes(name, bytes));
    return WorkOf(name, type, limit);
}

// The bytes the toolkit's XPM decoder measures and moves to take out the
// `comments` of `text`: for each, everything after it.
long long CommentTails(const std::string& text, const std::vector<std::string>& comments)
{
    long long tails = 0;
    for (const std::string& comment : comments)
        tails += 2 * static_cast<long long>(text.size() - (text.find(comment) + comment.size()));
    return tails;
}

TEST(DecodeWork, FollowsWhatEachDecoderReads)
{
    const std::string xpm = kXpm;
    const std::string shortXpm = "/* XPM */\n\"100 100 1 1\",\n\"a c #000000\",\n\"" + std::string(100, 'a') +
                                 "\",\n\"" + std::string(100, 'a') + "\"\n";
    // A line break within a string makes two lines of it, and blanks
    // within a colour line cost the line's length each.
    const std::string asciiPnm = "# made by hand\n# twice\nP2\n3 2\n255\n1 2 3 4 5 6\n";
    const std::string brokenXpm = "/* XPM */\n\"2 1 1 1\",\n\"a c  black\",\n\"a\na\"\n";
    struct Case {
        const char* what;
        std::string bytes;
        wxBitmapType type;
        long long pixels, unpacked, steps, text, hashed, keyed, scanned;
    };
    const Case cases[] = {
        {"PNM: the size on the line after the kind, as the decoder reads it",
         std::string("P6 1 1\n20 30\n255\n") + std::string(1800, '\x01'), wxBITMAP_TYPE_PNM, 600, 0, 0, 0, 0, 0, 0},
        {"PNM after comment lines, its numbers in ASCII", asciiPnm, wxBITMAP_TYPE_PNM, 6, 0, 0,
         static_cast<long long>(asciiPnm.size()), 0, 0, 0},
        {"PNM of a kind the decoder refuses", "P4\n8 8\n", wxBITMAP_TYPE_PNM, 0, 0, 0, 0, 0, 0, 0},
        {"BMP stored top down", Bmp(7, -5), wxBITMAP_TYPE_BMP, 35, 0, 0, 0, 0, 0, 0},
        {"a BMP is no TGA", Bmp(7, 5), wxBITMAP_TYPE_TGA, 0, 0, 0, 0, 0, 0, 0},
        {"GIF animation: the first frame only, larger than the screen",
         Gif("89a", 4, 4, {{6, 5, 3}, {4, 4, 2}, {300, 300, 1}}), wxBITMAP_TYPE_GIF, 30, 0, 0, 0, 0, 0, 0},
        {"GIF87a: the first frame only", Gif("87a", 4, 4, {{6, 5, 3}, {4, 4, 2}}), wxBITMAP_TYPE_GIF, 30, 0, 0, 0, 0,
         0, 0},
        {"GIF cut within its first frame's data", Gif("89a", 4, 4, {{6, 5, 300}}).substr(0, 200), wxBITMAP_TYPE_GIF,
         30, 0, 0, 0, 0, 0, 0},
        {"PCX of version 5 without compression", Pcx(5, 3, 9, 4, false), wxBITMAP_TYPE_PCX, 50, 0, 0, 0, 0, 0, 0},
        {"PCX run-length coded: every plane's bytes of every row",
         Pcx(5, 3, 9, 4, true) + std::string(10, '\xC0'), wxBITMAP_TYPE_PCX, 50, 10 * 3 * 5, 0, 0, 0, 0, 0},
        {"PCX of version 3, which the decoder refuses", Pcx(3, 1, 9, 4, true), wxBITMAP_TYPE_PCX, 0, 0, 0, 0, 0, 0, 0},
        {"TGA: its size, whatever its origin", Tga(12, 7, 2, 24), wxBITMAP_TYPE_TGA, 84, 0, 0, 0, 0, 0, 0},
        {"TGA of 15 bits, which the handler does not recognise", Tga(12, 7, 0, 15), wxBITMAP_TYPE_TGA, 0, 0, 0, 0, 0,
         0, 0},
        {"IFF: the size of the last BMHD chunk before the body, its planes' rows as far as the body holds them",
         Iff(IffChunk("ANNO", "x") + Bmhd(80, 60, 4) + Bmhd(8, 6, 4) + IffChunk("BODY", std::string(40, '\0')) +
             Bmhd(800, 600, 4)),
         wxBITMAP_TYPE_IFF, 48, 40, 0, 0, 0, 0, 0},
        {"IFF run-length coded: every plane's rows", Iff(Bmhd(8, 6, 4, 1) + IffChunk("BODY", std::string(4, '\x81'))),
         wxBITMAP_TYPE_IFF, 48, 2 * 4 * 6, 0, 0, 0, 0, 0},
        {"IFF with its body before any BMHD", Iff(IffChunk("BODY", "abcd") + Bmhd(8, 6, 4)), wxBITMAP_TYPE_IFF, 0, 0,
         0, 0, 0, 0, 0},
        {"ICO: the widest image, its DIB's colours in a hash table",
         IconFile(1, {{16, 16, IconDib(16, 16, 8)}, {32, 0, IconDib(32, 32, 32)}, {24, 0, IconDib(24, 24, 32)}}),
         wxBITMAP_TYPE_ICO, 1024, 0, 0, 0, 1024, 0, 0},
        {"ICO of 256 colours: no hash table", IconFile(1, {{32, 0, IconDib(32, 32, 8)}}), wxBITMAP_TYPE_ICO, 1024,
         0, 0, 0, 0, 0, 0},
        {"ICO cut after its first rows: only those are counted",
         IconFile(1, {{32, 0, DibHeader(32, 64, 32) + std::string(88, '\0')}}), wxBITMAP_TYPE_ICO, 1024, 0, 0, 0, 32,
         0, 0},
        {"ICO holding a PNG", IconFile(1, {{0, 0, PngHeader(300, 200)}}), wxBITMAP_TYPE_ICO, 60000, 0, 0, 0, 0, 0, 0},
        {"a cursor is no icon", IconFile(2, {{8, 0, IconDib(8, 8, 32)}}), wxBITMAP_TYPE_ICO, 0, 0, 0, 0, 0, 0, 0},
        {"a cursor", IconFile(2, {{8, 0, IconDib(8, 8, 32)}}), wxBITMAP_TYPE_CUR, 64, 0, 0, 0, 64, 0, 0},
        {"ANI: every frame, and the header's steps",
         AniFile({IconFile(1, {{8, 0, IconDib(8, 8, 32)}}), IconFile(1, {{4, 0, IconDib(4, 2, 32)}})}, true),
         wxBITMAP_TYPE_ANI, 72, 0, 2, 0, 72, 0, 0},
        {"ANI without its header chunk", AniFile({IconFile(1, {{8, 0, IconDib(8, 8, 32)}})}, false), wxBITMAP_TYPE_ANI,
         0, 0, 0, 0, 0, 0, 0},
        {"XPM: each comment moves what follows it, each pixel measures its row of up to 11 bytes", xpm,
         wxBITMAP_TYPE_XPM, 8, 0, 0, 0, 0, 8,
         CommentTails(xpm, {"/* XPM */", "/* columns rows colors chars-per-pixel */", "/* pixels */"}) + 8 * 11},
        {"XPM holding fewer rows than it announces", shortXpm, wxBITMAP_TYPE_XPM, 11 + 11 + 200, 0, 0, 0, 0,
         11 + 11 + 200, CommentTails(shortXpm, {"/* XPM */"}) + (11 + 11 + 200) * 100},
        {"XPM with a line break in a string and blanks in a colour name", brokenXpm, wxBITMAP_TYPE_XPM, 2, 0, 0, 0, 0,
         2, CommentTails(brokenXpm, {"/* XPM */"}) + 2 * 10},
        {"no XPM", "static char *x[] = {\"4 2 3 1\"};", wxBITMAP_TYPE_XPM, 0, 0, 0, 0, 0, 0, 0},
        {"a handler without a reader: the whole limit", "whatever", kNoReaderType, kDefaultImagePixelLimit, 0, 0, 0,
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeWork work = WorkOfBytes(c.bytes, c.type);
        EXPECT_EQ(work.pixels, c.pixels);
        EXPECT_EQ(work.unpackedBytes, c.unpacked);
        EXPECT_EQ(work.steps, c.steps);
        EXPECT_EQ(work.textBytes, c.text);
        EXPECT_EQ(work.hashedPixels, c.hashed);
        EXPECT_EQ(work.keyedPixels, c.keyed);
        EXPECT_EQ(work.scannedBytes, c.scanned);
        EXPECT_EQ(work.excess, DecodeWork::NoExcess);
        EXPECT_EQ(work.fileBytes, 0) << "the caller's to set";
    }
}

TEST(DecodeWork, CountsAPictureAtMostAtTheLimitAndAllFramesAtMostSixteenTimes)
{
    EXPECT_EQ(WorkOfBytes(Bmp(20000, 20000), wxBITMAP_TYPE_BMP, 1000).pixels, 1000);
    EXPECT_EQ(WorkOfBytes("?", kNoReaderType, 1000).pixels, 1000);
    const std::vector<std::string> icons(40, IconFile(1, {{100, 0, IconDib(100, 100, 8)}}));
    EXPECT_EQ(WorkOfBytes(AniFile(icons, true), wxBITMAP_TYPE_ANI, 5000).pixels, 16 * 5000);
    // Of a GIF, only the first frame is decoded.
    std::vector<GifFrame> frames(40, GifFrame{100, 100, 255});
    EXPECT_EQ(WorkOfBytes(Gif("89a", 100, 100, frames), wxBITMAP_TYPE_GIF, 5000).pixels, 5000);
}

// An XPM decoder takes out comments and the blanks of colour names in time
// that grows with the square of the text: a file that would keep it busy
// for long is refused before decoding, one whose comments or names a real
// picture could have is not.
TEST(DecodeWork, TellsXpmTextOutOfProportion)
{
    const std::string head = "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n";
    std::string emptyComments;
    for (int i = 0; i < 262144; ++i)
        emptyComments += "/**/";
    // A 2000 x 3000 picture with a comment before each of its rows.
    std::string rowComments = "/* XPM */\nstatic char *x[] = {\n\"2000 3000 2 1\",\n\"a c #000000\",\n"
                              "\"b c #FFFFFF\",\n";
    for (int y = 0; y < 3000; ++y)
        rowComments += "/* row */\"" + std::string(2000, y % 2 ? 'a' : 'b') + "\",\n";
    rowComments += "};\n";
    std::string colours = "/* XPM */\nstatic char *x[] = {\n\"1 1 4096 3\",\n";
    for (int i = 0; i < 4096; ++i)
        colours += "\"" + std::to_string(100 + i % 900).substr(0, 3) + " c light goldenrod yellow\",\n";
    colours += "\"100\"};\n";
    struct Case {
        const char* what;
        std::string bytes;
        DecodeWork::Excess excess;
    };
    const Case cases[] = {
        {"a megabyte of empty comments after the picture", head + "\"a c #FF0000\",\n\"a\"};\n" + emptyComments,
         DecodeWork::XpmComments},
        {"the same comments before the picture", head + emptyComments + "\"a c #FF0000\",\n\"a\"};\n",
         DecodeWork::XpmComments},
        {"a colour name of 900,000 blanks", head + "\"a c red" + std::string(900000, ' ') + "\",\n\"a\"};\n",
         DecodeWork::XpmColourName},
        {"a colour name of 100,000 blanks", head + "\"a c red" + std::string(100000, ' ') + "\",\n\"a\"};\n",
         DecodeWork::XpmColourName},
        {"blanks in a pixel row are no colour name", head + "\"a c red\",\n\"a" + std::string(900000, ' ') + "\"};\n",
         DecodeWork::NoExcess},
        {"a comment before each row of a picture", rowComments, DecodeWork::NoExcess},
        {"4096 colours named with blanks", colours, DecodeWork::NoExcess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WorkOfBytes(c.bytes, wxBITMAP_TYPE_XPM).excess, c.excess);
    }
}

// A run-length coded PCX or ILBM unpacks at most 63 bytes from two, or 128;
// an animated cursor's step takes four bytes. A file whose header announces
// more than its bytes can hold so is refused; one that holds it, at the
// densest coding, is not.
TEST(DecodeWork, TellsWorkBeyondWhatTheBytesCanHold)
{
    // Two rows of 63 bytes: a run of 63 each.
    std::string pcx = Pcx(5, 1, 62, 1, true);
    pcx[66] = 63;
    const std::string runsOf63("\xFF\x00\xFF\x00", 4);
    // 8 bytes a row of each of 8 planes, 64 rows: 4096 bytes, at least 64
    // bytes of runs of 128.
    std::string runsOf128;
    for (int i = 0; i < 32; ++i)
        runsOf128 += std::string("\x81\x55", 2);
    struct Case {
        const char* what;
        std::string bytes;
        wxBitmapType type;
        DecodeWork::Excess excess;
    };
    const Case cases[] = {
        {"PCX held by runs of 63", pcx + runsOf63, wxBITMAP_TYPE_PCX, DecodeWork::NoExcess},
        {"PCX a byte short", pcx + runsOf63.substr(0, 3), wxBITMAP_TYPE_PCX, DecodeWork::BeyondItsBytes},
        {"PCX of three planes of 65535 bytes a row, without data", PcxOfWideRows(), wxBITMAP_TYPE_PCX,
         DecodeWork::BeyondItsBytes},
        {"PCX stored as it stands, without data", Pcx(5, 3, 9, 4, false), wxBITMAP_TYPE_PCX, DecodeWork::NoExcess},
        {"ILBM held by runs of 128", Iff(Bmhd(64, 64, 8, 1) + IffChunk("BODY", runsOf128)), wxBITMAP_TYPE_IFF,
         DecodeWork::NoExcess},
        {"ILBM two bytes short", Iff(Bmhd(64, 64, 8, 1) + IffChunk("BODY", runsOf128.substr(2))), wxBITMAP_TYPE_IFF,
         DecodeWork::BeyondItsBytes},
        {"ILBM cut by the end of the file",
         Iff(Bmhd(64, 64, 8, 1) + IffChunk("BODY", runsOf128)).substr(0, 12 + 28 + 8 + 40), wxBITMAP_TYPE_IFF,
         DecodeWork::BeyondItsBytes},
        {"ILBM of 255 planes", IffOfManyPlanes(4096), wxBITMAP_TYPE_IFF, DecodeWork::BeyondItsBytes},
        {"ILBM stored as it stands, without data", Iff(Bmhd(64, 64, 8) + IffChunk("BODY", "")), wxBITMAP_TYPE_IFF,
         DecodeWork::NoExcess},
        {"animated cursor of 17 steps in 68 bytes", AniFile({}, true, 17), wxBITMAP_TYPE_ANI, DecodeWork::NoExcess},
        {"animated cursor of 18 steps in 68 bytes", AniFile({}, true, 18), wxBITMAP_TYPE_ANI,
         DecodeWork::BeyondItsBytes},
        {"animated cursor of 60 million steps", AniOfManySteps(), wxBITMAP_TYPE_ANI, DecodeWork::BeyondItsBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WorkOfBytes(c.bytes, c.type).excess, c.excess);
    }
}

// The refusal reaches the user before any decoder starts; an ordinary XPM
// picture still opens.
TEST(IsolatedDecode, RefusesXpmTextOutOfProportionWithTheProgramsMessage)
{
    SetIsolatedDecodeTimeLimit(0);
    TestFolder folder;
    std::string comments = "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"};\n";
    for (int i = 0; i < 262144; ++i)
        comments += "/**/";
    const std::string blanks =
        "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c red" + std::string(900000, ' ') + "\",\n\"a\"};\n";
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"comments.xpm", comments, "komentářů"},
        {"blanks.xpm", blanks, "mezerami"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const wxString name = folder.File(c.file);
        ASSERT_TRUE(WriteFileBytes(name, c.bytes));
        for (const wxBitmapType type : {wxBITMAP_TYPE_ANY, wxBITMAP_TYPE_XPM}) {
            LogCapture log;
            wxImage image;
            EXPECT_FALSE(LoadImageFile(name, type, image));
            EXPECT_TRUE(log.Holds(c.reason)) << log.Text();
            EXPECT_TRUE(log.Holds("nebyl otevřen")) << log.Text();
        }
    }
    const wxString plain = folder.File("plain.xpm");
    ASSERT_TRUE(WriteFileBytes(plain, kXpm));
    wxImage image;
    ASSERT_TRUE(LoadImageFile(plain, wxBITMAP_TYPE_ANY, image));
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetRed(0, 0), 0xFF);
}

// A hostile file must not keep the program itself busy: here every one of
// many small chunks holds an icon directory announcing 65535 images, which
// would send the reader across the rest of the file each time. The reader
// gives up and counts the file as unknown.
TEST(DecodeWork, GivesUpOnEndlessSmallChunks)
{
    std::string icons;
    for (int i = 0; i < 20000; ++i) {
        icons += "icon";
        Le32(icons, 6);
        icons += std::string("\0\0\1\0\xFF\xFF", 6);
    }
    std::string body = "ACONanih";
    Le32(body, 36);
    body += std::string(36, '\1') + "LIST";
    Le32(body, static_cast<std::uint32_t>(4 + icons.size()));
    body += "fram" + icons;
    std::string ani = "RIFF";
    Le32(ani, static_cast<std::uint32_t>(body.size()));
    EXPECT_EQ(WorkOfBytes(ani + body, wxBITMAP_TYPE_ANI).pixels, kDefaultImagePixelLimit);
}

// Whatever the toolkit makes of a real file, the work counts at least as
// many pixels, and all of them as hashed where the decoder looks every
// pixel up in a hash table.
TEST(DecodeWork, CoversWhatTheToolkitDecodes)
{
    TestFolder folder;
    wxImage picture(37, 21, false);
    for (int i = 0; i < 37 * 21; ++i)
        picture.GetData()[3 * i] = picture.GetData()[3 * i + 1] = picture.GetData()[3 * i + 2] =
            static_cast<unsigned char>(i * 7);
    struct Case {
        const char* file;
        wxBitmapType type;
        bool hashed;
    };
    const Case written[] = {
        {"p.bmp", wxBITMAP_TYPE_BMP, false}, {"p.pcx", wxBITMAP_TYPE_PCX, false},
        {"p.pnm", wxBITMAP_TYPE_PNM, false}, {"p.tga", wxBITMAP_TYPE_TGA, false},
        {"p.xpm", wxBITMAP_TYPE_XPM, true},  {"p.ico", wxBITMAP_TYPE_ICO, true},
        {"p.cur", wxBITMAP_TYPE_CUR, true},
    };
    wxImage withAlpha = picture.Copy();
    withAlpha.InitAlpha();
    for (const Case& c : written) {
        wxImage toWrite = c.type == wxBITMAP_TYPE_ICO || c.type == wxBITMAP_TYPE_CUR ? withAlpha : picture;
        ASSERT_TRUE(toWrite.SaveFile(folder.File(c.file), c.type)) << c.file;
    }
    // GIF: frames in black and white, which the writer wants with a palette.
    wxImageArray frames;
    const unsigned char levels[2] = {0, 255};
    for (int n = 1; n <= 3; ++n) {
        wxImage frame = picture.ConvertToMono(static_cast<unsigned char>(n * 7), 0, 0);
        frame.SetPalette(wxPalette(2, levels, levels, levels));
        frames.Add(frame);
    }
    ASSERT_TRUE(frames[0].SaveFile(folder.File("p.gif"), wxBITMAP_TYPE_GIF));
    {
        wxFileOutputStream out(folder.File("anim.gif"));
        ASSERT_TRUE(wxGIFHandler().SaveAnimation(frames, &out, false));
    }
    ASSERT_TRUE(WriteFileBytes(folder.File("p.iff"), StripedIff(37, 21)));
    // Icons of an even size: the toolkit's decoder does not skip the byte
    // that pads an odd chunk.
    ASSERT_TRUE(WriteFileBytes(folder.File("p.ani"), AniFile({IconFile(1, {{8, 0, IconDib(8, 8, 32)}}),
                                                        IconFile(1, {{4, 0, IconDib(4, 2, 32)}})},
                                                       true)));
    ASSERT_TRUE(WriteFileBytes(folder.File("ascii.ppm"), "P3\n2 1\n255\n255 0 0  0 128 255\n"));
    ASSERT_TRUE(WriteFileBytes(folder.File("x.xpm"), kXpm));
    // The decoder's own reading of a header: the size on the second line,
    // the last BMHD chunk.
    ASSERT_TRUE(WriteFileBytes(folder.File("lines.ppm"), "P6 1 1\n20 30\n255\n" + std::string(1800, '\x01')));
    ASSERT_TRUE(WriteFileBytes(folder.File("two.iff"), Iff(Bmhd(80, 60, 4) + Bmhd(8, 6, 4) +
                                                           IffChunk("BODY", std::string(48, '\0')))));
    // The image the decoder picks from several.
    ASSERT_TRUE(WriteFileBytes(folder.File("three.ico"), IconFile(1, {{16, 16, IconDib(16, 16, 8)},
                                                                      {32, 0, IconDib(32, 32, 32)},
                                                                      {24, 0, IconDib(24, 24, 32)}})));

    const Case files[] = {
        {"p.bmp", wxBITMAP_TYPE_BMP, false}, {"p.pcx", wxBITMAP_TYPE_PCX, false},
        {"p.pnm", wxBITMAP_TYPE_PNM, false}, {"ascii.ppm", wxBITMAP_TYPE_PNM, false},
        {"p.tga", wxBITMAP_TYPE_TGA, false}, {"p.xpm", wxBITMAP_TYPE_XPM, true},
        {"x.xpm", wxBITMAP_TYPE_XPM, true},  {"p.ico", wxBITMAP_TYPE_ICO, true},
        {"p.cur", wxBITMAP_TYPE_CUR, true},  {"p.gif", wxBITMAP_TYPE_GIF, false},
        {"anim.gif", wxBITMAP_TYPE_GIF, false}, {"p.iff", wxBITMAP_TYPE_IFF, false},
        {"p.ani", wxBITMAP_TYPE_ANI, true},     {"lines.ppm", wxBITMAP_TYPE_PNM, false},
        {"two.iff", wxBITMAP_TYPE_IFF, false},  {"three.ico", wxBITMAP_TYPE_ICO, true},
    };
    for (const Case& c : files) {
        SCOPED_TRACE(c.file);
        const wxString name = folder.File(c.file);
        // What one load decodes: every frame of an animated cursor, the
        // first of a GIF (LoadWithHandler), the one image the decoder picks
        // from an icon.
        const bool animation = c.type == wxBITMAP_TYPE_ANI;
        const int count = animation ? wxImage::GetImageCount(name, c.type) : 1;
        ASSERT_GE(count, 1);
        long long decoded = 0;
        for (int i = 0; i < count; ++i) {
            wxImage image;
            ASSERT_TRUE(image.LoadFile(name, c.type, animation ? i : -1));
            decoded += static_cast<long long>(image.GetWidth()) * image.GetHeight();
        }
        const DecodeWork work = WorkOf(name, c.type);
        EXPECT_GE(work.pixels, decoded);
        EXPECT_LE(work.pixels, 2 * decoded) << "the work follows the file, not the limit";
        const long long looked = c.type == wxBITMAP_TYPE_XPM ? work.keyedPixels : work.hashedPixels;
        if (c.hashed)
            EXPECT_GE(looked, decoded);
        else
            EXPECT_EQ(work.hashedPixels + work.keyedPixels, 0);
    }
}

// ---------------------------------------------------------------------------
// The budget
// ---------------------------------------------------------------------------

DecodeWork Work(long long pixels, long long fileBytes, long long text = 0, long long hashed = 0, long long keyed = 0,
                long long scanned = 0, long long unpacked = 0, long long steps = 0)
{
    DecodeWork work;
    work.pixels = pixels;
    work.fileBytes = fileBytes;
    work.textBytes = text;
    work.hashedPixels = hashed;
    work.keyedPixels = keyed;
    work.scannedBytes = scanned;
    work.unpackedBytes = unpacked;
    work.steps = steps;
    return work;
}

// The largest valid files of each format at the rate the slowest of their
// kind took here, end to end (bench_isolated_decode on a quiet machine), in
// nanoseconds per pixel or per file byte: the budget leaves room for three
// times as long, a machine three times slower or every core busy.
TEST(IsolatedDecodeBudget, LeavesRoomForTheLargestValidFilesOnAMachineThreeTimesSlower)
{
    const long long limit = kDefaultImagePixelLimit; // 16384 x 16384
    struct Case {
        const char* what;
        DecodeWork work;
        double seconds;
    };
    const Case cases[] = {
        // 10000 x 10000, samples 0-255 in ASCII, 12 bytes a pixel.
        {"ASCII P3 of 10000 x 10000", Work(100000000, 1200000000, 1200000000), 1.2e9 * 64e-9},
        {"ASCII P3 at the limit, samples up to 65535 (17.7 bytes a pixel)",
         Work(limit, limit * 177 / 10, limit * 177 / 10), limit * 17.7 * 76e-9},
        {"ASCII P2 at the limit, samples padded to 10 digits", Work(limit, limit * 11, limit * 11),
         limit * 11 * 44e-9},
        {"binary PGM at the limit, maximum 100", Work(limit, limit), limit * 47e-9},
        {"BMP of 16000 x 16000, 24 bits", Work(256000000, 768000054), 256e6 * 52e-9},
        {"BMP at the limit, 32 bits", Work(limit, limit * 4), limit * 80e-9},
        {"BMP at the limit, 1 bit", Work(limit, limit / 8), limit * 37e-9},
        {"BMP at the limit, 4-bit RLE, every pixel a run", Work(limit, limit * 2), limit * 83e-9},
        {"BMP at the limit, 8-bit RLE, every pixel a run", Work(limit, limit * 2), limit * 92e-9},
        {"BMP at the limit, RLE with the end mark alone", Work(limit, 1100), limit * 31e-9},
        {"GIF at the limit, a code a pixel", Work(limit, limit * 9 / 8), limit * 53e-9},
        {"GIF at the limit, flat", Work(limit, limit / 1345), limit * 34e-9},
        {"GIF of ten flat frames of 5000 x 5000, the first one decoded", Work(25000000, 186000), 0.36},
        {"PCX at the limit, 24 bits, every byte a run", Work(limit, limit * 6, 0, 0, 0, 0, limit * 3), limit * 162e-9},
        {"PCX at the limit, 24 bits, runs of 63", Work(limit, limit * 6 / 63, 0, 0, 0, 0, limit * 3), limit * 11e-9},
        {"TGA at the limit, 32-bit RLE, runs of one", Work(limit, limit * 5), limit * 90e-9},
        {"TGA at the limit, 32-bit RLE, runs of 128", Work(limit, limit / 25), limit * 51e-9},
        {"IFF at the limit, 24 planes", Work(limit, limit * 3, 0, 0, 0, 0, limit * 3), limit * 88e-9},
        {"IFF at the limit, 8 planes", Work(limit, limit, 0, 0, 0, 0, limit), limit * 51e-9},
        {"IFF at the limit, one plane", Work(limit, limit / 8, 0, 0, 0, 0, limit / 8), limit * 40e-9},
        {"IFF at the limit, 32 planes in runs of 128", Work(limit, limit * 4 / 64, 0, 0, 0, 0, limit * 4),
         limit * 65e-9},
        {"PNG icon at the limit, 16-bit RGBA, interlaced", Work(limit, limit * 8), limit * 115e-9},
        {"32-bit icon at the limit in random colours", Work(limit, limit * 33 / 8, 0, limit), limit * 1119e-9},
        {"ANI of 8 frames of 4000 x 4000", Work(128000000, 128000000LL * 33 / 8, 0, 128000000, 0, 0, 0, 8),
         128e6 * 755e-9},
        {"ANI of one small frame in 10 million steps", Work(256, 40000000, 0, 256, 0, 0, 0, 10000000), 1.18},
        {"XPM at the limit, 4 characters a pixel", Work(limit, limit * 4, 0, 0, limit, limit * 65536),
         limit * 1500e-9},
        {"XPM of 2000 x 3000 with a comment before each row",
         Work(6000000, 6000000, 0, 0, 6000000, 2LL * 3000 * 3000000 + 6000000LL * 2000), 1.57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GE(static_cast<double>(IsolatedDecodeBudget(c.work)), 3 * 1000 * c.seconds);
    }
}

TEST(IsolatedDecodeBudget, StopsAHangOnASmallFileWithinSeconds)
{
    // A tiny file: within a second or two.
    EXPECT_LE(IsolatedDecodeBudget(Work(16 * 16, 1000)), 2000);
    EXPECT_LE(IsolatedDecodeBudget(Work(64 * 64, 20000)), 6000);
    EXPECT_LE(IsolatedDecodeBudget(Work(1000 * 1000, 3000000)), 6000);
    // Even a picture announced at the limit, or a handler the program
    // knows nothing of, is stopped within a minute: an honest picture of
    // that size takes 8 to 14 seconds here.
    EXPECT_LE(IsolatedDecodeBudget(Work(kDefaultImagePixelLimit, 100)), 60 * 1000);
}

TEST(IsolatedDecodeBudget, GrowsWithEveryPartOfTheWork)
{
    const long long base = IsolatedDecodeBudget(Work(1000, 1000));
    EXPECT_GT(IsolatedDecodeBudget(Work(1000000, 1000)), base);
    EXPECT_GT(IsolatedDecodeBudget(Work(1000, 1000000)), base);
    EXPECT_GT(IsolatedDecodeBudget(Work(1000, 1000, 1000000)), base);
    EXPECT_GT(IsolatedDecodeBudget(Work(1000, 1000, 0, 1000000)), base);
    EXPECT_GT(IsolatedDecodeBudget(Work(1000, 1000, 0, 0, 1000000)), base);
    EXPECT_GT(IsolatedDecodeBudget(Work(1000, 1000, 0, 0, 0, 1000000000)), base);
    EXPECT_GT(IsolatedDecodeBudget(Work(1000, 1000, 0, 0, 0, 0, 100000000)), base);
    EXPECT_GT(IsolatedDecodeBudget(Work(1000, 1000, 0, 0, 0, 0, 0, 100000000)), base);
    // No overflow, however much a hostile header announces: the longest
    // budget, above that of any valid file.
    const long long most = 1LL << 61, limit = kDefaultImagePixelLimit;
    EXPECT_GT(IsolatedDecodeBudget(Work(most, most, most, most, most, most, most, most)),
              IsolatedDecodeBudget(
                  Work(limit, limit * 64, limit * 64, limit, limit, limit * 63 * 16384, limit * 4, limit * 16)));
}

// ---------------------------------------------------------------------------
// The budget reaching the child
// ---------------------------------------------------------------------------

// Stands in for the toolkit's handler of a format: it tells the processor
// time the child was given, or hangs.
class ProbeHandler : public wxImageHandler {
public:
    ProbeHandler(wxBitmapType type, bool hang) : m_hang(hang)
    {
        SetName(wxT("probe"));
        SetExtension(wxT("probe"));
        SetType(type);
    }

    bool LoadFile(wxImage*, wxInputStream&, bool, int) override
    {
        while (m_hang)
            pause();
        struct rlimit limit;
        getrlimit(RLIMIT_CPU, &limit);
        wxLogError(wxT("processor seconds: %llu"), static_cast<unsigned long long>(limit.rlim_cur));
        return false;
    }

protected:
    bool DoCanRead(wxInputStream&) override { return true; }

private:
    bool m_hang;
};

// The probe in place of the handler of `type` while it lives; then the
// toolkit's own handlers again, in their order.
class ReplacedHandler {
public:
    ReplacedHandler(wxBitmapType type, bool hang)
    {
        if (wxImageHandler* original = wxImage::FindHandler(type))
            wxImage::RemoveHandler(original->GetName());
        wxImage::AddHandler(new ProbeHandler(type, hang));
    }
    ~ReplacedHandler()
    {
        wxImage::CleanUpHandlers();
        wxImage::InitStandardHandlers();
        wxInitAllImageHandlers();
    }
    ReplacedHandler(const ReplacedHandler&) = delete;
    ReplacedHandler& operator=(const ReplacedHandler&) = delete;
};

// A file of `length` bytes that holds `header` and then nothing (a sparse
// file: the length costs no disk).
void WriteSparse(const wxString& name, const std::string& header, long long length)
{
    ASSERT_TRUE(WriteFileBytes(name, header));
    ASSERT_EQ(truncate(name.fn_str(), static_cast<off_t>(length)), 0);
}

// Files whose headers announce much work, among them the ASCII PNM of
// 10000 x 10000 that the toolkit alone takes 43 s to decode, and the time
// the slowest valid file of that work took here end to end: the child's
// processor time leaves room for three times as long.
TEST(IsolatedDecode, TheChildGetsTheTimeItsFileAnnounces)
{
    SetIsolatedDecodeTimeLimit(0);
    const long long limit = kDefaultImagePixelLimit;
    std::string rleTga = Tga(16384, 16384, 0, 32);
    rleTga[2] = 10;
    struct Case {
        const char* what;
        wxBitmapType type;
        std::string header;
        long long length;
        double seconds;
    };
    const Case cases[] = {
        {"ASCII PNM of 10000 x 10000", wxBITMAP_TYPE_PNM, "P3\n10000 10000\n255\n", 1200000000, 1.2e9 * 64e-9},
        {"BMP of 16000 x 16000", wxBITMAP_TYPE_BMP, Bmp(16000, 16000), 768000054, 256e6 * 52e-9},
        {"RLE TGA at the limit", wxBITMAP_TYPE_TGA, rleTga, limit / 25, limit * 51e-9},
        {"32-bit icon at the limit", wxBITMAP_TYPE_ICO, IconFile(1, {{0, 0, DibHeader(16384, 32768, 32)}}),
         62 + limit * 33 / 8, limit * 1119e-9},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString name = folder.File("announced");
        WriteSparse(name, c.header, c.length);
        ReplacedHandler probe(c.type, false);
        LogCapture log;
        wxImage image;
        EXPECT_FALSE(LoadImageFile(name, c.type, image));
        const std::size_t at = log.Text().find("processor seconds: ");
        ASSERT_NE(at, std::string::npos) << log.Text();
        const double seconds = std::strtod(log.Text().c_str() + at + 19, nullptr);
        EXPECT_GE(seconds, 3 * c.seconds);
    }
}

TEST(IsolatedDecode, ADecoderThatHangsOnASmallFileIsStoppedByItsBudget)
{
    SetIsolatedDecodeTimeLimit(0); // no time of the test's own: the budget of a 16 x 16 picture
    TestFolder folder;
    const wxString name = folder.File("small.pgm");
    ASSERT_TRUE(WriteFileBytes(name, "P5\n16 16\n255\n" + std::string(256, '\x40')));
    ReplacedHandler probe(wxBITMAP_TYPE_PNM, true);
    LogCapture log;
    wxImage image;
    EXPECT_FALSE(LoadImageFile(name, wxBITMAP_TYPE_ANY, image));
    EXPECT_TRUE(log.Holds("příliš dlouho")) << log.Text();
}

} // namespace
