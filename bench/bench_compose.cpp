// Speed and memory of the composition for a 6000 x 4000 pair: the preview in
// a 1400 x 1000 box and in the 1:1 view (the first one, and one after a
// shift, which only mixes the kept images again), the save mode without file I/O, the rotation on
// all threads and on one, and beside them what a plain copy of the sources
// and the toolkit's rotation cost. The pixel passes' thread count is in the
// context at the top ("pixel_threads") and in a counter of each case that
// sets it; BM_Goals measures the figures of the speed goals side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "mainwindow/Compose.h"
#include "mainwindow/PairvexState.h"
#include "mainwindow/Parallel.h"
#include "mainwindow/PreviewCache.h"

namespace {

const int kWidth = 6000;
const int kHeight = 4000;
const double kImageMB = kWidth * double(kHeight) * 3 / 1e6;

// Something like a photograph: smooth gradients with a little noise, a
// clipped highlight and a black band, so that flat and busy areas both occur.
wxImage MakePhoto(unsigned seed)
{
    wxImage image(kWidth, kHeight, false);
    unsigned char* p = image.GetData();
    unsigned state = seed;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x, p += 3) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 29) - 4;
            if (y < 300 && x > 4000) {
                p[0] = p[1] = p[2] = 255;
            } else if (y > 3800) {
                p[0] = p[1] = p[2] = 0;
            } else {
                const int r = x * 255 / kWidth + noise, g = y * 255 / kHeight + noise, b = ((x + y) / 40) % 256;
                p[0] = static_cast<unsigned char>(r < 0 ? 0 : r > 255 ? 255 : r);
                p[1] = static_cast<unsigned char>(g < 0 ? 0 : g > 255 ? 255 : g);
                p[2] = static_cast<unsigned char>(b);
            }
        }
    }
    return image;
}

PairvexState& Pair()
{
    static PairvexState state;
    static bool made = false;
    if (!made) {
        state.LeftImage = MakePhoto(1);
        state.RightImage = MakePhoto(2);
        state.LeftLoaded = state.RightLoaded = state.Image3DCreated = true;
        state.PreviewWidth = 1400;
        state.PreviewHeight = 1000;
        made = true;
    }
    state.ResetOptions(2);
    state.ResizeWidth = state.ResizeHeight = 0;
    state.Image3DCreated = true;
    return state;
}

// Runs the pixel passes on `threads` threads (0: all) for one case.
class Threads {
public:
    Threads(benchmark::State& st, long threads)
    {
        PixelThreadLimit() = static_cast<int>(threads);
        st.counters["threads"] = PixelThreads();
    }
    ~Threads() { PixelThreadLimit() = 0; }
};

// The composition without the cache, as every preview paint made it before.
void BM_PreviewUncached(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.RotationAngle = st.range(0) / 1000.0;
    for (auto _ : st) {
        Composition c = ComposePipeline(state, ModePreview, StereoNone);
        benchmark::DoNotOptimize(c.base.GetData());
    }
}
BENCHMARK(BM_PreviewUncached)->Arg(0)->Arg(10)->ArgName("angle_mrad")->Unit(benchmark::kMillisecond)->UseRealTime();

// No rotation and a rotation of 0.01 on every core, and the rotation on
// one thread.
void AnglesAndThreads(benchmark::internal::Benchmark* b)
{
    b->Args({0, 0})
        ->Args({10, 0})
        ->Args({10, 1})
        ->ArgNames({"angle_mrad", "threads"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// The first preview after "Create 3D Image" or a new pair: nothing kept.
void BM_PreviewFirst(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.RotationAngle = st.range(0) / 1000.0;
    Threads threads(st, st.range(1));
    for (auto _ : st) {
        state.ForgetPreview();
        Composition c = ComposePreview(state);
        benchmark::DoNotOptimize(c.base.GetData());
    }
    state.ForgetPreview();
}
BENCHMARK(BM_PreviewFirst)->Apply(AnglesAndThreads);

// A repaint after a shift button: the kept images are mixed again.
void BM_PreviewAfterShift(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.RotationAngle = st.range(0) / 1000.0;
    Threads threads(st, st.range(1));
    ComposePreview(state);
    for (auto _ : st) {
        state.OffsetX = state.OffsetX == 0 ? 1 : 0;
        Composition c = ComposePreview(state);
        benchmark::DoNotOptimize(c.base.GetData());
    }
    state.ForgetPreview();
}
BENCHMARK(BM_PreviewAfterShift)->Apply(AnglesAndThreads);

// The 1:1 view: the first paint turns and rotates at full size; a repaint
// after a shift or a page mixes only the 1400 x 1000 part on the panel.
void BM_ActualSizeView(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.RotationAngle = 0.01;
    state.ActualSizeView = true;
    const bool first = st.range(0) != 0;
    PreviewCache& cache = PreviewCacheOf(state);
    cache.Layers(state);
    for (auto _ : st) {
        if (first)
            cache.Clear();
        state.OffsetX = state.OffsetX == 0 ? 1 : 0;
        const wxImage shown = cache.Mix(state, wxRect(2000, 1500, 1400, 1000));
        benchmark::DoNotOptimize(shown.GetData());
    }
    state.ForgetPreview();
}
BENCHMARK(BM_ActualSizeView)->Arg(1)->Arg(0)->ArgName("first")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveModeNoIO(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.RotationAngle = st.range(0) / 1000.0;
    Threads threads(st, st.range(1));
    for (auto _ : st) {
        wxImage out;
        {
            Composition c = ComposePipeline(state, ModeSave, StereoNone);
            BuildSaveImage(state, c, StereoNone, out);
        }
        benchmark::DoNotOptimize(out.GetData());
    }
}
BENCHMARK(BM_SaveModeNoIO)
    ->Args({0, 0})
    ->Args({10, 0})
    ->Args({0, 1})
    ->Args({10, 1})
    ->ArgNames({"angle_mrad", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SaveModeStereoResizeNoIO(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.ResizeWidth = 1920;
    state.ResizeHeight = 1080;
    for (auto _ : st) {
        wxImage out;
        {
            Composition c = ComposePipeline(state, ModeSave, StereoPng);
            BuildSaveImage(state, c, StereoPng, out);
        }
        benchmark::DoNotOptimize(out.GetData());
    }
}
BENCHMARK(BM_SaveModeStereoResizeNoIO)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both sources copied into buffers that were written before (no page faults).
void CopyBothSources(const PairvexState& state, std::vector<unsigned char>& a, std::vector<unsigned char>& b)
{
    std::memcpy(a.data(), state.LeftImage.GetData(), a.size());
    std::memcpy(b.data(), state.RightImage.GetData(), b.size());
    benchmark::ClobberMemory();
}

void BM_MemcpyOfBothSources(benchmark::State& st)
{
    PairvexState& state = Pair();
    const size_t bytes = size_t(kWidth) * kHeight * 3;
    std::vector<unsigned char> a(bytes), b(bytes);
    for (auto _ : st)
        CopyBothSources(state, a, b);
}
BENCHMARK(BM_MemcpyOfBothSources)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToolkitRotate(benchmark::State& st)
{
    PairvexState& state = Pair();
    for (auto _ : st) {
        wxImage r = state.LeftImage.Rotate(0.01, wxPoint(0, 0), true);
        benchmark::DoNotOptimize(r.GetData());
    }
}
BENCHMARK(BM_ToolkitRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateImage(benchmark::State& st)
{
    PairvexState& state = Pair();
    Threads threads(st, st.range(0));
    for (auto _ : st) {
        wxImage r = RotateImage(state.LeftImage, 0.01);
        benchmark::DoNotOptimize(r.GetData());
    }
}
BENCHMARK(BM_RotateImage)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateImage180(benchmark::State& st)
{
    PairvexState& state = Pair();
    Threads threads(st, st.range(0));
    for (auto _ : st) {
        wxImage r = RotateImage180(state.LeftImage);
        benchmark::DoNotOptimize(r.GetData());
    }
}
BENCHMARK(BM_RotateImage180)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The scaling into the preview: 6000 x 4000 to 1400 x 933 takes the
// nearest pixels, to 1500 x 1000 block averages.
void BM_ScaleImage(benchmark::State& st)
{
    PairvexState& state = Pair();
    Threads threads(st, st.range(1));
    const int width = static_cast<int>(st.range(0)), height = width * kHeight / kWidth;
    for (auto _ : st) {
        wxImage r = ScaleImage(state.LeftImage, width, height);
        benchmark::DoNotOptimize(r.GetData());
    }
}
BENCHMARK(BM_ScaleImage)
    ->Args({1400, 0})
    ->Args({1400, 1})
    ->Args({1500, 0})
    ->Args({1500, 1})
    ->ArgNames({"width", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The goals side by side, each figure the median of interleaved runs so
// that a neighbour's load falls on all of them alike:
// - what a rotation of 0.01 adds to a save, against the toolkit's Rotate;
// - the preview after a shift and the first preview, against a copy of
//   both sources into warm buffers.
double Milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_Goals(benchmark::State& st)
{
    PairvexState& state = Pair();
    const size_t bytes = size_t(kWidth) * kHeight * 3;
    std::vector<unsigned char> a(bytes, 1), b(bytes, 1);
    auto save = [&state](double angle) {
        state.RotationAngle = angle;
        wxImage out;
        {
            Composition c = ComposePipeline(state, ModeSave, StereoNone);
            BuildSaveImage(state, c, StereoNone, out);
        }
        benchmark::DoNotOptimize(out.GetData());
    };
    std::vector<double> save0, save10, toolkit, shift, first, copy;
    for (auto _ : st) {
        for (int run = 0; run < 7; ++run) {
            save0.push_back(Milliseconds([&] { save(0); }));
            save10.push_back(Milliseconds([&] { save(0.01); }));
            toolkit.push_back(Milliseconds([&] {
                wxImage r = state.LeftImage.Rotate(0.01, wxPoint(0, 0), true);
                benchmark::DoNotOptimize(r.GetData());
            }));
            copy.push_back(Milliseconds([&] { CopyBothSources(state, a, b); }));
            state.RotationAngle = 0.01;
            state.OffsetX = 0;
            state.ForgetPreview();
            first.push_back(Milliseconds([&] { benchmark::DoNotOptimize(ComposePreview(state).base.GetData()); }));
            state.OffsetX = 1;
            shift.push_back(Milliseconds([&] { benchmark::DoNotOptimize(ComposePreview(state).base.GetData()); }));
            state.ForgetPreview();
        }
    }
    const double added = Median(save10) - Median(save0);
    st.counters["threads"] = PixelThreads();
    st.counters["rotation_added_to_save_ms"] = added;
    st.counters["toolkit_rotate_ms"] = Median(toolkit);
    st.counters["rotation_added_per_toolkit_rotate"] = added / Median(toolkit);
    st.counters["memcpy_both_ms"] = Median(copy);
    st.counters["preview_after_shift_ms"] = Median(shift);
    st.counters["preview_after_shift_per_memcpy"] = Median(shift) / Median(copy);
    st.counters["first_preview_ms"] = Median(first);
    st.counters["first_preview_per_memcpy"] = Median(first) / Median(copy);
}
BENCHMARK(BM_Goals)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

long StatusKB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// Peak resident memory above what the process held before `setup`, during
// `work`, measured in a fresh child so that nothing earlier in this run
// counts (what `setup` keeps counts, its own peak does not).
template <typename Setup, typename Work>
double PeakGrowthMB(Setup setup, Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The thread pool of the parent does not exist in a forked child,
        // and waiting for it would wait for ever: the child works on its own
        // thread. The buffers, and so the peak, are the same.
        PixelThreadLimit() = 1;
        // Start the high-water mark at the present resident size.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = StatusKB("VmRSS:");
        setup();
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        work();
        const long peak = StatusKB("VmHWM:");
        const double mb = (peak - before) * 1024.0 / 1e6;
        if (write(fds[1], &mb, sizeof mb) != sizeof mb)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double mb = -1;
    if (read(fds[0], &mb, sizeof mb) != sizeof mb)
        mb = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return mb;
}

template <typename Work>
double PeakGrowthMB(Work work)
{
    return PeakGrowthMB([] {}, work);
}

void ReportPeak(benchmark::State& st, double growth)
{
    st.counters["extra_MB"] = growth;
    st.counters["extra_images"] = growth / kImageMB;
    st.counters["sources_MB"] = 2 * kImageMB;
    st.counters["budget_MB"] = 5 * kImageMB;
    st.counters["peak_MB"] = 2 * kImageMB + growth;
}

void BM_PeakMemorySaveMode(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.RotationAngle = st.range(0) / 1000.0;
    const StereoKind kind = static_cast<StereoKind>(st.range(1));
    if (st.range(2))
        state.ResizeWidth = 1920, state.ResizeHeight = 1080;
    state.RotateLeft180 = state.RotateRight180 = st.range(3) != 0;
    double growth = 0;
    for (auto _ : st) {
        growth = PeakGrowthMB([&] {
            wxImage out;
            Composition c = ComposePipeline(state, ModeSave, kind);
            BuildSaveImage(state, c, kind, out);
            benchmark::DoNotOptimize(out.GetData());
        });
    }
    state.RotateLeft180 = state.RotateRight180 = false;
    ReportPeak(st, growth);
}
BENCHMARK(BM_PeakMemorySaveMode)
    ->Args({0, StereoNone, 0, 0})
    ->Args({10, StereoNone, 0, 0})
    ->Args({10, StereoNone, 0, 1})
    ->Args({0, StereoPng, 0, 0})
    ->Args({10, StereoPng, 1, 0})
    ->ArgNames({"angle_mrad", "stereo", "resize", "half_turns"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A save right after a preview with rotation and both half turns, as the
// window does it: the preview keeps its images (full-size ones in the 1:1
// view), and the save must still stay within its budget.
void BM_PeakMemorySaveAfterPreview(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.RotationAngle = 0.01;
    state.RotateLeft180 = state.RotateRight180 = true;
    state.ActualSizeView = st.range(0) != 0;
    double growth = 0;
    for (auto _ : st) {
        growth = PeakGrowthMB(
            [&] {
                PreviewCache& cache = PreviewCacheOf(state);
                const ComposeLayers& layers = cache.Layers(state);
                const wxImage shown = cache.Mix(state, wxRect(0, 0, std::min(layers.base.GetWidth(), 1400),
                                                              std::min(layers.base.GetHeight(), 1000)));
                benchmark::DoNotOptimize(shown.GetData());
            },
            [&] {
                wxImage out;
                Composition c = ComposePipeline(state, ModeSave, StereoNone);
                BuildSaveImage(state, c, StereoNone, out);
                benchmark::DoNotOptimize(out.GetData());
            });
    }
    state.ForgetPreview();
    state.RotateLeft180 = state.RotateRight180 = false;
    ReportPeak(st, growth);
}
BENCHMARK(BM_PeakMemorySaveAfterPreview)->Arg(0)->Arg(1)->ArgName("actual_size")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakMemoryWholeSaveJpeg(benchmark::State& st)
{
    PairvexState& state = Pair();
    const wxString name = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-bench"));
    double growth = 0;
    for (auto _ : st)
        growth = PeakGrowthMB([&] { ComposeAndSave(state, name + wxT(".jpg")); });
    wxRemoveFile(name + wxT(".jpg"));
    wxRemoveFile(name);
    ReportPeak(st, growth);
}
BENCHMARK(BM_PeakMemoryWholeSaveJpeg)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    if (!init.IsOk())
        return 1;
    wxInitAllImageHandlers();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::AddCustomContext("pixel_threads", std::to_string(PixelThreads()));
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
