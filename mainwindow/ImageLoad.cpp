#include "mainwindow/ImageLoad.h"

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <wx/buffer.h>
#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/wfstream.h>

#include "mainwindow/Czech.h"
#include "mainwindow/ImageOps.h"
#include "mainwindow/RegularFile.h"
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

long long g_pixelLimit = kDefaultImagePixelLimit;

// Whether a w x h picture is within the limit and one the toolkit's images
// can hold.
bool WithinLimits(long long width, long long height)
{
    return RgbSizeOk(width, height) && width <= g_pixelLimit / height;
}
int g_decodeMilliseconds = 30000;

// ---------------------------------------------------------------------------
// Reading at an offset
// ---------------------------------------------------------------------------

// Up to `n` bytes at `offset`: the count read (short only at the end of the
// file), or -1 on an error.
long long ReadAt(int fd, void* buffer, std::size_t n, long long offset)
{
    unsigned char* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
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
    const off_t end = lseek(fd, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<long long>(end);
}

// ---------------------------------------------------------------------------
// Header sizes through the formats' own libraries
// ---------------------------------------------------------------------------

struct PngSource {
    int fd;
    long long offset;
};

void PngRead(png_structp png, png_bytep data, png_size_t n)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (ReadAt(source->fd, data, n, source->offset) != static_cast<long long>(n))
        png_error(png, "short file");
    source->offset += static_cast<long long>(n);
}

void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp)
{
}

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
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, PngRead);
        png_read_info(png, info);
        *width = png_get_image_width(png, info);
        *height = png_get_image_height(png, info);
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void JpegSilence(j_common_ptr)
{
}

struct JpegSource {
    jpeg_source_mgr manager;
    int fd;
    long long offset;
    JOCTET buffer[16384];
};

void JpegInitSource(j_decompress_ptr)
{
}

boolean JpegFill(j_decompress_ptr cinfo)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(cinfo->src);
    long long got = ReadAt(source->fd, source->buffer, sizeof source->buffer, source->offset);
    if (got <= 0) {
        // The end of the data reads as an end-of-image marker, as libjpeg's
        // own file reader does it.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    } else {
        source->offset += got;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void JpegSkip(j_decompress_ptr cinfo, long count)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0)
        return;
    const std::size_t n = static_cast<std::size_t>(count);
    if (n <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += n;
        source->manager.bytes_in_buffer -= n;
        return;
    }
    source->offset += static_cast<long long>(n - source->manager.bytes_in_buffer);
    source->manager.bytes_in_buffer = 0;
}

void JpegTerm(j_decompress_ptr)
{
}

bool ReadJpegSize(int fd, long long* width, long long* height)
{
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.output_message = JpegSilence;
    JpegSource* source = new JpegSource;
    volatile bool ok = false;
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        source->manager.init_source = JpegInitSource;
        source->manager.fill_input_buffer = JpegFill;
        source->manager.skip_input_data = JpegSkip;
        source->manager.resync_to_restart = jpeg_resync_to_restart;
        source->manager.term_source = JpegTerm;
        source->manager.next_input_byte = nullptr;
        source->manager.bytes_in_buffer = 0;
        source->fd = fd;
        source->offset = 0;
        cinfo.src = &source->manager;
        if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
            *width = cinfo.image_width;
            *height = cinfo.image_height;
            ok = true;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    delete source;
    return ok;
}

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
    const long long got = ReadAt(source->fd, buffer, static_cast<std::size_t>(n), source->offset);
    if (got < 0)
        return -1;
    source->offset += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    const long long delta = static_cast<long long>(offset);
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
    return 0;
}

void TiffUnmap(thandle_t, void*, toff_t)
{
}

int TiffSilence(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // handled: nothing reaches the global handlers
}

bool ReadTiffSize(int fd, long long* width, long long* height)
{
    TiffSource source = {fd, 0, FileSize(fd)};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffSilence, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffSilence, nullptr);
    TIFF* tif = TIFFClientOpenExt("image", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                  TiffMap, TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;
    // The toolkit reads the first directory, the one just read.
    uint32_t w = 0, h = 0;
    const bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1;
    TIFFClose(tif);
    if (!ok)
        return false;
    *width = w;
    *height = h;
    return true;
}

// ---------------------------------------------------------------------------
// Header sizes from fixed fields
// ---------------------------------------------------------------------------

unsigned Le16(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}

long long Le32s(const unsigned char* p)
{
    const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<long long>(static_cast<std::int32_t>(v));
}

bool ReadBmpSize(const unsigned char* head, std::size_t n, long long* width, long long* height)
{
    if (n < 26 || head[0] != 'B' || head[1] != 'M')
        return false;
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

// Whether a JPEG, PNG or TIFF handler recognises the content: the very
// bytes each of them compares.
bool InProcessHandlerReads(wxBitmapType type, const unsigned char* head, std::size_t n)
{
    return type == wxBITMAP_TYPE_PNG ? IsPngMagic(head, n) : type == wxBITMAP_TYPE_JPEG ? IsJpegMagic(head, n)
                                                                                      : IsTiffMagic(head, n);
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

// One open: the file's name and why the program itself refused it. The
// reason is logged after the toolkit's own failure line, so that the
// message box shows it first and keeps that line among the details.
struct Open {
    const wxString& name;
    wxString reason;
};

void RefuseTooLarge(Open& open, long long width, long long height)
{
    open.reason = wxString::Format(
        Cz("Obraz v souboru „%s“ má %lld x %lld bodů, víc než %lld milionů bodů, které program otevře."), open.name,
        width, height, ImagePixelLimit() / 1000000);
}

void RefuseNoPixels(Open& open)
{
    open.reason = wxString::Format(Cz("Obraz v souboru „%s“ nemá žádné body."), open.name);
}

// Whether a picture of that size may be opened.
bool SizeAccepted(Open& open, long long width, long long height)
{
    if (width <= 0 || height <= 0) {
        RefuseNoPixels(open);
        return false;
    }
    if (!WithinLimits(width, height)) {
        RefuseTooLarge(open, width, height);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Decoding in this process
// ---------------------------------------------------------------------------

// A stream over the file from its start, through a descriptor of its own
// (a dup shares the offset, which is why every use seeks first).
class FileStream {
public:
    explicit FileStream(int fd) : m_file(dup(fd))
    {
        if (m_file.IsOpened())
            m_file.Seek(0);
        m_in.reset(new wxFileInputStream(m_file));
        m_buffered.reset(new wxBufferedInputStream(*m_in));
    }
    bool IsOk() const { return m_file.IsOpened() && m_in->IsOk(); }
    wxInputStream& Stream() { return *m_buffered; }

private:
    wxFile m_file;
    std::unique_ptr<wxFileInputStream> m_in;
    std::unique_ptr<wxBufferedInputStream> m_buffered;
};

bool IsInProcessType(wxBitmapType type)
{
    return type == wxBITMAP_TYPE_PNG || type == wxBITMAP_TYPE_JPEG || type == wxBITMAP_TYPE_TIFF;
}

enum DecodeOutcome { DecodeDone, DecodeFailed, DecodeRefused };

// JPEG, PNG or TIFF content: the header's size is checked, then the
// toolkit's handler decodes. A refusal ends the open; a failure lets the
// next handler try, as the toolkit's own load does.
DecodeOutcome DecodeInProcess(int fd, Open& open, wxBitmapType type, wxImage& image)
{
    long long width = 0, height = 0;
    bool known = false;
    if (type == wxBITMAP_TYPE_PNG)
        known = ReadPngSize(fd, &width, &height);
    else if (type == wxBITMAP_TYPE_JPEG)
        known = ReadJpegSize(fd, &width, &height);
    else
        known = ReadTiffSize(fd, &width, &height);
    if (known && !SizeAccepted(open, width, height))
        return DecodeRefused;
    FileStream file(fd);
    if (!file.IsOk())
        return DecodeFailed;
    wxImage loaded;
    if (!loaded.LoadFile(file.Stream(), type, -1))
        return DecodeFailed;
    if (!SizeAccepted(open, loaded.GetWidth(), loaded.GetHeight()))
        return DecodeRefused;
    image = loaded;
    return DecodeDone;
}

// ---------------------------------------------------------------------------
// Decoding in a child process
// ---------------------------------------------------------------------------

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

// Keeps the child's log records for the parent to repeat.
class RecordingLog : public wxLog {
public:
    std::vector<std::pair<wxLogLevel, wxString>> records;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        records.emplace_back(level, message);
    }
};

void ChildAssert(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    _exit(kAssertExit);
}

void ChildDeath()
{
    _exit(kAssertExit);
}

void LimitChild()
{
    // A crash ends the child at once, leaves no core file and runs no
    // handler of the parent's (a debugger's, a sanitizer's or a fuzzer's).
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU})
        signal(sig, SIG_DFL);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = 0;
    setrlimit(RLIMIT_CORE, &limit);
    const rlim_t seconds = static_cast<rlim_t>(g_decodeMilliseconds / 1000 + 2);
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

[[noreturn]] void RunChild(int fd, wxBitmapType type, std::size_t firstHandler, int out)
{
    LimitChild();
    wxSetAssertHandler(ChildAssert);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(ChildDeath);
    RecordingLog* log = new RecordingLog;
    wxLog::SetActiveTarget(log);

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
                    if (handler->CanRead(stream) && image.LoadFile(stream, handler->GetType(), -1)) {
                        loaded = true;
                        break;
                    }
                }
                if (!loaded)
                    wxLogWarning(_("Unknown image data format."));
            } else {
                loaded = image.LoadFile(stream, type, -1);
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
        if (!WithinLimits(w, h)) {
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
    AppendU32(text, static_cast<std::uint32_t>(log->records.size()));
    for (const auto& record : log->records) {
        AppendU32(text, static_cast<std::uint32_t>(record.first));
        AppendText(text, record.second);
    }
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
    ReplyReader(int fd, int milliseconds) : m_fd(fd)
    {
        clock_gettime(CLOCK_MONOTONIC, &m_deadline);
        m_deadline.tv_sec += milliseconds / 1000;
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
    if (!reader.ReadU32(&count) || count > 100000)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t level = 0;
        wxString message;
        if (!reader.ReadU32(&level) || !reader.ReadText(&message, 1u << 20))
            return false;
        reply.records.emplace_back(static_cast<wxLogLevel>(level), message);
    }
    if (h.status != ChildLoaded)
        return true;
    const long long w = h.width, hh = h.height;
    if (!WithinLimits(w, hh) || h.paletteSize > 65536)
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

// Decodes in a child process: `type` wxBITMAP_TYPE_ANY runs the toolkit's
// handler search from handler number `firstHandler` on, any other type that
// format's handler alone.
bool DecodeIsolated(int fd, Open& open, wxBitmapType type, std::size_t firstHandler, wxImage& image)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        open.reason = wxString::Format(Cz("Obraz ze souboru „%s“ teď nelze dekódovat: systému chybí prostředky."), open.name);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        RunChild(fd, type, firstHandler, pipeFds[1]);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        open.reason = wxString::Format(Cz("Obraz ze souboru „%s“ teď nelze dekódovat: systému chybí prostředky."), open.name);
        return false;
    }

    ChildReply reply;
    ReplyReader reader(pipeFds[0], g_decodeMilliseconds);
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
    for (const auto& record : reply.records) {
        wxLogLevel level = record.first;
        if (level < wxLOG_Error)
            level = wxLOG_Error;
        else if (level > wxLOG_Trace)
            level = wxLOG_Debug;
        wxLogGeneric(level, wxT("%s"), record.second);
    }

    if (complete && exitedCleanly && reply.header.status == ChildLoaded) {
        image = ImageFromReply(reply);
        return true;
    }
    if (complete && exitedCleanly && reply.header.status == ChildTooLarge) {
        if (reply.header.width <= 0 || reply.header.height <= 0)
            RefuseNoPixels(open);
        else
            RefuseTooLarge(open, reply.header.width, reply.header.height);
        return false;
    }
    if (complete && exitedCleanly)
        return false; // the decoder refused the file and said why
    if (timedOut)
        open.reason = wxString::Format(
            Cz("Dekódování obrazu ze souboru „%s“ trvalo příliš dlouho, a proto bylo zastaveno."), open.name);
    else
        open.reason = wxString::Format(Cz("Obraz ze souboru „%s“ se nepodařilo dekódovat: soubor je poškozený."), open.name);
    return false;
}

// ---------------------------------------------------------------------------
// The whole open
// ---------------------------------------------------------------------------

bool LoadFromDescriptor(int fd, Open& open, wxBitmapType type, wxImage& image)
{
    unsigned char head[64];
    const long long got = ReadAt(fd, head, sizeof head, 0);
    const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;

    // Formats decoded in a child get their size checked here first, so the
    // refusal can name it before a decoder takes the memory.
    long long width = 0, height = 0;
    if ((ReadBmpSize(head, n, &width, &height) || ReadGifSize(head, n, &width, &height) ||
         ReadPnmSize(head, n, &width, &height) || ReadPcxSize(head, n, &width, &height)) &&
        width > 0 && height > 0 && !WithinLimits(width, height)) {
        RefuseTooLarge(open, width, height);
        return false;
    }

    if (type != wxBITMAP_TYPE_ANY) {
        wxImageHandler* handler = wxImage::FindHandler(type);
        if (!handler) {
            wxLogWarning(_("No image handler for type %d defined."), type);
            return false;
        }
        if (!IsInProcessType(type))
            return DecodeIsolated(fd, open, type, 0, image);
        if (!InProcessHandlerReads(type, head, n)) {
            wxLogError(_("This is not a %s."), handler->GetName());
            return false;
        }
        return DecodeInProcess(fd, open, type, image) == DecodeDone;
    }

    // The toolkit's search, handler by handler in its order. Handlers whose
    // recognition only compares a few leading bytes run here; from the
    // first handler that would decode anything but JPEG, PNG or TIFF, the
    // rest of the search runs in a child.
    std::size_t index = 0;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node;
         node = node->GetNext(), ++index) {
        wxImageHandler* handler = static_cast<wxImageHandler*>(node->GetData());
        const wxBitmapType handlerType = handler->GetType();
        if (IsInProcessType(handlerType)) {
            if (!InProcessHandlerReads(handlerType, head, n))
                continue;
            const DecodeOutcome outcome = DecodeInProcess(fd, open, handlerType, image);
            if (outcome == DecodeDone)
                return true;
            if (outcome == DecodeRefused)
                return false;
            continue;
        }
        if (handlerType == wxBITMAP_TYPE_BMP && !(n >= 2 && head[0] == 'B' && head[1] == 'M'))
            continue;
        return DecodeIsolated(fd, open, wxBITMAP_TYPE_ANY, index, image);
    }
    wxLogWarning(_("Unknown image data format."));
    return false;
}

} // namespace

bool ReadImageHeaderSize(int fd, long long* width, long long* height)
{
    unsigned char head[64];
    const long long got = ReadAt(fd, head, sizeof head, 0);
    if (got <= 0)
        return false;
    const std::size_t n = static_cast<std::size_t>(got);
    if (IsPngMagic(head, n))
        return ReadPngSize(fd, width, height);
    if (IsJpegMagic(head, n))
        return ReadJpegSize(fd, width, height);
    if (IsTiffMagic(head, n))
        return ReadTiffSize(fd, width, height);
    return ReadBmpSize(head, n, width, height) || ReadGifSize(head, n, width, height) ||
           ReadPnmSize(head, n, width, height) || ReadPcxSize(head, n, width, height);
}

bool LoadImageFile(const wxString& name, wxBitmapType type, wxImage& image)
{
    Open open = {name, wxString()};
    wxImage loaded;
    RegularFileError error;
    const int fd = OpenRegularFile(name, &error);
    bool ok = false;
    if (fd < 0) {
        if (error == RegularFileNotRegular)
            open.reason =
                wxString::Format(Cz("„%s“ není soubor, ale složka, roura nebo zařízení; obraz z něj nelze otevřít."), name);
        else
            wxLogSysError(errno, _("can't open file '%s'"), name);
    } else {
        ok = LoadFromDescriptor(fd, open, type, loaded);
        close(fd);
    }
    if (!ok) {
        wxLogError(_("Failed to load image from file \"%s\"."), name);
        if (!open.reason.empty())
            wxLogError(wxT("%s"), open.reason);
        return false;
    }
    image = loaded;
    return true;
}

long long ImagePixelLimit()
{
    return g_pixelLimit;
}

void SetImagePixelLimit(long long pixels)
{
    g_pixelLimit = pixels > 0 ? pixels : kDefaultImagePixelLimit;
}

int IsolatedDecodeTimeLimit()
{
    return g_decodeMilliseconds;
}

void SetIsolatedDecodeTimeLimit(int milliseconds)
{
    g_decodeMilliseconds = milliseconds > 0 ? milliseconds : 30000;
}
