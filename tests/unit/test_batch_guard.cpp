// The batch's guard against writing over its own inputs: the arithmetic
// that decides whether two numbered series share a name (checked against
// listing the names), the guard over real folders with relative names,
// symbolic links and hard links, and the end of the number range.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <random>
#include <set>
#include <unordered_set>
#include <string>

#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "FileLimits.h"
#include "TestFiles.h"
#include "mainwindow/BatchWork.h"

namespace {

std::string Padded(long long n, int width)
{
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width - static_cast<int>(digits.size())), '0');
    return digits;
}

// The reference: every name of one run, looked up among those of the other.
bool MeetByListing(const NumberedRun& a, const NumberedRun& b)
{
    std::unordered_set<std::string> names;
    for (long long n = a.first; n <= a.last; ++n)
        names.insert(a.prefix + Padded(n, a.width) + a.suffix);
    for (long long n = b.first; n <= b.last; ++n)
        if (names.count(b.prefix + Padded(n, b.width) + b.suffix))
            return true;
    return false;
}

NumberedRun Span(const std::string& prefix, int width, long long first, long long last, const std::string& suffix)
{
    NumberedRun run;
    run.prefix = prefix;
    run.suffix = suffix;
    run.width = width;
    run.first = first;
    run.last = last;
    return run;
}

// A name's bytes, as the system calls take them.
std::string Bytes(const wxString& name)
{
    return std::string(name.fn_str());
}

void Touch(const wxString& path)
{
    FILE* f = fopen(path.fn_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fputs("x", f);
    fclose(f);
}

BatchNames Names(const wxString& left, const wxString& right, const wxString& output)
{
    BatchNames names;
    EXPECT_TRUE(SplitBatchNames(left, right, output, names)) << left << " " << right << " " << output;
    return names;
}

// Runs the test's body in another working folder and comes back.
class InFolder {
public:
    explicit InFolder(const wxString& folder) : saved_(wxGetCwd()) { EXPECT_TRUE(wxSetWorkingDirectory(folder)); }
    ~InFolder() { wxSetWorkingDirectory(saved_); }

private:
    wxString saved_;
};

} // namespace

TEST(NumberedRuns, MeetExactlyWhenSomeNameIsShared)
{
    struct Case {
        NumberedRun a, b;
        bool meet;
    };
    const Case cases[] = {
        // The same series over overlapping and touching ranges.
        {Span("/p/left", 2, 10, 23, ".jpg"), Span("/p/left", 2, 1, 14, ".jpg"), true},
        {Span("/p/left", 2, 15, 28, ".jpg"), Span("/p/left", 2, 1, 14, ".jpg"), false},
        {Span("/p/left", 2, 14, 14, ".jpg"), Span("/p/left", 2, 1, 14, ".jpg"), true},
        // Another extension or folder never meets.
        {Span("/p/left", 2, 1, 99, ".png"), Span("/p/left", 2, 1, 99, ".jpg"), false},
        {Span("/q/left", 2, 1, 99, ".jpg"), Span("/p/left", 2, 1, 99, ".jpg"), false},
        // Widths: left0007 is not left7, but left10 is left10 for widths 1 and 2.
        {Span("/p/left", 4, 7, 7, ".jpg"), Span("/p/left", 1, 7, 7, ".jpg"), false},
        {Span("/p/left", 2, 10, 10, ".jpg"), Span("/p/left", 1, 10, 10, ".jpg"), true},
        {Span("/p/left", 2, 0, 99, ".jpg"), Span("/p/left", 1, 0, 9, ".jpg"), false},
        // Digits in a prefix stand in for digits of the other number.
        {Span("/p/left1", 1, 0, 0, ".jpg"), Span("/p/left", 2, 10, 10, ".jpg"), true},
        {Span("/p/left1", 1, 0, 9, ".jpg"), Span("/p/left", 2, 1, 9, ".jpg"), false},
        {Span("/p/a1", 8, 0, 0, ".jpg"), Span("/p/a", 1, 1, 100000000, ".jpg"), true},
        {Span("/p/a1", 8, 0, 0, ".jpg"), Span("/p/a", 1, 1, 99999999, ".jpg"), false},
        // A suffix beginning with digits.
        {Span("/p/x", 1, 1, 1, "0.jpg"), Span("/p/x", 1, 10, 10, ".jpg"), true},
        {Span("/p/x", 1, 1, 1, "0.jpg"), Span("/p/x", 2, 10, 10, ".jpg"), true},
        {Span("/p/x", 1, 1, 1, "0.jpg"), Span("/p/x", 3, 10, 10, ".jpg"), false},
        // Empty runs and numbers at the top of the range.
        {Span("/p/l", 1, 5, 4, ".jpg"), Span("/p/l", 1, 0, 99, ".jpg"), false},
        {Span("/p/l", 1, INT_MAX, INT_MAX, ".jpg"), Span("/p/l", 10, 0, INT_MAX, ".jpg"), true},
        {Span("/p/l", 1, 999999999999LL, 999999999999LL, ".jpg"), Span("/p/l", 8, 0, 999999999998LL, ".jpg"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.prefix + "[" + std::to_string(c.a.first) + ".." + std::to_string(c.a.last) + "]" + c.a.suffix +
                     " / " + c.b.prefix + "[" + std::to_string(c.b.first) + ".." + std::to_string(c.b.last) + "]" +
                     c.b.suffix);
        EXPECT_EQ(NumberedRunsMeet(c.a, c.b), c.meet);
        EXPECT_EQ(NumberedRunsMeet(c.b, c.a), c.meet);
    }
}

TEST(NumberedRuns, AgreeWithListingTheNames)
{
    // Short texts over few characters, digits among them. Half of the
    // second runs are cut out of a name of the first: the digits of the
    // first run's prefix, number or suffix, or a stretch across them, become
    // the second's number, and its range holds that number or just misses it.
    std::mt19937 random(20240611);
    auto pick = [&](long long n) { return static_cast<long long>(random() % static_cast<unsigned long long>(n)); };
    auto text = [&](int most) {
        std::string s;
        for (long long i = pick(most + 1); i > 0; --i)
            s += "0019a."[pick(6)];
        return s;
    };
    const long long spans[] = {1, 10, 100, 1000, 3000};
    auto freeRun = [&]() {
        NumberedRun r = Span(text(3), 1 + static_cast<int>(pick(3)), 0, 0, text(3));
        r.first = pick(spans[pick(5)]);
        r.last = r.first + pick(spans[pick(5)]) - 1;
        return r;
    };
    auto cutRun = [&](const NumberedRun& a, NumberedRun& b) {
        if (a.last < a.first)
            return false;
        const std::string name = a.prefix + Padded(a.first + pick(a.last - a.first + 1), a.width) + a.suffix;
        const size_t i = static_cast<size_t>(pick(static_cast<long long>(name.size())));
        size_t j = i;
        while (j < name.size() && j - i < 6 && isdigit(static_cast<unsigned char>(name[j])))
            ++j;
        if (j == i)
            return false;
        j = i + 1 + static_cast<size_t>(pick(static_cast<long long>(j - i)));
        const std::string digits = name.substr(i, j - i);
        const long long m = std::stoll(digits);
        // A number written with a leading '0' needs exactly that width.
        const int width = digits[0] == '0' ? static_cast<int>(digits.size())
                                           : 1 + static_cast<int>(pick(static_cast<long long>(digits.size())));
        b = Span(name.substr(0, i), width, 0, 0, name.substr(j));
        switch (pick(3)) {
        case 0: // holds m
            b.first = m - pick(m + 1);
            b.last = m + pick(50);
            break;
        case 1: // ends just before m
            b.first = m - pick(m + 1) - 1;
            b.last = m - 1;
            break;
        default: // begins just after m
            b.first = m + 1;
            b.last = m + pick(50);
        }
        return true;
    };
    int meetings = 0, cut = 0;
    for (int i = 0; i < 10000; ++i) {
        const NumberedRun a = freeRun();
        NumberedRun b = freeRun();
        if (i % 2 && cutRun(a, b))
            ++cut;
        const bool expected = MeetByListing(a, b);
        meetings += expected;
        ASSERT_EQ(NumberedRunsMeet(a, b), expected)
            << "'" << a.prefix << "' w" << a.width << " [" << a.first << ".." << a.last << "] '" << a.suffix
            << "'  /  '" << b.prefix << "' w" << b.width << " [" << b.first << ".." << b.last << "] '" << b.suffix
            << "'";
    }
    // The sample holds both answers in good number.
    EXPECT_GT(cut, 2500);
    EXPECT_GT(meetings, 1500) << "of 10000";
    EXPECT_LT(meetings, 8500) << "of 10000";
}

TEST(BatchGuard, SeriesWithAGapIsCheckedOverTheWholeCount)
{
    // left01..14 and right01..14 without number 10; the first 3D image is
    // left10.jpg. The passes before the gap would write left10..left18 over
    // left11..14, and pass 10 would read its own output.
    TestFolder dir("pairvex-guard");
    for (int n = 1; n <= 14; ++n) {
        if (n == 10)
            continue;
        Touch(dir.File(wxString::Format(wxT("left%02d.jpg"), n)));
        Touch(dir.File(wxString::Format(wxT("right%02d.jpg"), n)));
    }
    const BatchNames names = Names(dir.File(wxT("left01.jpg")), dir.File(wxT("right01.jpg")), dir.File(wxT("left10.jpg")));
    EXPECT_TRUE(BatchOverwritesInput(names, 14));
    EXPECT_TRUE(BatchOverwritesInput(names, 10));
    // Nine passes read left01..09 and write left10..18: no input is written.
    EXPECT_FALSE(BatchOverwritesInput(names, 9));
    EXPECT_FALSE(BatchOverwritesInput(names, 0));
    EXPECT_FALSE(BatchOverwritesInput(names, -5));
    // The right series is an input too, existing or not.
    const BatchNames right = Names(dir.File(wxT("left01.jpg")), dir.File(wxT("right01.jpg")), dir.File(wxT("right30.jpg")));
    EXPECT_FALSE(BatchOverwritesInput(right, 29));
    EXPECT_TRUE(BatchOverwritesInput(right, 30));
}

TEST(BatchGuard, NamesAreComparedAsTheFilesTheyName)
{
    TestFolder dir("pairvex-guard");
    ASSERT_TRUE(wxMkdir(dir.File(wxT("in"))));
    ASSERT_TRUE(wxMkdir(dir.File(wxT("out"))));
    ASSERT_EQ(symlink(Bytes(dir.File(wxT("in"))).c_str(), Bytes(dir.File(wxT("alias"))).c_str()), 0);
    for (int n = 1; n <= 5; ++n) {
        Touch(dir.File(wxString::Format(wxT("in/l%d.png"), n)));
        Touch(dir.File(wxString::Format(wxT("in/r%d.png"), n)));
    }
    const wxString left = dir.File(wxT("in/l1.png")), right = dir.File(wxT("in/r1.png"));
    InFolder inside(dir.File(wxT("in")));
    struct Case {
        wxString output;
        bool overlaps;
    };
    const Case cases[] = {
        {wxT("./l3.png"), true},                          // relative to the working folder
        {wxT("l3.png"), true},
        {wxT("../in/./r5.png"), true},                    // '.' and '..'
        {dir.File(wxT("out/../in/l4.png")), true},
        {dir.File(wxT("alias/r2.png")), true},            // a folder reached through a link
        {dir.File(wxT("alias//r2.png")), true},
        {dir.File(wxT("in/missing/../l2.png")), true},    // a folder that does not exist
        {dir.File(wxT("out/l1.png")), false},
        {wxT("../out/l1.png"), false},
        {wxT("l6.png"), false},                           // past the last input of five passes
        {dir.File(wxT("alias/r1.jpg")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(BatchOverwritesInput(Names(left, right, c.output), 5), c.overlaps);
    }
}

TEST(BatchGuard, LinkedOutputsAreTheInputsTheyLeadTo)
{
    TestFolder dir("pairvex-guard");
    ASSERT_TRUE(wxMkdir(dir.File(wxT("out"))));
    for (int n = 1; n <= 9; ++n) {
        Touch(dir.File(wxString::Format(wxT("left%04d.png"), n)));
        Touch(dir.File(wxString::Format(wxT("right%04d.png"), n)));
    }
    const wxString left = dir.File(wxT("left0001.png")), right = dir.File(wxT("right0001.png"));
    const wxString output = dir.File(wxT("out/o0001.png"));

    // Outputs of an earlier batch may be written again.
    for (int n = 1; n <= 5; ++n)
        Touch(dir.File(wxString::Format(wxT("out/o%04d.png"), n)));
    EXPECT_FALSE(BatchOverwritesInput(Names(left, right, output), 9));

    // A hard link: the third output is the seventh left image.
    ASSERT_TRUE(wxRemoveFile(dir.File(wxT("out/o0003.png"))));
    ASSERT_EQ(link(Bytes(dir.File(wxT("left0007.png"))).c_str(), Bytes(dir.File(wxT("out/o0003.png"))).c_str()), 0);
    EXPECT_TRUE(BatchOverwritesInput(Names(left, right, output), 9));
    EXPECT_TRUE(BatchOverwritesInput(Names(left, right, output), 7));
    // With six passes the seventh image is not read.
    EXPECT_FALSE(BatchOverwritesInput(Names(left, right, output), 6));
    ASSERT_TRUE(wxRemoveFile(dir.File(wxT("out/o0003.png"))));

    // A symbolic link to a right image, past the existing outputs.
    ASSERT_EQ(symlink(Bytes(dir.File(wxT("right0002.png"))).c_str(), Bytes(dir.File(wxT("out/o0008.png"))).c_str()), 0);
    EXPECT_TRUE(BatchOverwritesInput(Names(left, right, output), 8));
    EXPECT_FALSE(BatchOverwritesInput(Names(left, right, output), 7));
}

TEST(BatchGuard, NamesDifferingInCaseAreOtherFilesWhereTheFileSystemSaysSo)
{
    // Here the file system tells case apart: LEFT0003 is a file of its own,
    // existing or not. (Where it does not, LEFT0003 opens left0003, which
    // the guard finds by looking the name up.)
    TestFolder dir("pairvex-guard");
    for (int n = 1; n <= 5; ++n) {
        Touch(dir.File(wxString::Format(wxT("left%04d.png"), n)));
        Touch(dir.File(wxString::Format(wxT("right%04d.png"), n)));
    }
    const BatchNames names =
        Names(dir.File(wxT("left0001.png")), dir.File(wxT("right0001.png")), dir.File(wxT("LEFT0003.PNG")));
    EXPECT_FALSE(BatchOverwritesInput(names, 5));
    Touch(dir.File(wxT("LEFT0004.PNG")));
    EXPECT_FALSE(BatchOverwritesInput(names, 5));
    // A link under the other spelling is the input it leads to.
    ASSERT_EQ(symlink(Bytes(dir.File(wxT("right0002.png"))).c_str(), Bytes(dir.File(wxT("LEFT0005.PNG"))).c_str()), 0);
    EXPECT_TRUE(BatchOverwritesInput(names, 5));
}

TEST(BatchGuard, HugeCountsAreDecidedWithoutListingNames)
{
    TestFolder dir("pairvex-guard");
    // Outputs a1 + eight digits: the first, a100000000, is left image
    // number 100000000, which only a batch of that many passes reads.
    const BatchNames names = Names(dir.File(wxT("a1.jpg")), dir.File(wxT("b1.jpg")), dir.File(wxT("a100000000.jpg")));
    EXPECT_EQ(names.output.number, 0);
    EXPECT_FALSE(BatchOverwritesInput(names, 99999999));
    EXPECT_TRUE(BatchOverwritesInput(names, 100000000));
    EXPECT_TRUE(BatchOverwritesInput(names, INT_MAX));

    const BatchNames apart = Names(dir.File(wxT("left99999999.jpg")), dir.File(wxT("right99999999.jpg")),
                                   dir.File(wxT("out99999999.jpg")));
    EXPECT_FALSE(BatchOverwritesInput(apart, INT_MAX));
    const BatchNames into = Names(dir.File(wxT("left99999999.jpg")), dir.File(wxT("right99999999.jpg")),
                                  dir.File(wxT("left2147483647.jpg")));
    // left2147483647 splits as left21 and 47483647: the left series
    // reaches left2147483647 only after 2047483649 passes.
    EXPECT_FALSE(BatchOverwritesInput(into, 2047483648));
    EXPECT_TRUE(BatchOverwritesInput(into, 2047483649));
}

TEST(BatchGuard, PassesEndWhereTheNumbersWouldLeaveTheIntRange)
{
    BatchNames names = Names(wxT("/p/l1.png"), wxT("/p/r1.png"), wxT("/p/o1.png"));
    EXPECT_EQ(BatchPassesWithNames(names, 14), 14);
    EXPECT_EQ(BatchPassesWithNames(names, INT_MAX), INT_MAX);
    EXPECT_EQ(BatchPassesWithNames(names, 0), 0);
    EXPECT_EQ(BatchPassesWithNames(names, -1), 0);
    names.right.number = INT_MAX - 2;
    EXPECT_EQ(BatchPassesWithNames(names, 100), 3);
    EXPECT_EQ(BatchPassesWithNames(names, 2), 2);

    // The guard sees only the passes that can form their names: the output
    // series would reach /p/l5 at its fifth step, one step too late.
    names.output.prefix = wxT("/p/l");
    names.output.number = 1;
    EXPECT_TRUE(BatchOverwritesInput(names, 2));
    names.output.number = 4;
    EXPECT_FALSE(BatchOverwritesInput(names, 100)); // l4..l6 against l1..l3
    names.output.number = 3;
    EXPECT_TRUE(BatchOverwritesInput(names, 100));
}

TEST(BatchPass, NamesPastTheIntRangeCountAsAMissingImage)
{
    wxInitAllImageHandlers();
    TestFolder dir("pairvex-guard");
    wxImage picture(4, 3, true);
    for (const long long n : {2147483646LL, 2147483647LL}) {
        ASSERT_TRUE(picture.SaveFile(dir.File(wxString::Format(wxT("l%lld.png"), n)), wxBITMAP_TYPE_PNG));
        ASSERT_TRUE(picture.SaveFile(dir.File(wxString::Format(wxT("r%lld.png"), n)), wxBITMAP_TYPE_PNG));
    }
    BatchNames names;
    names.left.prefix = dir.File(wxT("l"));
    names.right.prefix = dir.File(wxT("r"));
    names.output.prefix = dir.File(wxT("o"));
    names.left.suffix = names.right.suffix = names.output.suffix = wxT(".png");
    names.left.width = names.right.width = names.output.width = 1;
    names.left.number = names.right.number = INT_MAX - 1;
    names.output.number = 1;

    PairvexState state;
    EXPECT_EQ(RunBatchPass(state, names), BatchPassWritten);
    names.Advance();
    EXPECT_TRUE(names.formable);
    EXPECT_EQ(names.Left(), dir.File(wxT("l2147483647.png")));
    EXPECT_EQ(RunBatchPass(state, names), BatchPassWritten);
    EXPECT_TRUE(wxFileExists(dir.File(wxT("o2.png"))));

    // One more step has no number to name: nothing is read or written.
    names.Advance();
    EXPECT_FALSE(names.formable);
    EXPECT_TRUE(names.Left().empty() && names.Right().empty() && names.Output().empty());
    state.LeftImage = wxImage(2, 2, true);
    EXPECT_EQ(RunBatchPass(state, names), BatchPassLoadFailed);
    EXPECT_EQ(state.LeftImage.GetWidth(), 2);
    EXPECT_FALSE(wxFileExists(dir.File(wxT("o3.png"))));
    names.Advance(); // stays put
    EXPECT_FALSE(names.formable);
    EXPECT_EQ(names.left.number, INT_MAX);
}

TEST(BatchGuard, FoldersDeeperThanAnyPathAreResolved)
{
    // The working folder's absolute name is longer than any path the system
    // takes: relative names are still compared as the files they name.
    TestFolder dir("pairvex-guard");
    DeepFolder deep(dir.path);
    ASSERT_TRUE(deep.IsMade());
    WorkingIn working(deep.Descriptor());
    ASSERT_TRUE(working.IsOk());
    ASSERT_EQ(mkdirat(deep.Descriptor(), "in", 0755), 0);
    ASSERT_EQ(symlinkat("in", deep.Descriptor(), "alias"), 0);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(WriteFileAt(deep.Descriptor(), "in/l" + std::to_string(n) + ".png", "x"));
        ASSERT_TRUE(WriteFileAt(deep.Descriptor(), "in/r" + std::to_string(n) + ".png", "x"));
    }
    struct Case {
        const wxChar* output;
        bool overlaps;
    } const cases[] = {
        {wxT("out1.png"), false},
        {wxT("in/o1.png"), false},
        {wxT("in/l3.png"), true},
        {wxT("alias/r2.png"), true},              // a folder reached through a link
        {wxT("in/missing/../r3.png"), true},      // a folder that does not exist
        {wxT("alias/../in/./l2.png"), true},
        {wxT("alias/l4.png"), false},             // past the last input of three passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(BatchOverwritesInput(Names(wxT("in/l1.png"), wxT("in/r1.png"), c.output), 3), c.overlaps);
    }
    // A hard link found in the deep folder's listing.
    ASSERT_EQ(linkat(deep.Descriptor(), "in/r3.png", deep.Descriptor(), "in/o2.png", 0), 0);
    EXPECT_TRUE(BatchOverwritesInput(Names(wxT("in/l1.png"), wxT("in/r1.png"), wxT("in/o1.png")), 3));
    EXPECT_FALSE(BatchOverwritesInput(Names(wxT("in/l1.png"), wxT("in/r1.png"), wxT("in/o1.png")), 1));
}

TEST(BatchPass, WritesBelowTheDeepestPathAndKeepsHowAFailedSaveEnded)
{
    TestFolder dir("pairvex-guard");
    DeepFolder deep(dir.path);
    ASSERT_TRUE(deep.IsMade());
    WorkingIn working(deep.Descriptor());
    ASSERT_TRUE(working.IsOk());
    wxImage picture(4, 3, true);
    ASSERT_TRUE(picture.SaveFile(wxT("l1.png"), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(picture.SaveFile(wxT("r1.png"), wxBITMAP_TYPE_PNG));
    // The output of an earlier batch is replaced.
    ASSERT_TRUE(WriteFileAt(deep.Descriptor(), "o1.png", "earlier"));
    PairvexState state;
    WriteResult saved;
    EXPECT_EQ(RunBatchPass(state, Names(wxT("l1.png"), wxT("r1.png"), wxT("o1.png")), &saved), BatchPassWritten);
    EXPECT_TRUE(saved.Ok());
    const std::string written = ReadFileAt(deep.Descriptor(), "o1.png");
    EXPECT_EQ(written.substr(1, 3), "PNG");

    saved = WriteResult();
    EXPECT_EQ(RunBatchPass(state, Names(wxT("l1.png"), wxT("r1.png"), wxT("missing/o1.png")), &saved),
              BatchPassSaveFailed);
    EXPECT_EQ(saved.outcome, WriteResult::SystemError);
    EXPECT_EQ(saved.error, ENOENT);
}
