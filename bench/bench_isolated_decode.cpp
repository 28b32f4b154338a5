// Decoding in a child process, end to end (the work read from the headers,
// the fork, the toolkit's decoder, the reply and its copy), for the slowest
// valid files of each format decoded there, beside the toolkit's own decoder
// in this process. Each case reports its time per pixel and per file byte,
// the budget the child gets, and "room": the budget over the time, which
// must stay above 3 (a machine three times slower) with some to spare.
// BM_ChildFixedCost gives what the smallest file costs, the budget's floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <png.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "mainwindow/DecodeWork.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/IsolatedDecode.h"
#include "tests/HostileFiles.h"

namespace {

// ---------------------------------------------------------------------------
// Worst-case files
// ---------------------------------------------------------------------------

std::uint32_t Noise()
{
    static std::uint32_t x = 2463534242u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

void NoiseBytes(std::string& s, std::size_t n)
{
    const std::size_t at = s.size();
    s.resize(at + n);
    for (std::size_t i = 0; i < n; ++i)
        s[at + i] = static_cast<char>(Noise() >> 24);
}

// ASCII PNM: every sample written with `format`, random up to `maxval`.
std::string AsciiPnm(int w, int h, char kind, const char* format, int maxval)
{
    std::string f = std::string("P") + kind + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                    std::to_string(maxval) + "\n";
    const long long samples = static_cast<long long>(w) * h * (kind == '3' ? 3 : 1);
    char value[32];
    for (long long i = 0; i < samples; ++i) {
        std::snprintf(value, sizeof value, format, static_cast<int>(Noise() % (maxval + 1)));
        f += value;
        if (i % 16 == 15)
            f += '\n';
    }
    return f;
}

std::string BinaryPnm(int w, int h, char kind, int maxval)
{
    std::string f = std::string("P") + kind + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                    std::to_string(maxval) + "\n";
    const long long samples = static_cast<long long>(w) * h * (kind == '6' ? 3 : 1);
    for (long long i = 0; i < samples; ++i)
        f += static_cast<char>(Noise() % (maxval + 1));
    return f;
}

// A DIB header (40 bytes) and palette, for BMP files and icons.
std::string Dib(int w, int h, int bits, int compression, std::size_t dataBytes)
{
    std::string dib;
    Le32(dib, 40);
    Le32(dib, w);
    Le32(dib, h);
    Le16(dib, 1);
    Le16(dib, bits);
    Le32(dib, compression);
    Le32(dib, static_cast<std::uint32_t>(dataBytes));
    Le32(dib, 2835);
    Le32(dib, 2835);
    Le32(dib, bits <= 8 ? 1 << bits : 0);
    Le32(dib, 0);
    for (int i = 0; bits <= 8 && i < (1 << bits); ++i)
        Le32(dib, Noise() & 0xFFFFFF);
    return dib;
}

std::string BmpFile(const std::string& dib, const std::string& data)
{
    std::string f = "BM";
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + dib.size());
    Le32(f, static_cast<std::uint32_t>(offset + data.size()));
    Le32(f, 0);
    Le32(f, offset);
    return f + dib + data;
}

std::string Bmp(int w, int h, int bits)
{
    std::string data;
    NoiseBytes(data, static_cast<std::size_t>((w * bits + 31) / 32 * 4) * h);
    return BmpFile(Dib(w, h, bits, 0, data.size()), data);
}

// RLE: every pixel a run of its own (the most work a byte), or no pixel at
// all (the end-of-bitmap mark alone: only the picture's fill).
std::string RleBmp(int w, int h, int bits, bool runsOfOne)
{
    std::string data;
    if (runsOfOne) {
        data.reserve(static_cast<std::size_t>(w + 1) * h * 2);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                data += '\x01';
                data += static_cast<char>(Noise() >> 24);
            }
            data += std::string(2, '\0');
        }
    }
    data += std::string("\x00\x01", 2);
    return BmpFile(Dib(w, h, bits, bits == 8 ? 1 : 2, data.size()), data);
}

// 8-bit GIF data: one code per pixel (clear codes keep the codes at 9
// bits), or a flat picture in the longest strings the decoder's table holds.
std::string GifData(long long pixels, bool flat)
{
    if (flat)
        return FlatGifData(pixels);
    const int clear = 256, end = 257;
    GifCodes codes;
    codes.Put(clear, 9);
    for (long long i = 0; i < pixels; ++i) {
        codes.Put(Noise() >> 24, 9);
        if (i % 250 == 249)
            codes.Put(clear, 9);
    }
    codes.Put(end, 9);
    return '\x08' + codes.Blocks();
}

std::string Gif(int w, int h, bool flat, int frames)
{
    std::string f = "GIF89a";
    Le16(f, w);
    Le16(f, h);
    f += '\xF7';
    f += std::string(2, '\0');
    NoiseBytes(f, 768);
    const std::string data = GifData(static_cast<long long>(w) * h, flat);
    for (int i = 0; i < frames; ++i) {
        f += ',';
        Le16(f, 0);
        Le16(f, 0);
        Le16(f, w);
        Le16(f, h);
        f += '\0';
        f += data;
    }
    return f + ';';
}

// 24-bit PCX whose every byte needs a run pair (the most work a byte), or
// in runs of 63 (the most bytes unpacked a byte).
std::string Pcx(int w, int h, int run)
{
    std::string f(128, '\0');
    const int perLine = w + (w & 1);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    f[8] = static_cast<char>((w - 1) & 255);
    f[9] = static_cast<char>((w - 1) >> 8);
    f[10] = static_cast<char>((h - 1) & 255);
    f[11] = static_cast<char>((h - 1) >> 8);
    f[65] = 3;
    f[66] = static_cast<char>(perLine & 255);
    f[67] = static_cast<char>(perLine >> 8);
    f.reserve(128 + static_cast<std::size_t>(perLine) * 3 * h * 2 / run);
    for (long long row = 0; row < 3LL * h; ++row)
        for (int left = perLine; left > 0; left -= run) {
            f += static_cast<char>(0xC0 | std::min(run, left));
            f += static_cast<char>(0xC0 | (Noise() >> 26));
        }
    return f;
}

// 32-bit RLE TGA: every pixel a repeat packet of one (the most work a
// byte), or packets of 128 (the least).
std::string RleTga(int w, int h, int bits, bool mapped, int run)
{
    std::string f;
    f += '\0';
    f += mapped ? '\x01' : '\0';
    f += mapped ? '\x09' : '\x0A';
    Le16(f, 0);
    Le16(f, mapped ? 256 : 0);
    f += mapped ? '\x18' : '\0';
    Le32(f, 0);
    Le16(f, w);
    Le16(f, h);
    f += static_cast<char>(bits);
    f += '\0';
    if (mapped)
        NoiseBytes(f, 768);
    const int size = bits / 8;
    for (long long left = static_cast<long long>(w) * h; left > 0; left -= run) {
        f += static_cast<char>(0x80 | (std::min<long long>(run, left) - 1));
        NoiseBytes(f, size);
    }
    return f;
}

// ILBM, ByteRun1 literal runs (the most work a byte of pixels), or
// repeated runs of 128 (the most bytes unpacked a byte).
std::string Iff(int w, int h, int planes, bool repeated)
{
    const int lineBytes = ((w + 15) >> 4) << 1;
    std::string body;
    for (int y = 0; y < h; ++y)
        for (int p = 0; p < planes; ++p)
            for (int x = 0; x < lineBytes; x += 128) {
                const int n = std::min(128, lineBytes - x);
                if (repeated) {
                    body += static_cast<char>(257 - n);
                    NoiseBytes(body, 1);
                } else {
                    body += static_cast<char>(n - 1);
                    NoiseBytes(body, n);
                }
            }
    std::string palette;
    NoiseBytes(palette, 768);
    return PackedIlbm(w, h, planes, palette, body);
}

// An icon of one image (a DIB with its mask, or a PNG).
std::string Icon(int w, int h, const std::string& image)
{
    std::string f;
    Le16(f, 0);
    Le16(f, 1);
    Le16(f, 1);
    f += static_cast<char>(w >= 256 ? 0 : w);
    f += static_cast<char>(h >= 256 ? 0 : h);
    f += std::string(2, '\0');
    Le16(f, 1);
    Le16(f, 32);
    Le32(f, static_cast<std::uint32_t>(image.size()));
    Le32(f, 22);
    return f + image;
}

// A 32-bit icon in random colours: each counted in a hash table.
std::string DibIcon(int w, int h)
{
    std::string data;
    NoiseBytes(data, static_cast<std::size_t>(w) * h * 4 + static_cast<std::size_t>((w + 31) / 32 * 4) * h);
    return Icon(w, h, Dib(w, h * 2, 32, 0, data.size()) + data);
}

void PngWrite(png_structp png, png_bytep data, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void PngFlush(png_structp)
{
}

// The slowest PNG per pixel for the toolkit: 16-bit RGBA, interlaced.
std::string PngIcon(int w, int h)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, w, h, 16, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_PAETH);
    png_write_info(png, info);
    std::string row;
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            row.clear();
            NoiseBytes(row, static_cast<std::size_t>(w) * 8);
            png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return Icon(w, h, out);
}

std::string Ani(int frames, int w, int h)
{
    return AniFile(std::vector<std::string>(static_cast<std::size_t>(frames), DibIcon(w, h)), true);
}

// An animated cursor of one small frame shown in `steps` steps, their
// order in a "seq " chunk: the fewest bytes a step takes.
std::string AniSteps(std::uint32_t steps)
{
    return AniFile({DibIcon(16, 16)}, true, steps, true);
}

// XPM with `colours` keys of `perPixel` characters, optionally a comment
// before every row.
std::string Xpm(int w, int h, int perPixel, int colours, bool comments)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::string> keys;
    for (int i = 0; i < colours; ++i) {
        std::string key;
        for (int c = 0, v = i; c < perPixel; ++c, v /= 62)
            key += kChars[v % 62];
        keys.push_back(key);
    }
    std::string f = "/* XPM */\nstatic char *picture[] = {\n\"" + std::to_string(w) + " " + std::to_string(h) +
                    " " + std::to_string(colours) + " " + std::to_string(perPixel) + "\",\n";
    char colour[32];
    for (const std::string& key : keys) {
        std::snprintf(colour, sizeof colour, " c #%06X", static_cast<unsigned>(Noise() & 0xFFFFFF));
        f += "\"" + key + colour + "\",\n";
    }
    for (int y = 0; y < h; ++y) {
        if (comments)
            f += "/* row */";
        f += '"';
        for (int x = 0; x < w; ++x)
            f += keys[Noise() % colours];
        f += "\",\n";
    }
    return f + "};\n";
}

// ---------------------------------------------------------------------------
// The cases
// ---------------------------------------------------------------------------

struct Case {
    const char* name;
    std::function<std::string()> make;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"P3_random_samples", [] { return AsciiPnm(2500, 2500, '3', "%d ", 255); }},
        {"P3_maxval_65535", [] { return AsciiPnm(2000, 2000, '3', "%d ", 65535); }},
        {"P2_zero_padded", [] { return AsciiPnm(3000, 3000, '2', "%010d ", 255); }},
        {"P5_maxval_100", [] { return BinaryPnm(8000, 8000, '5', 100); }},
        {"P6_maxval_100", [] { return BinaryPnm(8000, 8000, '6', 100); }},
        {"BMP_1bit", [] { return Bmp(12000, 12000, 1); }},
        {"BMP_24bit", [] { return Bmp(8000, 8000, 24); }},
        {"BMP_32bit", [] { return Bmp(7000, 7000, 32); }},
        {"BMP_RLE8_runs_of_one", [] { return RleBmp(8000, 8000, 8, true); }},
        {"BMP_RLE4_runs_of_one", [] { return RleBmp(8000, 8000, 4, true); }},
        {"BMP_RLE8_fill_only", [] { return RleBmp(12000, 12000, 8, false); }},
        {"GIF_code_per_pixel", [] { return Gif(8000, 8000, false, 1); }},
        {"GIF_flat", [] { return Gif(12000, 12000, true, 1); }},
        {"GIF_flat_10_frames", [] { return Gif(5000, 5000, true, 10); }},
        {"PCX_24bit_pairs", [] { return Pcx(5000, 5000, 1); }},
        {"PCX_24bit_runs_of_63", [] { return Pcx(12000, 12000, 63); }},
        {"TGA_RLE32_runs_of_one", [] { return RleTga(6000, 6000, 32, false, 1); }},
        {"TGA_RLE_mapped_runs_of_one", [] { return RleTga(8000, 8000, 8, true, 1); }},
        {"TGA_RLE32_runs_of_128", [] { return RleTga(12000, 12000, 32, false, 128); }},
        {"IFF_8_planes", [] { return Iff(7000, 7000, 8, false); }},
        {"IFF_24_planes", [] { return Iff(6000, 6000, 24, false); }},
        {"IFF_1_plane", [] { return Iff(12000, 12000, 1, false); }},
        {"IFF_24_planes_runs_of_128", [] { return Iff(8000, 8000, 24, true); }},
        {"IFF_32_planes_runs_of_128", [] { return Iff(8000, 8000, 32, true); }},
        {"ICO_DIB32_random_colours", [] { return DibIcon(3000, 3000); }},
        {"ICO_PNG_RGBA16_interlaced", [] { return PngIcon(5000, 5000); }},
        {"ANI_8_DIB32_frames", [] { return Ani(8, 1000, 1000); }},
        {"ANI_10M_steps", [] { return AniSteps(10000000); }},
        {"XPM_1_char", [] { return Xpm(2000, 2000, 1, 62, false); }},
        {"XPM_4_chars_wide_rows", [] { return Xpm(16384, 150, 4, 60000, false); }},
        {"XPM_comment_per_row", [] { return Xpm(2000, 3000, 1, 62, true); }},
    };
    return cases;
}

wxString CaseFile(const Case& c)
{
    return wxFileName::GetTempDir() + wxT("/pairvex-bench-") + c.name;
}

bool WriteCase(const Case& c)
{
    const std::string bytes = c.make();
    FILE* f = std::fopen(CaseFile(c).fn_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The work the child's budget is computed from, as the open computes it.
DecodeWork CaseWork(const Case& c)
{
    DecodeWork work;
    const int fd = open(CaseFile(c).fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return work;
    work.fileBytes = lseek(fd, 0, SEEK_END);
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext())
        AddDecodeWork(fd, static_cast<wxImageHandler*>(node->GetData())->GetType(), ImagePixelLimit(), work);
    close(fd);
    return work;
}

void Report(benchmark::State& st, const Case& c, double seconds, double childSeconds = 0)
{
    const DecodeWork work = CaseWork(c);
    const double budget = IsolatedDecodeBudget(work) / 1000.0;
    st.counters["ns/pixel"] = seconds * 1e9 / static_cast<double>(work.pixels);
    st.counters["ns/byte"] = seconds * 1e9 / static_cast<double>(work.fileBytes);
    st.counters["budget_s"] = budget;
    st.counters["room"] = budget / seconds;
    if (childSeconds > 0)
        st.counters["child_cpu_s"] = childSeconds;
}

// Processor time of the children that ended, user and system.
double ChildSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The open as the program makes it: the budget's own override lifted, so
// that the time is the decoding's.
void Isolated(benchmark::State& st, const Case& c)
{
    if (!WriteCase(c)) {
        st.SkipWithError("cannot write the file");
        return;
    }
    SetIsolatedDecodeTimeLimit(24 * 3600 * 1000);
    double seconds = 0, childSeconds = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        const double childStart = ChildSeconds();
        wxImage image;
        if (!LoadImageFile(CaseFile(c), wxBITMAP_TYPE_ANY, image))
            st.SkipWithError("not loaded");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        childSeconds = ChildSeconds() - childStart;
    }
    SetIsolatedDecodeTimeLimit(0);
    Report(st, c, seconds, childSeconds);
    wxRemoveFile(CaseFile(c));
}

void Toolkit(benchmark::State& st, const Case& c)
{
    if (!WriteCase(c)) {
        st.SkipWithError("cannot write the file");
        return;
    }
    double seconds = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        wxImage image;
        if (!image.LoadFile(CaseFile(c), wxBITMAP_TYPE_ANY))
            st.SkipWithError("not loaded");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(st, c, seconds);
    wxRemoveFile(CaseFile(c));
}

// The child's fixed cost: the open of a 16 x 16 BMP, from a process that
// holds as many megabytes as the argument (the fork copies their page
// tables), which the budget's floor leaves room for.
void BM_ChildFixedCost(benchmark::State& st)
{
    const wxString name = wxFileName::GetTempDir() + wxT("/pairvex-bench-fixed.bmp");
    if (!wxImage(16, 16).SaveFile(name, wxBITMAP_TYPE_BMP)) {
        st.SkipWithError("cannot write the file");
        return;
    }
    std::vector<char> held(static_cast<std::size_t>(st.range(0)) << 20, 1);
    benchmark::DoNotOptimize(held.data());
    for (auto _ : st) {
        wxImage image;
        if (!LoadImageFile(name, wxBITMAP_TYPE_ANY, image))
            st.SkipWithError("not loaded");
    }
    wxRemoveFile(name);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);
    for (const Case& c : Cases()) {
        benchmark::RegisterBenchmark((std::string("BM_Isolated/") + c.name).c_str(), Isolated, c)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_Toolkit/") + c.name).c_str(), Toolkit, c)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_ChildFixedCost", BM_ChildFixedCost)
        ->Arg(0)
        ->Arg(1024)
        ->Arg(4096)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
