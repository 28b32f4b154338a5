// The batch's check that no output replaces an input, which runs before the
// first pass: for the largest count the batch dialog takes and for the
// largest count a settings file can hold, over a folder with a long series,
// for a first batch and for one that writes over an earlier batch's outputs.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include "mainwindow/BatchWork.h"

namespace {
const int kPairs = 20000;

struct Series {
    Series()
    {
        folder = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-bench-guard"));
        wxRemoveFile(folder);
        wxMkdir(folder);
        wxMkdir(folder + wxT("/out"));
        for (int n = 1; n <= kPairs; ++n) {
            for (const char* side : {"left", "right"}) {
                const wxString name = folder + wxString::Format(wxT("/%s%05d.jpg"), side, n);
                if (FILE* f = std::fopen(name.fn_str(), "wb"))
                    std::fclose(f);
            }
        }
    }
    ~Series() { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }
    wxString folder;
};

Series& SharedSeries()
{
    static Series series;
    return series;
}

void Guard(benchmark::State& st, int count, bool earlierOutputs)
{
    Series& s = SharedSeries();
    const wxString earlier = s.folder + wxT("/out/3d00001.jpg");
    if (earlierOutputs) {
        if (FILE* f = std::fopen(earlier.fn_str(), "wb"))
            std::fclose(f);
    } else {
        wxRemoveFile(earlier);
    }
    BatchNames names;
    SplitBatchNames(s.folder + wxT("/left00001.jpg"), s.folder + wxT("/right00001.jpg"),
                    s.folder + wxT("/out/3d00001.jpg"), names);
    for (auto _ : st) {
        if (BatchOverwritesInput(names, count))
            st.SkipWithError("no overlap expected");
    }
    st.counters["files"] = 2 * kPairs;
}

void BM_GuardFirstBatch99999(benchmark::State& st) { Guard(st, 99999, false); }
void BM_GuardFirstBatchIntMax(benchmark::State& st) { Guard(st, 2147483647, false); }
void BM_GuardAgain99999(benchmark::State& st) { Guard(st, 99999, true); }
void BM_GuardAgainIntMax(benchmark::State& st) { Guard(st, 2147483647, true); }
} // namespace

BENCHMARK(BM_GuardFirstBatch99999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GuardFirstBatchIntMax)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GuardAgain99999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GuardAgainIntMax)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    wxInitializer init;
    wxLog::EnableLogging(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
