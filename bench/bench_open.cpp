// Opening JPEG files: a 6000 x 4000 photograph, baseline and progressive,
// through the program's open beside the toolkit's own load of the same file
// (the two should take about the same time), and a hostile file of a few
// kilobytes whose frame claims 8192 x 8192 and that repeats one empty scan
// 2000 times, which the open refuses at the scan limit (beside the toolkit,
// which works through every scan), and the same over 16384 x 16384 with
// 20000 scans. Each open allocates its picture afresh, as the program does.
#include <benchmark/benchmark.h>

#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "mainwindow/ImageLoad.h"
#include "tests/TestFiles.h"
#include "tests/unit/JpegFixture.h"

namespace {

struct Files {
    Files()
    {
        folder = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-bench"));
        wxRemoveFile(folder);
        wxMkdir(folder);
        WriteFileBytes(Name("baseline"), EncodeJpeg(6000, 4000, 3, JCS_RGB));
        WriteFileBytes(Name("progressive"), EncodeJpeg(6000, 4000, 3, JCS_RGB, Progressive));
        WriteFileBytes(Name("scans"), JpegRepeatingAScan(8192, 8192, 2000));
        WriteFileBytes(Name("scans16k"), JpegRepeatingAScan(16384, 16384, 20000));
    }
    ~Files() { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }
    wxString Name(const char* kind) const { return folder + wxT("/") + kind + wxT(".jpg"); }
    wxString folder;
};

const Files& SharedFiles()
{
    static Files files;
    return files;
}

void ProgramOpen(benchmark::State& st, const char* kind, bool expected)
{
    const wxString name = SharedFiles().Name(kind);
    for (auto _ : st) {
        wxImage image;
        if (LoadImageFile(name, wxBITMAP_TYPE_ANY, image) != expected)
            st.SkipWithError("unexpected outcome");
        benchmark::DoNotOptimize(image.IsOk());
    }
}

void ToolkitOpen(benchmark::State& st, const char* kind)
{
    const wxString name = SharedFiles().Name(kind);
    for (auto _ : st) {
        wxImage image;
        // The toolkit "opens" the hostile file too, as a grey picture.
        if (!image.LoadFile(name, wxBITMAP_TYPE_ANY))
            st.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.GetData());
    }
}

void BM_OpenBaseline(benchmark::State& st) { ProgramOpen(st, "baseline", true); }
void BM_ToolkitBaseline(benchmark::State& st) { ToolkitOpen(st, "baseline"); }
void BM_OpenProgressive(benchmark::State& st) { ProgramOpen(st, "progressive", true); }
void BM_ToolkitProgressive(benchmark::State& st) { ToolkitOpen(st, "progressive"); }
void BM_OpenTooManyScans8192(benchmark::State& st) { ProgramOpen(st, "scans", false); }
void BM_ToolkitTooManyScans8192(benchmark::State& st) { ToolkitOpen(st, "scans"); }
void BM_OpenTooManyScans16384(benchmark::State& st) { ProgramOpen(st, "scans16k", false); }

} // namespace

BENCHMARK(BM_OpenBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenProgressive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitProgressive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTooManyScans8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitTooManyScans8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenTooManyScans16384)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    wxInitializer init;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
