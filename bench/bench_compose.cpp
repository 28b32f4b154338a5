// Speed and memory of the composition for a 6000 x 4000 pair: one preview
// repaint in a 1400 x 1000 box, the save mode without file I/O, and beside
// them what a plain copy of the sources and the toolkit's rotation cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

void BM_PreviewFitted(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.RotationAngle = st.range(0) / 1000.0;
    for (auto _ : st) {
        Composition c = ComposePipeline(state, ModePreview, StereoNone);
        benchmark::DoNotOptimize(c.base.GetData());
    }
}
BENCHMARK(BM_PreviewFitted)->Arg(0)->Arg(10)->ArgName("angle_mrad")->Unit(benchmark::kMillisecond);

void BM_SaveModeNoIO(benchmark::State& st)
{
    PairvexState& state = Pair();
    state.RotationAngle = st.range(0) / 1000.0;
    for (auto _ : st) {
        wxImage out;
        {
            Composition c = ComposePipeline(state, ModeSave, StereoNone);
            BuildSaveImage(state, c, StereoNone, out);
        }
        benchmark::DoNotOptimize(out.GetData());
    }
}
BENCHMARK(BM_SaveModeNoIO)->Arg(0)->Arg(10)->ArgName("angle_mrad")->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_SaveModeStereoResizeNoIO)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfBothSources(benchmark::State& st)
{
    PairvexState& state = Pair();
    const size_t bytes = size_t(kWidth) * kHeight * 3;
    std::vector<unsigned char> a(bytes), b(bytes);
    for (auto _ : st) {
        std::memcpy(a.data(), state.LeftImage.GetData(), bytes);
        std::memcpy(b.data(), state.RightImage.GetData(), bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOfBothSources)->Unit(benchmark::kMillisecond);

void BM_ToolkitRotate(benchmark::State& st)
{
    PairvexState& state = Pair();
    for (auto _ : st) {
        wxImage r = state.LeftImage.Rotate(0.01, wxPoint(0, 0), true);
        benchmark::DoNotOptimize(r.GetData());
    }
}
BENCHMARK(BM_ToolkitRotate)->Unit(benchmark::kMillisecond);

void BM_RotateImage(benchmark::State& st)
{
    PairvexState& state = Pair();
    for (auto _ : st) {
        wxImage r = RotateImage(state.LeftImage, 0.01);
        benchmark::DoNotOptimize(r.GetData());
    }
}
BENCHMARK(BM_RotateImage)->Unit(benchmark::kMillisecond);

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

// Peak resident memory above what the process held before, measured in a
// fresh child so that nothing earlier in this run counts.
template <typename Work>
double PeakGrowthMB(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Start the high-water mark at the present resident size.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = StatusKB("VmRSS:");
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
    double growth = 0;
    for (auto _ : st) {
        growth = PeakGrowthMB([&] {
            wxImage out;
            Composition c = ComposePipeline(state, ModeSave, kind);
            BuildSaveImage(state, c, kind, out);
            benchmark::DoNotOptimize(out.GetData());
        });
    }
    ReportPeak(st, growth);
}
BENCHMARK(BM_PeakMemorySaveMode)
    ->Args({0, StereoNone, 0})
    ->Args({10, StereoNone, 0})
    ->Args({0, StereoPng, 0})
    ->Args({10, StereoPng, 1})
    ->ArgNames({"angle_mrad", "stereo", "resize"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
