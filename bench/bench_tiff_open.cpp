// Opening TIFF files: a 6000 x 4000 photograph through the program's open
// beside the toolkit's own load of it (the program reads the first
// directory once more, for its checks: the two should take about the same
// time), and the refusal of small hostile files that cost the toolkit from
// seconds to minutes: RGB with 65535 samples a pixel at 1024 x 1024 (72 KB)
// and 2048 x 2048 (147 KB), every strip inflating the same block; 16384 x
// 16384 in 2048 strips that all read one 16384 x 8 JPEG, in colour and in
// grey; a 16384 x 8 picture whose one strip is a progressive JPEG frame of
// 16384 x 65500 in 99 scans (1.5 KB). The toolkit's loads of the hostile
// files are left out: minutes each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench/BenchPictures.h"
#include "mainwindow/ImageLoad.h"
#include "tests/TestFiles.h"
#include "tests/unit/JpegFixture.h"

namespace {

// A w x h TIFF whose only strip is `jpeg`.
std::string OneJpegStrip(unsigned w, unsigned h, const std::string& jpeg)
{
    return RawTiff({TiffLong(256, {w}), TiffLong(257, {h}), TiffShort(258, {8}), TiffShort(259, {7}),
                    TiffShort(262, {1}), TiffLong(273, {kTiffDataStart}), TiffShort(277, {1}), TiffLong(278, {h}),
                    TiffLong(279, {static_cast<std::uint32_t>(jpeg.size())})},
                   jpeg);
}

struct Files {
    Files()
    {
        folder = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-bench"));
        wxRemoveFile(folder);
        wxMkdir(folder);
        PhotoLike(6000, 4000, 1).SaveFile(Name("photo"), wxBITMAP_TYPE_TIFF);
        WriteFileBytes(Name("samples1024"),
                       TiffSharingOneBlock(1024, 1024, 65535, 8, 2, 1, 0, DeflatedZeros(1024u * 65535u)));
        WriteFileBytes(Name("samples2048"),
                       TiffSharingOneBlock(2048, 2048, 65535, 8, 2, 1, 0, DeflatedZeros(2048u * 65535u)));
        WriteFileBytes(Name("sharedjpeg"),
                       TiffSharingOneBlock(16384, 16384, 3, 7, 6, 8, 0, EncodeJpeg(16384, 8, 3, JCS_RGB)));
        WriteFileBytes(Name("sharedjpeggrey"),
                       TiffSharingOneBlock(16384, 16384, 1, 7, 1, 8, 0, EncodeJpeg(16384, 8, 1, JCS_GRAYSCALE)));
        WriteFileBytes(Name("tallstrip"), OneJpegStrip(16384, 8, JpegRepeatingAScan(16384, 65500, 99)));
    }
    ~Files() { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }
    wxString Name(const char* kind) const { return folder + wxT("/") + kind + wxT(".tif"); }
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

void BM_OpenTiffPhoto(benchmark::State& st) { ProgramOpen(st, "photo", true); }
void BM_ToolkitTiffPhoto(benchmark::State& st)
{
    const wxString name = SharedFiles().Name("photo");
    for (auto _ : st) {
        wxImage image;
        if (!image.LoadFile(name, wxBITMAP_TYPE_ANY))
            st.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.GetData());
    }
}
void BM_OpenTiffSamples1024(benchmark::State& st) { ProgramOpen(st, "samples1024", false); }
void BM_OpenTiffSamples2048(benchmark::State& st) { ProgramOpen(st, "samples2048", false); }
void BM_OpenTiffSharedJpeg(benchmark::State& st) { ProgramOpen(st, "sharedjpeg", false); }
void BM_OpenTiffSharedJpegGrey(benchmark::State& st) { ProgramOpen(st, "sharedjpeggrey", false); }
void BM_OpenTiffTallJpegStrip(benchmark::State& st) { ProgramOpen(st, "tallstrip", false); }

} // namespace

BENCHMARK(BM_OpenTiffPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitTiffPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffSamples1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffSamples2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffSharedJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffSharedJpegGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffTallJpegStrip)->Unit(benchmark::kMillisecond)->UseRealTime();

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
