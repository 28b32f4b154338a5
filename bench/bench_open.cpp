// Opening JPEG and TIFF files, and small hostile files of other formats.
// JPEG: a 6000 x 4000 photograph, baseline and
// progressive, through the program's open beside the toolkit's own load of
// the same file (the two should take about the same time), and a hostile
// file of a few kilobytes whose frame claims 8192 x 8192 and that repeats
// one empty scan 2000 times, which the open refuses at the scan limit
// (beside the toolkit, which works through every scan), and the same over
// 16384 x 16384 with 20000 scans. TIFF: a 6000 x 4000 photograph beside the
// toolkit's load of it (the program reads the first directory once more,
// for its checks), and the refusal of small hostile files that cost the
// toolkit from seconds to minutes: RGB with 65535 samples a pixel at 1024 x
// 1024 (72 KB) and 2048 x 2048 (147 KB), every strip inflating the same
// block; 16384 x 16384 in 2048 strips that all read one 16384 x 8 JPEG, in
// colour and in grey; a 16384 x 8 picture whose one strip is a progressive
// JPEG frame of 16384 x 65500 in 99 scans (1.5 KB); an 8192 x 8192
// picture in one 16384 x 16384 JPEG tile of 99 scans; a strip list that
// libtiff fills in to a million strips (131 bytes); and a 6000 x 4000 JPEG
// photograph in strips, whose every strip the open reads once for its scans,
// beside the toolkit. The toolkit's loads of the hostile ones are left out:
// seconds to minutes each. Other formats: small files whose headers announce
// far more than they hold, refused at once (a PCX of three planes of 65535
// bytes a row, an animated cursor of 60 million steps, an ILBM of 255 planes
// at 8192 x 8192), and a GIF whose later frames of 16384 x 16384 are never
// decoded. Each open allocates its picture afresh, as the program does.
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
#include "tests/HostileFiles.h"
#include "tests/TestFiles.h"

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
        WriteFileBytes(Name("baseline.jpg"), EncodeJpeg(6000, 4000, 3, JCS_RGB));
        WriteFileBytes(Name("progressive.jpg"), EncodeJpeg(6000, 4000, 3, JCS_RGB, Progressive));
        WriteFileBytes(Name("scans.jpg"), JpegRepeatingAScan(8192, 8192, 2000));
        WriteFileBytes(Name("scans16k.jpg"), JpegRepeatingAScan(16384, 16384, 20000));
        PhotoLike(6000, 4000, 1).SaveFile(Name("photo.tif"), wxBITMAP_TYPE_TIFF);
        WriteFileBytes(Name("samples1024.tif"),
                       TiffSharingOneBlock(1024, 1024, 65535, 8, 2, 1, 0, DeflatedZeros(1024u * 65535u)));
        WriteFileBytes(Name("samples2048.tif"),
                       TiffSharingOneBlock(2048, 2048, 65535, 8, 2, 1, 0, DeflatedZeros(2048u * 65535u)));
        WriteFileBytes(Name("sharedjpeg.tif"),
                       TiffSharingOneBlock(16384, 16384, 3, 7, 6, 8, 0, EncodeJpeg(16384, 8, 3, JCS_RGB)));
        WriteFileBytes(Name("sharedjpeggrey.tif"),
                       TiffSharingOneBlock(16384, 16384, 1, 7, 1, 8, 0, EncodeJpeg(16384, 8, 1, JCS_GRAYSCALE)));
        WriteFileBytes(Name("tallstrip.tif"), OneJpegStrip(16384, 8, JpegRepeatingAScan(16384, 65500, 99)));
        WriteFileBytes(Name("jpegtile.tif"), TiffWithAJpegTileOfManyScans());
        WriteFileBytes(Name("shortlist.tif"), TiffWithAShortStripList(5));
        wxImage jpegPhoto = PhotoLike(6000, 4000, 2);
        jpegPhoto.SetOption(wxIMAGE_OPTION_TIFF_COMPRESSION, 7);
        jpegPhoto.SaveFile(Name("jpegphoto.tif"), wxBITMAP_TYPE_TIFF);
        WriteFileBytes(Name("planes.pcx"), PcxOfWideRows());
        WriteFileBytes(Name("steps.ani"), AniOfManySteps());
        WriteFileBytes(Name("planes.iff"), IffOfManyPlanes(8192));
        WriteFileBytes(Name("hidden.gif"), GifWithHiddenFrames());
    }
    ~Files() { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }
    wxString Name(const char* file) const { return folder + wxT("/") + file; }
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
        // The toolkit "opens" the hostile JPEG file too, as a grey picture.
        if (!image.LoadFile(name, wxBITMAP_TYPE_ANY))
            st.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.GetData());
    }
}

void BM_OpenBaseline(benchmark::State& st) { ProgramOpen(st, "baseline.jpg", true); }
void BM_ToolkitBaseline(benchmark::State& st) { ToolkitOpen(st, "baseline.jpg"); }
void BM_OpenProgressive(benchmark::State& st) { ProgramOpen(st, "progressive.jpg", true); }
void BM_ToolkitProgressive(benchmark::State& st) { ToolkitOpen(st, "progressive.jpg"); }
void BM_OpenTooManyScans8192(benchmark::State& st) { ProgramOpen(st, "scans.jpg", false); }
void BM_ToolkitTooManyScans8192(benchmark::State& st) { ToolkitOpen(st, "scans.jpg"); }
void BM_OpenTooManyScans16384(benchmark::State& st) { ProgramOpen(st, "scans16k.jpg", false); }
void BM_OpenTiffPhoto(benchmark::State& st) { ProgramOpen(st, "photo.tif", true); }
void BM_ToolkitTiffPhoto(benchmark::State& st) { ToolkitOpen(st, "photo.tif"); }
void BM_OpenTiffSamples1024(benchmark::State& st) { ProgramOpen(st, "samples1024.tif", false); }
void BM_OpenTiffSamples2048(benchmark::State& st) { ProgramOpen(st, "samples2048.tif", false); }
void BM_OpenTiffSharedJpeg(benchmark::State& st) { ProgramOpen(st, "sharedjpeg.tif", false); }
void BM_OpenTiffSharedJpegGrey(benchmark::State& st) { ProgramOpen(st, "sharedjpeggrey.tif", false); }
void BM_OpenTiffTallJpegStrip(benchmark::State& st) { ProgramOpen(st, "tallstrip.tif", false); }
void BM_OpenTiffJpegTileOfManyScans(benchmark::State& st) { ProgramOpen(st, "jpegtile.tif", false); }
void BM_OpenTiffShortStripList(benchmark::State& st) { ProgramOpen(st, "shortlist.tif", false); }
void BM_OpenTiffJpegPhoto(benchmark::State& st) { ProgramOpen(st, "jpegphoto.tif", true); }
void BM_ToolkitTiffJpegPhoto(benchmark::State& st) { ToolkitOpen(st, "jpegphoto.tif"); }
void BM_OpenPcxOfWideRows(benchmark::State& st) { ProgramOpen(st, "planes.pcx", false); }
void BM_OpenAniOfManySteps(benchmark::State& st) { ProgramOpen(st, "steps.ani", false); }
void BM_OpenIffOfManyPlanes(benchmark::State& st) { ProgramOpen(st, "planes.iff", false); }
void BM_OpenGifWithHiddenFrames(benchmark::State& st) { ProgramOpen(st, "hidden.gif", true); }

} // namespace

BENCHMARK(BM_OpenBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenProgressive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitProgressive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTooManyScans8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitTooManyScans8192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenTooManyScans16384)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenTiffPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitTiffPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffSamples1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffSamples2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffSharedJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffSharedJpegGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffTallJpegStrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffJpegTileOfManyScans)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffShortStripList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTiffJpegPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitTiffJpegPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenPcxOfWideRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAniOfManySteps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenIffOfManyPlanes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenGifWithHiddenFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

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
