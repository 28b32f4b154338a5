#include "mainwindow/BatchWork.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/strconv.h>

#include "mainwindow/Compose.h"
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

// A name as the bytes the file system gets for it.
std::string FileNameBytes(const wxString& name)
{
    if (name.empty())
        return std::string();
    wxScopedCharBuffer bytes = name.mb_str(*wxConvFileName);
    if (bytes.length() == 0)
        bytes = name.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

std::string WorkingFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return buffer.data();
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// A folder as an absolute path ending in '/', with '.' and '..' resolved and
// symbolic links followed as far as the folder exists; the part that does
// not exist is taken as written.
std::string CanonicalFolder(const std::string& folder)
{
    const std::string path = !folder.empty() && folder[0] == '/' ? folder : WorkingFolder() + "/" + folder;
    std::string resolved = "/";
    bool exists = true;
    size_t at = 0;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // The existing part of `resolved` holds no link, so a parent is
            // the text before the last component.
            if (resolved.size() > 1)
                resolved.erase(resolved.find_last_of('/', resolved.size() - 2) + 1);
            struct stat st;
            exists = stat(resolved.c_str(), &st) == 0;
            continue;
        }
        resolved += part;
        if (exists) {
            char* real = realpath(resolved.c_str(), nullptr);
            if (real) {
                resolved = real;
                free(real);
            } else {
                exists = false;
            }
        }
        if (resolved.back() != '/')
            resolved += '/';
    }
    return resolved;
}

// One series of the batch over its passes, as the file system sees it: the
// prefix's folder made canonical, the rest of the prefix and the suffix as
// written (runs of '/' in the suffix count as one).
NumberedRun SeriesRun(const NumberedName& parts, long long passes)
{
    NumberedRun run;
    const std::string prefix = FileNameBytes(parts.prefix);
    const size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1);
    run.prefix = CanonicalFolder(folder) + prefix.substr(slash == std::string::npos ? 0 : slash + 1);
    for (const char c : FileNameBytes(parts.suffix))
        if (!(c == '/' && !run.suffix.empty() && run.suffix.back() == '/'))
            run.suffix += c;
    run.width = parts.width;
    run.first = parts.number;
    run.last = static_cast<long long>(parts.number) + passes - 1;
    return run;
}

typedef std::pair<dev_t, ino_t> FileId;

void AddIfExists(const std::string& path, std::set<FileId>& ids)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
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
void ExistingFiles(const NumberedRun& run, std::set<FileId>& ids)
{
    if (run.first > run.last)
        return;
    if (run.suffix.find('/') == std::string::npos) {
        const size_t slash = run.prefix.rfind('/');
        const std::string folder = run.prefix.substr(0, slash + 1);
        const std::string start = run.prefix.substr(slash + 1);
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() <= start.size() + run.suffix.size() || !SameFolded(name, 0, start) ||
                !SameFolded(name, name.size() - run.suffix.size(), run.suffix))
                continue;
            const size_t digits = name.size() - start.size() - run.suffix.size();
            if (RunNumberText(run, name.data() + start.size(), digits))
                AddIfExists(run.prefix + name.substr(start.size(), digits) + run.suffix, ids);
        }
        closedir(dir);
        return;
    }
    const long long last = std::min(run.last, run.first + kWalkedPasses - 1);
    for (long long n = run.first; n <= last; ++n) {
        std::string digits = std::to_string(n);
        if (digits.size() < static_cast<size_t>(run.width))
            digits.insert(0, static_cast<size_t>(run.width) - digits.size(), '0');
        AddIfExists(run.prefix + digits + run.suffix, ids);
    }
}

} // namespace

bool BatchOverwritesInput(const BatchNames& first, int count)
{
    const long long passes = BatchPassesWithNames(first, count);
    if (passes <= 0)
        return false;
    const NumberedRun output = SeriesRun(first.output, passes);
    const NumberedRun inputs[] = {SeriesRun(first.left, passes), SeriesRun(first.right, passes)};
    for (const NumberedRun& input : inputs)
        if (NumberedRunsMeet(output, input))
            return true;

    // Links give one file several names. Outputs that do not exist yet
    // cannot be one, so the inputs are looked up only when some do.
    std::set<FileId> written;
    ExistingFiles(output, written);
    if (written.empty())
        return false;
    std::set<FileId> read;
    for (const NumberedRun& input : inputs)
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

BatchPassResult RunBatchPass(PairvexState& state, const BatchNames& names)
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
    return ComposeAndSave(state, names.Output()) ? BatchPassWritten : BatchPassSaveFailed;
}
