#include "mainwindow/IsolatedDecode.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/palette.h>

#include "mainwindow/DecoderLog.h"
#include "mainwindow/HandlerInput.h"
#include "mainwindow/ImageHeader.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/SafeFile.h"

#if defined(__SANITIZE_ADDRESS__)
#define PAIRVEX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAIRVEX_UNDER_ASAN 1
#endif
#endif

// Present only in a build with a sanitizer; it lets the child end quietly
// when a sanitizer finds a fault in a decoder, without running the death
// handlers the parent installed (a fuzzer's, which would record the input
// as its own crash).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

// Replaces every child's budget when above 0.
int g_decodeMilliseconds = 0;

const char kReplyMagic[4] = {'P', 'V', 'X', 'i'};
enum ChildStatus { ChildLoaded = 0, ChildNotLoaded = 1, ChildTooLarge = 2 };
const int kAssertExit = 3;

// The options a handler may set while loading; they travel with the pixels.
const wxString kLoadOptions[] = {
    wxIMAGE_OPTION_BMP_FORMAT,        wxIMAGE_OPTION_CUR_HOTSPOT_X,      wxIMAGE_OPTION_CUR_HOTSPOT_Y,
    wxIMAGE_OPTION_GIF_COMMENT,       wxIMAGE_OPTION_GIF_TRANSPARENCY,   wxIMAGE_OPTION_RESOLUTION,
    wxIMAGE_OPTION_RESOLUTIONX,       wxIMAGE_OPTION_RESOLUTIONY,        wxIMAGE_OPTION_RESOLUTIONUNIT,
    wxIMAGE_OPTION_ORIGINAL_WIDTH,    wxIMAGE_OPTION_ORIGINAL_HEIGHT,    wxIMAGE_OPTION_MAX_WIDTH,
    wxIMAGE_OPTION_MAX_HEIGHT,        wxIMAGE_OPTION_PNG_FORMAT,         wxIMAGE_OPTION_PNG_BITDEPTH,
    wxIMAGE_OPTION_TIFF_BITSPERSAMPLE, wxIMAGE_OPTION_TIFF_SAMPLESPERPIXEL, wxIMAGE_OPTION_TIFF_COMPRESSION,
    wxIMAGE_OPTION_TIFF_PHOTOMETRIC,  wxIMAGE_OPTION_TIFF_IMAGEDESCRIPTOR, wxIMAGE_OPTION_QUALITY,
};

struct ReplyHeader {
    char magic[4];
    std::int32_t status;
    std::int32_t width;
    std::int32_t height;
    std::int32_t type;
    std::uint8_t hasAlpha;
    std::uint8_t hasMask;
    std::uint8_t mask[3];
    std::uint8_t pad[3];
    std::uint32_t paletteSize;
    std::uint32_t textBytes; // options and log records
};

void AppendU32(std::string& out, std::uint32_t v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void AppendText(std::string& out, const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    AppendU32(out, static_cast<std::uint32_t>(utf8.length()));
    out.append(utf8.data(), utf8.length());
}

void ChildAssert(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    _exit(kAssertExit);
}

void ChildDeath()
{
    _exit(kAssertExit);
}

void LimitChild(long long milliseconds)
{
    // A crash ends the child at once, leaves no core file and runs no
    // handler of the parent's (a debugger's, a sanitizer's or a fuzzer's).
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU})
        signal(sig, SIG_DFL);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = 0;
    setrlimit(RLIMIT_CORE, &limit);
    const rlim_t seconds = static_cast<rlim_t>(milliseconds / 1000 + 2);
    limit.rlim_cur = limit.rlim_max = seconds;
    setrlimit(RLIMIT_CPU, &limit);
#ifndef PAIRVEX_UNDER_ASAN
    // Room for the largest picture that is accepted, its alpha and the
    // decoder's own buffers, above what the process already maps. (The
    // sanitizers reserve terabytes of address space, so not under them.)
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const long long mapped = static_cast<long long>(pages) * sysconf(_SC_PAGESIZE);
    const long long room = ImagePixelLimit() * 16 + (256LL << 20);
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped + room);
    setrlimit(RLIMIT_AS, &limit);
#endif
}

[[noreturn]] void RunChild(int fd, wxBitmapType type, std::size_t firstHandler, int out, long long milliseconds)
{
    LimitChild(milliseconds);
    wxSetAssertHandler(ChildAssert);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(ChildDeath);
    // What the decoder says, a few lines and a count of the rest (the
    // process ends without giving the target back).
    const DecoderLog* log = new DecoderLog;

    wxImage image;
    bool loaded = false;
    {
        FileStream file(fd);
        if (file.IsOk()) {
            wxInputStream& stream = file.Stream();
            if (type == wxBITMAP_TYPE_ANY) {
                // The rest of the toolkit's own search: each handler that
                // recognises the content tries it in turn.
                std::size_t index = 0;
                for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
                     node = node->GetNext(), ++index) {
                    if (index < firstHandler)
                        continue;
                    wxImageHandler* handler = static_cast<wxImageHandler*>(node->GetData());
                    if (handler->CanRead(stream) && LoadWithHandler(fd, stream, handler->GetType(), image)) {
                        loaded = true;
                        break;
                    }
                }
                if (!loaded)
                    wxLogWarning(_("Unknown image data format."));
            } else {
                loaded = LoadWithHandler(fd, stream, type, image);
            }
        }
    }

    ReplyHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.magic, kReplyMagic, sizeof header.magic);
    header.status = ChildNotLoaded;
    std::string text;
    if (loaded && image.IsOk()) {
        const long long w = image.GetWidth(), h = image.GetHeight();
        header.width = static_cast<std::int32_t>(w);
        header.height = static_cast<std::int32_t>(h);
        if (!ImageSizeWithinLimit(w, h)) {
            header.status = ChildTooLarge;
        } else {
            header.status = ChildLoaded;
            header.type = static_cast<std::int32_t>(image.GetType());
            header.hasAlpha = image.HasAlpha() ? 1 : 0;
            header.hasMask = image.HasMask() ? 1 : 0;
            header.mask[0] = image.GetMaskRed();
            header.mask[1] = image.GetMaskGreen();
            header.mask[2] = image.GetMaskBlue();
            if (image.HasPalette())
                header.paletteSize = static_cast<std::uint32_t>(image.GetPalette().GetColoursCount());
        }
    }
    std::uint32_t optionCount = 0;
    std::string options;
    if (header.status == ChildLoaded) {
        for (const wxString& option : kLoadOptions) {
            if (!image.HasOption(option))
                continue;
            AppendText(options, option);
            AppendText(options, image.GetOption(option));
            ++optionCount;
        }
    }
    AppendU32(text, optionCount);
    text += options;
    AppendU32(text, static_cast<std::uint32_t>(log->Kept().size()));
    for (const DecoderLog::Line& line : log->Kept()) {
        AppendU32(text, static_cast<std::uint32_t>(line.level));
        AppendText(text, line.text);
    }
    AppendU32(text, static_cast<std::uint32_t>(std::min<long long>(log->Unshown(), UINT32_MAX)));
    AppendU32(text, static_cast<std::uint32_t>(log->UnshownLevel()));
    header.textBytes = static_cast<std::uint32_t>(text.size());

    bool sent = WriteEvery(out, &header, sizeof header) == 0 && WriteEvery(out, text.data(), text.size()) == 0;
    if (sent && header.status == ChildLoaded) {
        for (std::uint32_t i = 0; i < header.paletteSize && sent; ++i) {
            unsigned char rgb[3];
            image.GetPalette().GetRGB(static_cast<int>(i), &rgb[0], &rgb[1], &rgb[2]);
            sent = WriteEvery(out, rgb, 3) == 0;
        }
        const std::size_t pixels = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height);
        sent = sent && WriteEvery(out, image.GetData(), pixels * 3) == 0;
        if (sent && header.hasAlpha)
            sent = WriteEvery(out, image.GetAlpha(), pixels) == 0;
    }
    _exit(sent ? 0 : 1);
}

// Reads the child's reply against a deadline.
class ReplyReader {
public:
    ReplyReader(int fd, long long milliseconds) : m_fd(fd)
    {
        clock_gettime(CLOCK_MONOTONIC, &m_deadline);
        m_deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
        m_deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
        if (m_deadline.tv_nsec >= 1000000000L) {
            m_deadline.tv_sec += 1;
            m_deadline.tv_nsec -= 1000000000L;
        }
    }

    bool Read(void* data, std::size_t n)
    {
        unsigned char* p = static_cast<unsigned char*>(data);
        while (n > 0) {
            if (!WaitForData())
                return false;
            const ssize_t got = read(m_fd, p, n);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0)
                return false;
            p += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

    bool ReadU32(std::uint32_t* v) { return Read(v, sizeof *v); }

    bool ReadText(wxString* text, std::size_t maxBytes)
    {
        std::uint32_t n = 0;
        if (!ReadU32(&n) || n > maxBytes)
            return false;
        std::string bytes(n, '\0');
        if (n > 0 && !Read(&bytes[0], n))
            return false;
        *text = wxString::FromUTF8(bytes.data(), bytes.size());
        return true;
    }

    // Waits for the child to close its end (it exits right after writing).
    bool WaitForEnd()
    {
        for (;;) {
            if (!WaitForData())
                return false;
            char c;
            const ssize_t got = read(m_fd, &c, 1);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return got == 0;
        }
    }

    bool TimedOut() const { return m_timedOut; }

private:
    bool WaitForData()
    {
        for (;;) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            long long left = (static_cast<long long>(m_deadline.tv_sec) - now.tv_sec) * 1000 +
                             (m_deadline.tv_nsec - now.tv_nsec) / 1000000;
            if (left <= 0) {
                m_timedOut = true;
                return false;
            }
            pollfd p = {m_fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left > 1000 ? 1000 : left));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    int m_fd;
    timespec m_deadline;
    bool m_timedOut = false;
};

struct ChildReply {
    ReplyHeader header;
    std::vector<std::pair<wxString, wxString>> options;
    std::vector<std::pair<wxLogLevel, wxString>> records;
    std::uint32_t unshown = 0; // lines the child's decoder said beyond those
    std::uint32_t unshownLevel = wxLOG_Max;
    std::vector<unsigned char> palette;
    unsigned char* rgb = nullptr;
    unsigned char* alpha = nullptr;

    ChildReply() { std::memset(&header, 0, sizeof header); }
    ~ChildReply()
    {
        std::free(rgb);
        std::free(alpha);
    }
};

bool ReadReply(ReplyReader& reader, ChildReply& reply)
{
    ReplyHeader& h = reply.header;
    if (!reader.Read(&h, sizeof h) || std::memcmp(h.magic, kReplyMagic, sizeof h.magic) != 0)
        return false;
    if (h.textBytes > (64u << 20))
        return false;
    std::uint32_t count = 0;
    if (!reader.ReadU32(&count) || count > 1000)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        wxString name, value;
        if (!reader.ReadText(&name, 1024) || !reader.ReadText(&value, 16u << 20))
            return false;
        reply.options.emplace_back(name, value);
    }
    if (!reader.ReadU32(&count) || count > DecoderLog::kKeptLines)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t level = 0;
        wxString message;
        if (!reader.ReadU32(&level) || !reader.ReadText(&message, 16 * DecoderLog::kLineLength))
            return false;
        reply.records.emplace_back(static_cast<wxLogLevel>(level), message);
    }
    if (!reader.ReadU32(&reply.unshown) || !reader.ReadU32(&reply.unshownLevel))
        return false;
    if (h.status != ChildLoaded)
        return true;
    const long long w = h.width, hh = h.height;
    if (!ImageSizeWithinLimit(w, hh) || h.paletteSize > 65536)
        return false;
    reply.palette.resize(static_cast<std::size_t>(h.paletteSize) * 3);
    if (!reply.palette.empty() && !reader.Read(reply.palette.data(), reply.palette.size()))
        return false;
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(hh);
    reply.rgb = static_cast<unsigned char*>(std::malloc(pixels * 3));
    if (!reply.rgb || !reader.Read(reply.rgb, pixels * 3))
        return false;
    if (h.hasAlpha) {
        reply.alpha = static_cast<unsigned char*>(std::malloc(pixels));
        if (!reply.alpha || !reader.Read(reply.alpha, pixels))
            return false;
    }
    return true;
}

// Builds the picture the child decoded; the reply gives up its buffers.
wxImage ImageFromReply(ChildReply& reply)
{
    const ReplyHeader& h = reply.header;
    wxImage image(h.width, h.height, reply.rgb, false);
    reply.rgb = nullptr;
    if (reply.alpha) {
        image.SetAlpha(reply.alpha, false);
        reply.alpha = nullptr;
    }
    if (h.hasMask) {
        image.SetMaskColour(h.mask[0], h.mask[1], h.mask[2]);
        image.SetMask(true);
    }
#if wxUSE_PALETTE
    if (h.paletteSize > 0) {
        const std::size_t n = h.paletteSize;
        std::vector<unsigned char> r(n), g(n), b(n);
        for (std::size_t i = 0; i < n; ++i) {
            r[i] = reply.palette[3 * i];
            g[i] = reply.palette[3 * i + 1];
            b[i] = reply.palette[3 * i + 2];
        }
        image.SetPalette(wxPalette(static_cast<int>(n), r.data(), g.data(), b.data()));
    }
#endif
    for (const auto& option : reply.options)
        image.SetOption(option.first, option.second);
    image.SetType(static_cast<wxBitmapType>(h.type));
    return image;
}

// ---------------------------------------------------------------------------
// The time a child gets
// ---------------------------------------------------------------------------

// Nanoseconds per unit of work for the slowest valid files of each format,
// end to end (the work read, the fork, the decoding, the reply and its
// copy), as bench/bench_isolated_decode.cpp measured them on a quiet
// development machine, each beyond what the units before it account for,
// rounded up. Most of the time a pixel takes is the first touch of the
// memory that holds it, here and in the child.
const double kNsPerPixel = 55;         // TGA RLE in runs of 128: 51; the end mark of a BMP alone: 31
const double kNsPerFileByte = 25;      // a BMP RLE or PCX run for every byte: 21
const double kNsPerTextByte = 60;      // ASCII PNM: up to 48 (68 beside other work)
const double kNsPerHashedPixel = 1000; // a 32-bit icon in random colours: 970
const double kNsPerKeyedPixel = 200;   // XPM of one character a pixel: 85 (180 beside other work)
const double kNsPerScannedByte = 0.05; // XPM rows measured for each pixel: up to 0.03
const double kNsPerUnpackedByte = 10;  // ILBM of 32 planes in runs of 128 beyond one of 24: 9.7
const double kNsPerStep = 30;          // a cursor's steps in a "seq " chunk beyond their bytes: 18
// Starting the child and reading its reply, for the smallest files: 1.5 ms
// from a small process, up to 160 ms from one that holds 4 GB (two of the
// largest pictures and what is made of them), whose page tables the fork
// copies (BM_ChildFixedCost); three times that on a slower machine, and
// twice again for a busy moment.
const double kBaseMilliseconds = 1000;
// The rates hold on a machine this many times slower, or with every core
// busy.
const double kSlowerMachine = 3;
// About a month: more than any file needs, and far from an overflow.
const double kMaxBudgetMilliseconds = 30.0 * 24 * 3600 * 1000;

// The work of every handler the child will try: the one asked for, or the
// toolkit's search from handler number `firstHandler` on.
DecodeWork ChildWork(int fd, wxBitmapType type, std::size_t firstHandler)
{
    DecodeWork work;
    work.fileBytes = FileSize(fd);
    const long long limit = ImagePixelLimit();
    if (type != wxBITMAP_TYPE_ANY) {
        AddDecodeWork(fd, type, limit, work);
        return work;
    }
    std::size_t index = 0;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext(), ++index) {
        if (index >= firstHandler)
            AddDecodeWork(fd, static_cast<wxImageHandler*>(node->GetData())->GetType(), limit, work);
    }
    return work;
}

} // namespace

long long IsolatedDecodeBudget(const DecodeWork& work)
{
    const double nanoseconds = kNsPerPixel * static_cast<double>(work.pixels) +
                               kNsPerFileByte * static_cast<double>(work.fileBytes) +
                               kNsPerTextByte * static_cast<double>(work.textBytes) +
                               kNsPerHashedPixel * static_cast<double>(work.hashedPixels) +
                               kNsPerKeyedPixel * static_cast<double>(work.keyedPixels) +
                               kNsPerScannedByte * static_cast<double>(work.scannedBytes) +
                               kNsPerUnpackedByte * static_cast<double>(work.unpackedBytes) +
                               kNsPerStep * static_cast<double>(work.steps);
    const double milliseconds = kBaseMilliseconds + kSlowerMachine * nanoseconds / 1e6;
    return static_cast<long long>(std::ceil(std::min(milliseconds, kMaxBudgetMilliseconds)));
}

bool DecodeIsolated(int fd, wxBitmapType type, std::size_t firstHandler, wxImage& image, ImageRefusal& refusal)
{
    const DecodeWork work = ChildWork(fd, type, firstHandler);
    // A file that would keep a decoder busy out of all proportion to its
    // picture is refused before any decoder starts.
    if (work.excess != DecodeWork::NoExcess) {
        refusal.kind = work.excess == DecodeWork::XpmComments     ? ImageRefusal::XpmComments
                       : work.excess == DecodeWork::XpmColourName ? ImageRefusal::XpmColourName
                                                                  : ImageRefusal::BeyondItsBytes;
        return false;
    }
    const long long milliseconds = g_decodeMilliseconds > 0 ? g_decodeMilliseconds : IsolatedDecodeBudget(work);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        refusal.kind = ImageRefusal::NoResources;
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        RunChild(fd, type, firstHandler, pipeFds[1], milliseconds);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        refusal.kind = ImageRefusal::NoResources;
        return false;
    }

    ChildReply reply;
    ReplyReader reader(pipeFds[0], milliseconds);
    const bool complete = ReadReply(reader, reply) && reader.WaitForEnd();
    const bool timedOut = reader.TimedOut();
    if (!complete)
        kill(pid, SIGKILL);
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;

    // What the toolkit's decoder said, as it would have said it here; never
    // at the fatal level, which would end this process.
    const auto levelHere = [](wxLogLevel level) -> wxLogLevel {
        const wxLogLevel error = wxLOG_Error, debug = wxLOG_Debug;
        return level < error ? error : level > wxLOG_Trace ? debug : level;
    };
    for (const auto& record : reply.records)
        wxLogGeneric(levelHere(record.first), wxT("%s"), record.second);
    DecoderLog::AddUnshown(reply.unshown, levelHere(reply.unshownLevel));

    if (complete && exitedCleanly && reply.header.status == ChildLoaded) {
        image = ImageFromReply(reply);
        return true;
    }
    if (complete && exitedCleanly && reply.header.status == ChildTooLarge) {
        ImageSizeAccepted(reply.header.width, reply.header.height, refusal);
        return false;
    }
    if (complete && exitedCleanly)
        return false; // the decoder refused the file and said why
    refusal.kind = timedOut ? ImageRefusal::TimedOut : ImageRefusal::Damaged;
    return false;
}

int IsolatedDecodeTimeLimit()
{
    return g_decodeMilliseconds;
}

void SetIsolatedDecodeTimeLimit(int milliseconds)
{
    g_decodeMilliseconds = milliseconds > 0 ? milliseconds : 0;
}
