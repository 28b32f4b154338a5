#include "mainwindow/DecodeWork.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "mainwindow/HandlerInput.h"
#include "mainwindow/ImageDecode.h"
#include "mainwindow/ImageHeader.h"

namespace {

// ---------------------------------------------------------------------------
// Counting without overflow
// ---------------------------------------------------------------------------

const long long kCountMax = LLONG_MAX / 4;

long long Sum(long long a, long long b)
{
    return a > kCountMax - b ? kCountMax : a + b;
}

long long Product(long long a, long long b)
{
    if (a <= 0 || b <= 0)
        return 0;
    return a > kCountMax / b ? kCountMax : a * b;
}

// A picture's pixels as the work counts them: none for a size the toolkit
// cannot create, at most the limit (a larger picture is refused anyway).
long long Pixels(long long width, long long height, long long limit)
{
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return 0;
    return std::min(Product(width, height), limit);
}

unsigned Le16(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}

std::uint32_t Le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

unsigned Be16(const unsigned char* p)
{
    return (p[0] << 8) | p[1];
}

std::uint32_t Be32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// How many blocks, chunks or header bytes a reader walks, and how many
// icons of an animated cursor it reads, before it gives up and counts the
// file as unknown: far more than any valid file has, and still quick.
const long long kMaxSteps = 1 << 22;
const long long kMaxIcons = 1 << 14;

// The outcome of a reader: the work, or unknown when the file could not be
// read far enough to tell.
struct Reading {
    bool known = true;
    DecodeWork work;
};

Reading Unknown()
{
    Reading r;
    r.known = false;
    return r;
}

// ---------------------------------------------------------------------------
// One reader per handler
// ---------------------------------------------------------------------------

// GIF: the decoder sees the file up to the end of its first picture, the
// one shown (LoadWithHandler).
Reading GifWork(int fd, long long limit)
{
    Reading r;
    GifShownFrame frame;
    if (FindGifShownFrame(fd, &frame))
        r.work.pixels = Pixels(frame.width, frame.height, limit);
    return r;
}

// PNM: read as the toolkit's decoder reads it, which ignores the rest of
// the line after "P2", "P3", "P5" or "P6". The ASCII kinds parse the whole
// file as numbers, the most a byte costs: their bytes count as text.
class PnmHeader {
public:
    explicit PnmHeader(int fd) : m_in(fd, 0) {}

    // Lines that start with '#'.
    bool SkipComments()
    {
        while (m_in.Peek() == '#')
            if (!SkipLine())
                return false;
        return true;
    }

    // Up to and past the end of the line: "\n", "\r" or "\r\n".
    bool SkipLine()
    {
        for (int c; (c = m_in.Get()) >= 0;) {
            if (++m_steps > kMaxSteps)
                return false;
            if (c == '\n')
                return true;
            if (c == '\r') {
                if (m_in.Peek() == '\n')
                    m_in.Get();
                return true;
            }
        }
        return true;
    }

    int Get() { return m_in.Get(); }

    // A number as the toolkit reads a word: blanks and line ends skipped,
    // then the leading digits of the word; false when the header runs on
    // past any reasonable length.
    bool Number(long long* value)
    {
        int c;
        while ((c = m_in.Peek()) == ' ' || c == '\t' || c == '\n' || c == '\r') {
            m_in.Get();
            if (++m_steps > kMaxSteps)
                return false;
        }
        *value = 0;
        bool digits = true;
        if (m_in.Peek() == '+')
            m_in.Get();
        while ((c = m_in.Peek()) >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            m_in.Get();
            if (++m_steps > kMaxSteps)
                return false;
            if (c < '0' || c > '9')
                digits = false;
            else if (digits)
                *value = std::min(*value * 10 + (c - '0'), 1LL << 40);
        }
        return true;
    }

private:
    FileScanner m_in;
    long long m_steps = 0;
};

Reading PnmWork(int fd, long long fileSize, long long limit)
{
    PnmHeader header(fd);
    Reading r;
    if (!header.SkipComments())
        return Unknown();
    const int p = header.Get(), kind = header.Get();
    if (p != 'P' || (kind != '2' && kind != '3' && kind != '5' && kind != '6'))
        return r;
    long long width = 0, height = 0;
    if (!header.SkipLine() || !header.SkipComments() || !header.Number(&width) || !header.Number(&height))
        return Unknown();
    r.work.pixels = Pixels(width, height, limit);
    if (kind == '2' || kind == '3')
        r.work.textBytes = fileSize;
    return r;
}

// BMP: the size in the fixed fields the refusal reads too.
Reading BmpWork(const unsigned char* head, std::size_t n, long long limit)
{
    Reading r;
    long long width = 0, height = 0;
    if (!ReadBmpSize(head, n, &width, &height))
        return r; // not a BMP, or a header too short to decode
    r.work.pixels = Pixels(width, height, limit);
    return r;
}

// PCX: what the toolkit's decoder accepts, which is more than the refusal
// reads a size from (any version from 5 on, with or without compression).
// Every row unpacks the bytes the header gives each plane, however narrow
// the picture; run-length coded, a run of two bytes gives at most 63 of
// them, and the decoder makes up runs of 63 past the end of the file.
Reading PcxWork(int fd, long long fileSize, long long limit)
{
    unsigned char head[128];
    Reading r;
    if (ReadAt(fd, head, sizeof head, 0) != static_cast<long long>(sizeof head) || head[0] != 0x0A ||
        head[1] < 5 || head[3] != 8 || (head[65] != 1 && head[65] != 3))
        return r;
    // Unsigned, as the toolkit computes them: a maximum below the minimum
    // gives a size no picture can have.
    const std::uint32_t width = Le16(head + 8) - Le16(head + 4) + 1u;
    const std::uint32_t height = Le16(head + 10) - Le16(head + 6) + 1u;
    r.work.pixels = Pixels(width, height, limit);
    if (r.work.pixels == 0 || head[2] == 0)
        return r; // nothing decoded, or rows read as they stand
    r.work.unpackedBytes = Product(Product(Le16(head + 66), head[65]), height);
    if (r.work.unpackedBytes > Product(fileSize - 128, 63) / 2)
        r.work.excess = DecodeWork::BeyondItsBytes;
    return r;
}

// TGA: the handler's recognition, then the size (the handler is given no
// origin to take off it, LoadWithHandler).
Reading TgaWork(const unsigned char* head, std::size_t n, long long limit)
{
    Reading r;
    if (n < 18)
        return r; // no header to decode
    const unsigned colourType = head[1], imageType = head[2], bits = head[16];
    if (colourType > 1 || imageType == 0 || imageType == 32 || imageType == 33 ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return r;
    r.work.pixels = Pixels(Le16(head + 12), Le16(head + 14), limit);
    return r;
}

// IFF: the chunks up to the body, whose size the last BMHD chunk before it
// gives. The decoder reads every plane of every pixel from the body's rows
// (each row a line of bytes for each plane), or from the rows ByteRun1
// unpacks them to, two bytes giving at most 128; it unpacks the whole
// picture's rows, whether the body holds them or not.
Reading IffWork(int fd, long long fileSize, long long limit)
{
    FileScanner in(fd, 0);
    unsigned char head[12];
    Reading r;
    if (!in.Read(head, sizeof head) || std::memcmp(head, "FORM", 4) != 0 || std::memcmp(head + 8, "ILBM", 4) != 0)
        return r;
    long long width = -1, height = 0, planes = 0;
    bool packed = false;
    for (long long step = 0; step < kMaxSteps && in.Offset() + 8 <= fileSize; ++step) {
        unsigned char chunk[8];
        if (!in.Read(chunk, sizeof chunk))
            return r;
        // Rounded up to even as the toolkit does it, 0xFFFFFFFF to 0.
        const long long size = (static_cast<long long>(Be32(chunk + 4)) + 1) & 0xFFFFFFFELL;
        if (std::memcmp(chunk, "BODY", 4) == 0) {
            if (width < 0)
                return r;
            r.work.pixels = Pixels(width, height, limit);
            // The body as the decoder takes it: cut by the end of the file,
            // then from the chunk's own start.
            const long long start = in.Offset() - 8;
            const long long body = start + 8 + size > fileSize ? fileSize - start : size;
            const long long unpacked = Product(Product((width + 15) / 16 * 2, planes), height);
            r.work.unpackedBytes = packed ? unpacked : std::min(unpacked, body);
            if (packed && unpacked > Product(body, 64))
                r.work.excess = DecodeWork::BeyondItsBytes;
            return r;
        }
        if (std::memcmp(chunk, "BMHD", 4) == 0) {
            unsigned char fields[11];
            if (size < 14 || in.Offset() + size > fileSize || !in.Read(fields, sizeof fields))
                return r;
            width = Be16(fields);
            height = Be16(fields + 2);
            planes = fields[8];
            packed = fields[10] == 1;
            in.Skip(size - static_cast<long long>(sizeof fields));
        } else {
            in.Skip(size);
        }
    }
    return in.Offset() + 8 > fileSize ? r : Unknown();
}

// The most pixels a byte of a PNG's data can give: deflate's longest match
// for each few bits, 1032 bytes from one, of one bit a pixel.
const long long kPngPixelsPerByte = 1032 * 8;

// ICO and CUR: the image the toolkit picks from the directory (the widest,
// then the one with most colours, the last of equals), either a PNG or a
// DIB. An icon of more than 256 colours has its colours counted in a hash
// table to find one for its mask, and only as far as its bytes (up to
// `end`) hold them. With `ownBytes`, every pixel needs bytes of its own
// before `end` too: a DIB's pixel takes a bit of colour and a bit of mask
// at least, a PNG's at least what deflate makes of a bit.
Reading IconWork(int fd, long long start, long long end, int iconType, long long limit, long long& steps,
                 bool ownBytes)
{
    unsigned char dir[6];
    Reading r;
    if (ReadAt(fd, dir, sizeof dir, start) != static_cast<long long>(sizeof dir))
        return r;
    const unsigned count = Le16(dir + 4);
    if (iconType != 0 && (Le16(dir) != 0 || static_cast<int>(Le16(dir + 2)) != iconType || count == 0))
        return r;
    FileScanner in(fd, start + 6);
    unsigned widest = 0, colours = 0;
    long long chosen = -1;
    for (unsigned i = 0; i < count; ++i) {
        unsigned char entry[16];
        if (++steps > kMaxSteps)
            return Unknown();
        if (!in.Read(entry, sizeof entry))
            return r;
        const unsigned width = entry[0] ? entry[0] : 256;
        if (width >= widest) {
            const unsigned entryColours = entry[2] ? entry[2] : 255;
            if (entryColours >= colours) {
                chosen = start + Le32(entry + 12);
                widest = width;
                colours = entryColours;
            }
        }
    }
    // A file that ends before the image's header is one the toolkit gives
    // up on too.
    unsigned char image[24];
    if (chosen < 0 || ReadAt(fd, image, sizeof image, chosen) != static_cast<long long>(sizeof image))
        return r;
    const long long room = std::max(0LL, end - chosen);
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(image, kPngSignature, sizeof kPngSignature) == 0) {
        r.work.pixels = Pixels(Be32(image + 16), Be32(image + 20), limit);
        if (ownBytes)
            r.work.pixels = std::min(r.work.pixels, Product(room, kPngPixelsPerByte));
        return r;
    }
    long long width, height;
    unsigned bits;
    if (Le32(image) == 12) {
        width = static_cast<std::int16_t>(Le16(image + 4));
        height = static_cast<std::int16_t>(Le16(image + 6));
        bits = Le16(image + 10);
    } else {
        width = static_cast<std::int32_t>(Le32(image + 4));
        height = static_cast<std::int32_t>(Le32(image + 8));
        bits = Le16(image + 14);
    }
    height /= 2; // the colours, then the mask
    if (width > 32767 || height > 32767)
        return r;
    const long long pixels = Pixels(width, height < 0 ? -height : height, limit);
    r.work.pixels = ownBytes ? std::min(pixels, Product(room, 4)) : pixels;
    if (bits > 8)
        r.work.hashedPixels = std::min(pixels, Product(room, 8) / bits);
    return r;
}

// ANI: a RIFF file whose "icon" chunks each hold an icon; the toolkit
// decodes them all, provided the file has an "anih" chunk. Every icon's
// directory is read where its chunk starts, so their number is bounded too.
// An icon of a real file lies within its chunk: one whose image lies
// elsewhere (the decoder follows it even backwards, to bytes another icon
// uses) gets no time of its own. The header's steps, each of which the
// decoder keeps a record for before anything else, take four bytes each in
// a real file (in its "seq " or "rate" chunk, or an icon of their own).
Reading AniWork(int fd, long long fileSize, long long limit)
{
    FileScanner in(fd, 0);
    unsigned char id[4];
    Reading r;
    if (!in.Read(id, sizeof id) || std::memcmp(id, "RIFF", 4) != 0)
        return r;
    bool header = false;
    long long step = 0, icons = 0;
    for (; step < kMaxSteps; ++step) {
        unsigned char length[4];
        if (!in.Read(length, sizeof length))
            break;
        const long long size = (static_cast<long long>(Le32(length)) + 1) & ~1LL;
        if (std::memcmp(id, "RIFF", 4) == 0 || std::memcmp(id, "LIST", 4) == 0) {
            unsigned char kind[4];
            if (!in.Read(kind, sizeof kind))
                break;
        } else {
            if (std::memcmp(id, "anih", 4) == 0) {
                unsigned char steps[4];
                if (!header && size == 36 && ReadAt(fd, steps, sizeof steps, in.Offset() + 8) == 4) {
                    r.work.steps = Le32(steps);
                    if (r.work.steps > fileSize / 4)
                        r.work.excess = DecodeWork::BeyondItsBytes;
                }
                header = true;
            } else if (std::memcmp(id, "icon", 4) == 0) {
                if (++icons > kMaxIcons)
                    return Unknown();
                const long long start = in.Offset();
                const Reading icon = IconWork(fd, start, std::min(Sum(start, size), fileSize), 0, limit, step, true);
                if (!icon.known)
                    return Unknown();
                r.work.pixels = Sum(r.work.pixels, icon.work.pixels);
                r.work.hashedPixels = Sum(r.work.hashedPixels, icon.work.hashedPixels);
            }
            in.Skip(size);
        }
        if (!in.Read(id, sizeof id))
            break;
    }
    if (step >= kMaxSteps)
        return Unknown();
    return header ? r : Reading();
}

// The four numbers of an XPM's first line, read as sscanf("%u %u %u %u")
// reads them; false when there are not four.
bool XpmValues(const std::string& line, long long values[4])
{
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        while (at < line.size() && (line[at] == ' ' || (line[at] >= '\t' && line[at] <= '\r')))
            ++at;
        if (at < line.size() && line[at] == '+')
            ++at;
        if (at >= line.size() || line[at] < '0' || line[at] > '9')
            return false;
        values[i] = 0;
        for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
            values[i] = std::min(values[i] * 10 + (line[at] - '0'), 1LL << 40);
    }
    return true;
}

// XPM: the toolkit's decoder takes out the comments, each time measuring
// and moving the rest of the text back; keeps what stands between double
// quotes, a line for each string (and for each line break within one);
// reads the size from the first line; takes the blanks out of each colour
// line's name one at a time, each moving the rest of the line; and for
// every pixel looks its key up in a hash table after measuring the whole
// row. The walk follows both passes over the text, quirks included (after
// a comment, and after a string, the next character is taken as it
// stands); the text ends at the first zero byte.
Reading XpmWork(int fd, long long limit)
{
    unsigned char magic[9];
    Reading r;
    if (ReadAt(fd, magic, sizeof magic, 0) != static_cast<long long>(sizeof magic) ||
        std::memcmp(magic, "/* XPM */", sizeof magic) != 0)
        return r;
    FileScanner text(fd, 0);
    enum { Outside, Double, Single, Comment } state = Outside;
    bool passOver = false;  // the character after a comment
    bool inString = false;  // between double quotes, as the second pass sees it
    bool skipNext = false;  // the character after a string, in that pass
    int previous = -1;
    // Closed comments and where each ends, for the bytes that follow them.
    long long comments = 0, commentEnds = 0;
    // The lines of the second pass: how many, their bytes, the longest, and
    // the line being read (its length and blanks).
    long long lines = 0, lineBytes = 0, longest = 0, length = 0, blanks = 0;
    long long values[4] = {0, 0, 0, 0};
    bool header = false;
    long long nameWork = 0;
    std::string first;
    const auto endLine = [&] {
        if (lines == 0)
            header = XpmValues(first, values);
        else if (header && lines <= values[2])
            nameWork = Sum(nameWork, Product(blanks, length));
        ++lines;
        lineBytes += length;
        longest = std::max(longest, length);
        length = blanks = 0;
    };
    int c;
    while ((c = text.Get()) > 0) {
        if (state == Comment) {
            if (c == '*' && text.Peek() == '/') {
                text.Get();
                state = Outside;
                passOver = true;
                ++comments;
                commentEnds = Sum(commentEnds, text.Offset());
            }
            continue;
        }
        if (state == Outside && !passOver && c == '/' && text.Peek() == '*') {
            text.Get();
            state = Comment;
            continue;
        }
        if (passOver)
            passOver = false;
        else if (state == Outside && (c == '"' || c == '\''))
            state = c == '"' ? Double : Single;
        else if ((state == Double && c == '"' && previous != '\\') || (state == Single && c == '\'' && previous != '\\'))
            state = Outside;
        previous = c;
        // What is left after the comments, as the second pass reads it.
        if (skipNext) {
            skipNext = false;
        } else if (!inString) {
            inString = c == '"';
        } else if (c == '"') {
            inString = false;
            skipNext = true;
            endLine();
        } else if (c == '\n') {
            endLine();
        } else {
            ++length;
            if (c == ' ')
                ++blanks;
            if (lines == 0 && first.size() < 256)
                first += static_cast<char>(c);
        }
    }
    // Every closed comment measures and moves what follows it, up to the
    // zero byte or the end of the file.
    const long long textEnd = c == 0 ? text.Offset() - 1 : text.Offset();
    const long long commentWork = Product(2, std::max(0LL, Product(comments, textEnd) - commentEnds));
    if (commentWork > kXpmCommentWorkLimit)
        r.work.excess = DecodeWork::XpmComments;
    else if (nameWork > kXpmColourNameWorkLimit)
        r.work.excess = DecodeWork::XpmColourName;
    r.work.scannedBytes = commentWork;
    if (!header)
        return r;
    const long long width = values[0], height = values[1], perPixel = values[3];
    // Only the rows the file holds are decoded.
    const long long pixels = std::min(Pixels(width, height, limit),
                                      perPixel > 0 ? lineBytes / perPixel : Product(width, lines));
    r.work.pixels = pixels;
    r.work.keyedPixels = pixels;
    r.work.scannedBytes = Sum(r.work.scannedBytes, Product(pixels, longest));
    return r;
}

// JPEG, PNG and TIFF, should a child's search reach them.
Reading InProcessWork(int fd, wxBitmapType type, const unsigned char* head, std::size_t n, long long limit)
{
    Reading r;
    if (!InProcessHandlerReads(type, head, n))
        return r;
    long long width = 0, height = 0;
    if (!ReadImageHeaderSize(fd, &width, &height))
        return Unknown();
    r.work.pixels = Pixels(width, height, limit);
    return r;
}

Reading HandlerWork(int fd, wxBitmapType type, long long limit)
{
    unsigned char head[64];
    const long long got = ReadAt(fd, head, sizeof head, 0);
    if (got < 0)
        return Unknown();
    const std::size_t n = static_cast<std::size_t>(got);
    const long long fileSize = FileSize(fd);
    switch (type) {
    case wxBITMAP_TYPE_BMP:
        return BmpWork(head, n, limit);
    case wxBITMAP_TYPE_GIF:
        return GifWork(fd, limit);
    case wxBITMAP_TYPE_PNM:
        return PnmWork(fd, fileSize, limit);
    case wxBITMAP_TYPE_PCX:
        return PcxWork(fd, fileSize, limit);
    case wxBITMAP_TYPE_TGA:
        return TgaWork(head, n, limit);
    case wxBITMAP_TYPE_IFF:
        return IffWork(fd, fileSize, limit);
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR: {
        long long steps = 0;
        return IconWork(fd, 0, fileSize, type == wxBITMAP_TYPE_ICO ? 1 : 2, limit, steps, false);
    }
    case wxBITMAP_TYPE_ANI:
        return AniWork(fd, fileSize, limit);
    case wxBITMAP_TYPE_XPM:
        return XpmWork(fd, limit);
    case wxBITMAP_TYPE_PNG:
    case wxBITMAP_TYPE_JPEG:
    case wxBITMAP_TYPE_TIFF:
        return InProcessWork(fd, type, head, n, limit);
    default:
        return Unknown();
    }
}

} // namespace

void AddDecodeWork(int fd, wxBitmapType type, long long pixelLimit, DecodeWork& work)
{
    const Reading reading = HandlerWork(fd, type, pixelLimit);
    DecodeWork added = reading.work;
    if (!reading.known) {
        added = DecodeWork();
        added.pixels = pixelLimit;
    }
    // Every frame the toolkit keeps takes at least a byte a pixel of the
    // child's memory, which holds 16 bytes for each pixel of the limit.
    const long long most = Product(pixelLimit, 16);
    work.pixels = std::min(Sum(work.pixels, added.pixels), most);
    work.textBytes = Sum(work.textBytes, added.textBytes);
    work.hashedPixels = std::min(Sum(work.hashedPixels, added.hashedPixels), most);
    work.keyedPixels = std::min(Sum(work.keyedPixels, added.keyedPixels), most);
    work.scannedBytes = Sum(work.scannedBytes, added.scannedBytes);
    work.unpackedBytes = Sum(work.unpackedBytes, added.unpackedBytes);
    work.steps = Sum(work.steps, added.steps);
    if (work.excess == DecodeWork::NoExcess)
        work.excess = added.excess;
}
