// libFuzzer target: arbitrary bytes as an image file opened the way the
// program opens pictures: by content, and as the JPEG and PNG halves of
// stereo files. Besides crashes, hangs and sanitizer reports it checks that
// a toolkit assertion never fires in this process, that a refused open
// leaves the picture alone and that an accepted one is a sound picture
// within the size limit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "FuzzCheck.h"
#include "mainwindow/ImageHeader.h"
#include "mainwindow/ImageLoad.h"
#include "mainwindow/IsolatedDecode.h"

namespace {

// Takes every record, so the messages travel as in the program, and drops it.
class QuietLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

// Small pictures keep each run short; the limit's logic is the same.
const long long kFuzzPixelLimit = 1 << 16;

wxString g_path;

void CheckOpen(wxBitmapType type)
{
    wxImage image(2, 1, true);
    const unsigned char* before = image.GetData();
    if (LoadImageFile(g_path, type, image)) {
        FUZZ_CHECK(image.IsOk());
        FUZZ_CHECK(image.GetWidth() > 0 && image.GetHeight() > 0);
        FUZZ_CHECK(static_cast<long long>(image.GetWidth()) * image.GetHeight() <= kFuzzPixelLimit);
        FUZZ_CHECK(image.GetData() != nullptr);
    } else {
        FUZZ_CHECK(image.GetData() == before && image.GetWidth() == 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer init;
    if (!init.IsOk())
        std::abort();
    wxSetAssertHandler(AbortOnAssert);
    delete wxLog::SetActiveTarget(new QuietLog);
    wxInitAllImageHandlers();
    // The child's own budget, read from each input's headers: about 5 s for
    // pictures this small.
    SetImagePixelLimit(kFuzzPixelLimit);
    char name[] = "/tmp/pairvex-fuzz-image-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    g_path = wxString::FromUTF8(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(g_path.utf8_str(), "wb");
    if (!f)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    CheckOpen(wxBITMAP_TYPE_ANY);
    // The stereo names ask for one format; which one is the first byte's.
    CheckOpen(size > 0 && (data[0] & 1) ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG);

    const int fd = open(g_path.utf8_str(), O_RDONLY);
    if (fd >= 0) {
        long long width = 0, height = 0;
        ReadImageHeaderSize(fd, &width, &height);
        close(fd);
    }
    return 0;
}
