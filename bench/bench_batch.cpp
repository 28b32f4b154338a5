// Batch throughput for 1920 x 1080 pairs, beside the codec floor: loading
// the two inputs and saving one output with the toolkit alone; and the batch
// with a free rotation of 0.01 beside the one without. The pixel passes'
// thread count is in the context at the top ("pixel_threads").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "BenchPictures.h"
#include "mainwindow/BatchWork.h"
#include "mainwindow/Parallel.h"

namespace {
// Each generated picture is 1920 x 1080, so every pass reads two full-HD inputs.
const int kWidth = 1920;
const int kHeight = 1080;

// Writes left0001/right0001 and left0002/right0002 as PNG into a fresh folder; each right picture
// uses seed n + 50, so the two sides of a pair differ. The destructor removes the folder and
// everything in it.
struct Inputs {
    Inputs()
    {
        // CreateTempFileName makes a file with a unique name; it is deleted and a directory of the
        // same name takes its place.
        folder = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-bench"));
        wxRemoveFile(folder);
        wxMkdir(folder);
        for (int n = 1; n <= 2; ++n) {
            PhotoLike(kWidth, kHeight, n).SaveFile(folder + wxString::Format(wxT("/left%04d.png"), n), wxBITMAP_TYPE_PNG);
            PhotoLike(kWidth, kHeight, n + 50).SaveFile(folder + wxString::Format(wxT("/right%04d.png"), n), wxBITMAP_TYPE_PNG);
        }
    }
    ~Inputs() { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }
    wxString folder;
};

// The function-local static writes the pictures once, on first use, and every case shares them
// until the program exits.
Inputs& SharedInputs()
{
    static Inputs inputs;
    return inputs;
}

// Each iteration calls RunBatchPass once with the same state and names; anything other than
// BatchPassWritten marks the case as failed.
void BatchPasses(benchmark::State& st, const wxString& extension, double angle = 0)
{
    Inputs& in = SharedInputs();
    PairvexState state;
    state.LeftLoaded = state.RightLoaded = true;
    state.OffsetX = 12;
    state.OffsetY = -3;
    state.RotationAngle = angle;
    BatchNames names;
    SplitBatchNames(in.folder + wxT("/left0001.png"), in.folder + wxT("/right0001.png"),
                    in.folder + wxT("/out0001.") + extension, names);
    for (auto _ : st) {
        if (RunBatchPass(state, names) != BatchPassWritten)
            st.SkipWithError("pass failed");
    }
    // kIsRate divides the iteration count by the elapsed time, so the counter reads as pairs per
    // second.
    st.counters["pairs/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

// Both inputs are decoded but only the left one is saved, matching one output per pair;
// DoNotOptimize keeps the right decode from being dropped.
void CodecFloor(benchmark::State& st, wxBitmapType outType, const wxString& extension)
{
    Inputs& in = SharedInputs();
    for (auto _ : st) {
        wxImage left, right;
        left.LoadFile(in.folder + wxT("/left0001.png"), wxBITMAP_TYPE_ANY);
        right.LoadFile(in.folder + wxT("/right0001.png"), wxBITMAP_TYPE_ANY);
        // Only the JPEG handler reads this quality option; the PNG save ignores it.
        left.SetOption(wxIMAGE_OPTION_QUALITY, 95);
        left.SaveFile(in.folder + wxT("/floor.") + extension, outType);
        benchmark::DoNotOptimize(right.GetData());
    }
    st.counters["pairs/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_BatchPngToJpeg(benchmark::State& st) { BatchPasses(st, wxT("jpg")); }
void BM_BatchPngToJpegRotated(benchmark::State& st) { BatchPasses(st, wxT("jpg"), 0.01); }
void BM_CodecFloorPngToJpeg(benchmark::State& st) { CodecFloor(st, wxBITMAP_TYPE_JPEG, wxT("jpg")); }
void BM_BatchPngToPng(benchmark::State& st) { BatchPasses(st, wxT("png")); }
void BM_CodecFloorPngToPng(benchmark::State& st) { CodecFloor(st, wxBITMAP_TYPE_PNG, wxT("png")); }
} // namespace

// Wall time is used because the pixel passes may run on other threads, whose work the main
// thread's CPU time would miss.
BENCHMARK(BM_BatchPngToJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchPngToJpegRotated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CodecFloorPngToJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchPngToPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CodecFloorPngToPng)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    wxInitializer init;
    wxInitAllImageHandlers();
    // Logging is switched off so that failed loads or saves print nothing over the results.
    wxLog::EnableLogging(false);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("pixel_threads", std::to_string(PixelThreads()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
