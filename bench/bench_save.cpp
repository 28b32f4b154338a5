// Saving a finished picture, with its writes to the disk: a whole 6000 x
// 4000 save (composition, JPEG encoding, the file replaced only once every
// byte is on the disk) beside the toolkit's own save of the same picture,
// and replacing an existing file of 64 KB and of 16 MB with new bytes: by a
// rename, and in place (a file with a second name), where a copy of the old
// content is kept on the disk first.
#include <benchmark/benchmark.h>

#include <string>

#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "BenchPictures.h"
#include "mainwindow/Compose.h"
#include "mainwindow/PairvexState.h"
#include "mainwindow/SafeFile.h"

namespace {
const int kWidth = 6000;
const int kHeight = 4000;

// A folder on the disk (not in memory), removed afterwards.
struct Folder {
    Folder()
    {
        path = wxFileName::CreateTempFileName(wxT("/var/tmp/pairvex-save"));
        wxRemoveFile(path);
        wxMkdir(path);
    }
    ~Folder() { wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE); }
    wxString path;
};

void BM_SaveJpeg(benchmark::State& st)
{
    Folder folder;
    PairvexState state;
    state.LeftImage = PhotoLike(kWidth, kHeight, 1);
    state.RightImage = PhotoLike(kWidth, kHeight, 60);
    state.LeftLoaded = state.RightLoaded = true;
    state.Image3DCreated = true;
    state.OffsetX = 7;
    const wxString name = folder.path + wxT("/photo.jpg");
    for (auto _ : st)
        benchmark::DoNotOptimize(ComposeAndSave(state, name));
}

void BM_ToolkitSaveJpeg(benchmark::State& st)
{
    Folder folder;
    wxImage picture = PhotoLike(kWidth, kHeight, 1);
    picture.SetOption(wxIMAGE_OPTION_QUALITY, 95);
    const wxString name = folder.path + wxT("/photo.jpg");
    for (auto _ : st)
        benchmark::DoNotOptimize(picture.SaveFile(name, wxBITMAP_TYPE_JPEG));
}

void BM_ReplaceFile(benchmark::State& st)
{
    Folder folder;
    const std::string bytes(static_cast<size_t>(st.range(0)), 'x');
    const wxString name = folder.path + wxT("/file.bin");
    WriteFileReplacing(name, bytes);
    for (auto _ : st)
        benchmark::DoNotOptimize(WriteFileReplacing(name, bytes));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * st.range(0));
}

void BM_ReplaceFileInPlace(benchmark::State& st)
{
    Folder folder;
    const std::string bytes(static_cast<size_t>(st.range(0)), 'x');
    const wxString name = folder.path + wxT("/file.bin");
    WriteFileReplacing(name, bytes);
    const wxString second = folder.path + wxT("/second.bin");
    if (::link(name.fn_str(), second.fn_str()) != 0) {
        st.SkipWithError("no second name for the file");
        return;
    }
    for (auto _ : st)
        benchmark::DoNotOptimize(WriteFileReplacing(name, bytes));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * st.range(0));
}
} // namespace

BENCHMARK(BM_SaveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolkitSaveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceFile)->Arg(64 << 10)->Arg(16 << 20)->ArgName("bytes")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceFileInPlace)
    ->Arg(64 << 10)
    ->Arg(16 << 20)
    ->ArgName("bytes")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
