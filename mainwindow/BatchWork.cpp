#include "mainwindow/BatchWork.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/strconv.h>

#include "mainwindow/Compose.h"
#include "mainwindow/FileNames.h"
#include "mainwindow/ImageLoad.h"

void BatchNames::Advance()
{
    if (!formable)
        return;
    if (left.number == INT_MAX || right.number == INT_MAX || output.number == INT_MAX) {
        formable = false;
        return;
    }
    ++left.number;
    ++right.number;
    ++output.number;
}

bool SplitBatchNames(const wxString& left, const wxString& right, const wxString& output, BatchNames& names)
{
    names.formable = true;
    return SplitNumberedName(left, names.left) && SplitNumberedName(right, names.right) &&
           SplitNumberedName(output, names.output);
}

long long BatchPassesWithNames(const BatchNames& first, int count)
{
    if (count <= 0 || !first.formable)
        return 0;
    const int highest = std::max({first.left.number, first.right.number, first.output.number});
    const long long reachable = static_cast<long long>(INT_MAX) - highest + 1;
    return std::min<long long>(count, reachable);
}

namespace {

// Passes whose existing files are compared by identity when a series can
// only be walked name by name: as many as the batch dialog lets a user ask for.
const long long kWalkedPasses = 99999;

// A name as the guard compares it: the bytes the file system gets for it,
// or, for a name that no file can have, its UTF-8 text, so that two such
// names still differ.
std::string ComparedBytes(const wxString& name)
{
    std::string bytes = FileNameBytes(name);
    if (bytes.empty() && !name.empty()) {
        const wxScopedCharBuffer utf8 = name.utf8_str();
        bytes.assign(utf8.data(), utf8.length());
    }
    return bytes;
}

// One series of the batch over its passes, as the file system sees it: the
// prefix's folder found (its identity stands for it in the names, so a
// folder reached under two names, through links or '..', is one), the rest
// of the prefix and the suffix as written (runs of '/' in the suffix count
// as one). Nothing is made absolute, so a folder deeper than any path the
// system takes in one call is found like any other.
struct Series {
    NumberedRun run;
    FolderPlace folder; // the prefix's folder
    std::string start;  // the prefix after its folder
};

Series SeriesOf(const NumberedName& parts, long long passes)
{
    Series series;
    const std::string prefix = ComparedBytes(parts.prefix);
    const size_t slash = prefix.rfind('/');
    series.folder = FindFolder(slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1), AT_FDCWD);
    series.start = prefix.substr(slash == std::string::npos ? 0 : slash + 1);
    NumberedRun& run = series.run;
    run.prefix = series.folder.Identity() + series.start;
    for (const char c : ComparedBytes(parts.suffix))
        if (!(c == '/' && !run.suffix.empty() && run.suffix.back() == '/'))
            run.suffix += c;
    run.width = parts.width;
    run.first = parts.number;
    run.last = static_cast<long long>(parts.number) + passes - 1;
    return series;
}

typedef std::pair<dev_t, ino_t> FileId;

// Adds the file that `path` names in `folder`, when there is one.
void AddIfExists(int folder, const std::string& path, std::set<FileId>& ids)
{
    struct stat st;
    if (fstatat(folder, path.c_str(), &st, 0) == 0)
        ids.insert(FileId(st.st_dev, st.st_ino));
}

// Whether `digits` is how the run writes a number of its range.
bool RunNumberText(const NumberedRun& run, const char* digits, size_t length)
{
    if (length == 0 || length > 18)
        return false;
    const size_t width = static_cast<size_t>(run.width < 1 ? 1 : run.width);
    if (length < width || (length > width && digits[0] == '0'))
        return false;
    long long n = 0;
    for (size_t i = 0; i < length; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        n = n * 10 + (digits[i] - '0');
    }
    return n >= run.first && n <= run.last;
}

// Whether `text` at `at` reads `part`, letters compared without regard to
// case.
bool SameFolded(const std::string& text, size_t at, const std::string& part)
{
    for (size_t i = 0; i < part.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(text[at + i]);
        const unsigned char b = static_cast<unsigned char>(part[i]);
        if (a != b && !(a < 0x80 && b < 0x80 && std::tolower(a) == std::tolower(b)))
            return false;
    }
    return true;
}

// The files that exist under the names of a run, by identity (a link counts
// as the file it leads to). When the number stands in the file's own name,
// one look through the folder finds them whatever the run's length;
// otherwise the names are tried one by one for the first kWalkedPasses.
// The folder's entries are matched without regard to case and each is then
// looked up under the run's own spelling, which finds the file only where
// the file system itself ignores case (a memory card, say).
void ExistingFiles(const Series& series, std::set<FileId>& ids)
{
    const NumberedRun& run = series.run;
    // Nothing lies in a folder that does not exist.
    if (run.first > run.last || !series.folder.Complete())
        return;
    const int folder = series.folder.folder.Get();
    if (run.suffix.find('/') == std::string::npos) {
        const std::string& start = series.start;
        FileDescriptor listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        DIR* dir = listing.IsOpen() ? fdopendir(listing.Get()) : nullptr;
        if (!dir)
            return;
        listing.Release(); // closedir closes it
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() <= start.size() + run.suffix.size() || !SameFolded(name, 0, start) ||
                !SameFolded(name, name.size() - run.suffix.size(), run.suffix))
                continue;
            const size_t digits = name.size() - start.size() - run.suffix.size();
            if (RunNumberText(run, name.data() + start.size(), digits))
                AddIfExists(folder, start + name.substr(start.size(), digits) + run.suffix, ids);
        }
        closedir(dir);
        return;
    }
    const long long last = std::min(run.last, run.first + kWalkedPasses - 1);
    for (long long n = run.first; n <= last; ++n) {
        std::string digits = std::to_string(n);
        if (digits.size() < static_cast<size_t>(run.width))
            digits.insert(0, static_cast<size_t>(run.width) - digits.size(), '0');
        AddIfExists(folder, series.start + digits + run.suffix, ids);
    }
}

} // namespace

bool BatchOverwritesInput(const BatchNames& first, int count)
{
    const long long passes = BatchPassesWithNames(first, count);
    if (passes <= 0)
        return false;
    const Series output = SeriesOf(first.output, passes);
    const Series inputs[] = {SeriesOf(first.left, passes), SeriesOf(first.right, passes)};
    for (const Series& input : inputs)
        if (NumberedRunsMeet(output.run, input.run))
            return true;

    // Links give one file several names. Outputs that do not exist yet
    // cannot be one, so the inputs are looked up only when some do.
    std::set<FileId> written;
    ExistingFiles(output, written);
    if (written.empty())
        return false;
    std::set<FileId> read;
    for (const Series& input : inputs)
        ExistingFiles(input, read);
    for (const FileId& id : read)
        if (written.count(id))
            return true;
    return false;
}

bool LoadWholeImage(const wxString& name, wxImage& image)
{
    wxImage loaded;
    if (!wxFileExists(name) || !LoadImageFile(name, wxBITMAP_TYPE_ANY, loaded))
        return false;
    image = loaded;
    return true;
}

BatchPassResult RunBatchPass(PairvexState& state, const BatchNames& names, WriteResult* saved)
{
    state.ForgetPreview(); // the last pair's preview must not hold its images while the next loads
    if (!names.formable)
        return BatchPassLoadFailed;
    // The right image is attempted also when the left one failed.
    const bool leftLoaded = LoadWholeImage(names.Left(), state.LeftImage);
    const bool rightLoaded = LoadWholeImage(names.Right(), state.RightImage);
    if (state.SmartResize)
        EqualizePairSizes(state);
    if (!leftLoaded || !rightLoaded)
        return BatchPassLoadFailed;
    state.PreviewScale = 1.0;
    const WriteResult result = ComposeAndSave(state, names.Output());
    if (saved)
        *saved = result;
    return result.Ok() ? BatchPassWritten : BatchPassSaveFailed;
}
