// The settings text: writing, reading, refusing damaged files, the field
// splitter and the number rules, also under a locale with a decimal comma.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <cstdlib>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/strconv.h>

#include "mainwindow/Czech.h"
#include "mainwindow/Settings.h"

namespace {

// The text that a state after ResetOptions(1) writes: 30 fields split on '|', with the magic
// "PVXdt" as field 0 and the end tag "FNL" as field 29. Fields 10 to 12 hold the three names,
// which are empty here, so the text shows "||||". Tests build damaged or altered copies of it with
// WithField.
const std::string kDefaultText =
    "PVXdt|F|0|0|0.000000|1.000000|0|0|0|0||||F|F|1|2|2|95|1|0|F|F|F|0|0|F|F|F|FNL";

// Returns the UTF-8 bytes of a wxString as a std::string, so that gtest can compare and print
// names. It copies length() bytes, so a zero byte inside a name is kept rather than ending the
// string.
std::string Utf8(const wxString& s)
{
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// Every member of the state as text, so that two states compare as a whole
// and a difference shows which member it is.
std::string Describe(const PairvexState& s)
{
    std::ostringstream o;
    // With 17 significant digits, two doubles that differ only in their last bits print
    // differently, so Describe cannot hide a real that lost precision on its way through the file.
    o.precision(17);
    o << "PreviewWidth=" << s.PreviewWidth << " PreviewHeight=" << s.PreviewHeight
      << " ThumbWidth=" << s.ThumbWidth << " ThumbHeight=" << s.ThumbHeight << "\n"
      << "LeftImage=" << s.LeftImage.IsOk() << " RightImage=" << s.RightImage.IsOk()
      << " LeftLoaded=" << s.LeftLoaded << " RightLoaded=" << s.RightLoaded
      << " Image3DCreated=" << s.Image3DCreated << "\n"
      << "LeftFileName=" << Utf8(s.LeftFileName) << "\nRightFileName=" << Utf8(s.RightFileName)
      << "\nOutputFileName=" << Utf8(s.OutputFileName) << "\n"
      << "BatchCount=" << s.BatchCount << " RedSource=" << int(s.RedSource)
      << " GreenSource=" << int(s.GreenSource) << " BlueSource=" << int(s.BlueSource) << "\n"
      << "OffsetY=" << s.OffsetY << " OffsetX=" << s.OffsetX << " RotationAngle=" << s.RotationAngle
      << " SizeFactor=" << s.SizeFactor << "\n"
      << "ResizeWidth=" << s.ResizeWidth << " ResizeHeight=" << s.ResizeHeight
      << " ColorReduction=" << int(s.ColorReduction) << " SwapLeftRight=" << s.SwapLeftRight
      << " RotateRight180=" << s.RotateRight180 << " RotateLeft180=" << s.RotateLeft180 << "\n"
      << "CropPhase=" << s.CropPhase << " CropLeft=" << s.CropLeft << " CropRight=" << s.CropRight
      << " CropTop=" << s.CropTop << " CropBottom=" << s.CropBottom << "\n"
      << "ActualSizeView=" << s.ActualSizeView << " MouseX=" << s.MouseX << " MouseY=" << s.MouseY
      << " MouseAction=" << s.MouseAction << " PanX=" << s.PanX << " PanY=" << s.PanY << "\n"
      << "JpgQuality=" << s.JpgQuality << " LiveColors=" << s.LiveColors
      << " LiveColorsPlus=" << s.LiveColorsPlus << " SmartResize=" << s.SmartResize << "\n"
      << "DragState=" << int(s.DragState) << " DragStartX=" << s.DragStartX
      << " DragStartY=" << s.DragStartY << " PreviewScale=" << s.PreviewScale << "\n"
      << "BatchRequested=" << s.BatchRequested << " BatchCancel=" << s.BatchCancel
      << " OwnerApp=" << static_cast<const void*>(s.OwnerApp) << " ExtraToolsOpen=" << s.ExtraToolsOpen
      << " PreviewFraction=" << s.PreviewFraction << "\n";
    return o.str();
}

// A state far from the defaults in every stored member.
PairvexState BusyState()
{
    // Each stored member gets a value that the default text cannot produce, so any member the
    // reader fails to assign shows up in a Describe comparison.
    PairvexState s;
    s.Image3DCreated = true;
    s.OffsetY = -17;
    s.OffsetX = 250;
    s.RotationAngle = 0.03;
    s.SizeFactor = 1.025;
    s.CropLeft = 10;
    s.CropRight = 1900;
    s.CropTop = 20;
    s.CropBottom = 1070;
    // Non-ASCII letters and spaces in all three names check that names are written and read as
    // UTF-8 without being split or altered.
    s.LeftFileName = Cz("/home/uživatel/Obrázky/levý snímek 01.jpg");
    s.RightFileName = Cz("/home/uživatel/Obrázky/pravý snímek 01.jpg");
    s.OutputFileName = Cz("/tmp/výsledek 3D.jps");
    s.LeftLoaded = true;
    s.RightLoaded = false;
    // RedSource -1 and ColorReduction 200 show how the byte fields keep their sign: field 15 is
    // written as "-1" and field 20 as "200".
    s.RedSource = -1;
    s.GreenSource = 0;
    s.BlueSource = 127;
    s.JpgQuality = 80;
    s.BatchCount = 250;
    s.ColorReduction = 200;
    s.SwapLeftRight = true;
    s.RotateRight180 = false;
    s.RotateLeft180 = true;
    s.ResizeWidth = 1920;
    s.ResizeHeight = 1080;
    s.LiveColors = false;
    s.LiveColorsPlus = true;
    s.SmartResize = true;
    // Members the file does not hold.
    s.CropPhase = CropAwaitSecond;
    s.ActualSizeView = true;
    s.PanX = 5;
    s.PreviewScale = 0.5;
    s.BatchRequested = true;
    s.PreviewFraction = 0.8f;
    return s;
}

// The default text with field `index` replaced.
std::string WithField(int index, const std::string& value)
{
    // Splits on every '|' with no limit, and an empty field stays an empty string. For example,
    // WithField(2, "42") gives "PVXdt|F|42|0|0.000000|...|FNL". A value that contains '|' adds
    // fields once the parts are joined again, and the damaged-file test relies on this.
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const auto bar = kDefaultText.find('|', start);
        // At the last field bar is npos, and substr with npos as its length takes the rest of the
        // text.
        fields.push_back(kDefaultText.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    // at() throws std::out_of_range for any index past 29, so a wrong index stops the test instead
    // of writing outside the vector.
    fields.at(index) = value;
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i)
        text += (i ? "|" : "") + fields[i];
    return text;
}

std::string Field(const std::string& text, int index)
{
    // Passes the bytes to SettingsField as UTF-8 and converts the field back, so tests split text
    // the same way the reader does.
    return Utf8(SettingsField(wxString::FromUTF8(text.data(), text.size()), index));
}

} // namespace

TEST(SettingsText, DefaultStateGivesTheExactText)
{
    PairvexState s;
    // A default-constructed state is reset to full defaults first, so this text is the one a fresh
    // program writes.
    s.ResetOptions(1);
    const std::string text = SettingsText(s);
    EXPECT_EQ(text, kDefaultText);
    // 77 is the byte count of kDefaultText, so the check fails on an added or dropped character
    // even when the message of the first check is hard to read.
    EXPECT_EQ(text.size(), 77u);
}

TEST(SettingsText, ReadingTheDefaultTextChangesNothing)
{
    PairvexState s;
    s.ResetOptions(1);
    // Taking Describe before and after the read shows that reading the default text gives each
    // member the value it already had.
    const std::string before = Describe(s);
    ASSERT_TRUE(ReadSettingsText(kDefaultText, s));
    EXPECT_EQ(Describe(s), before);
}

TEST(SettingsText, WriteThenReadRestoresEveryStoredMember)
{
    const PairvexState written = BusyState();
    ASSERT_TRUE(SettingsNamesStorable(written));
    const std::string text = SettingsText(written);
    // Reals are written with six decimals. The byte fields come out signed for RedSource ("-1")
    // and unsigned for ColorReduction ("200").
    EXPECT_EQ(Field(text, 4), "0.030000");
    EXPECT_EQ(Field(text, 5), "1.025000");
    EXPECT_EQ(Field(text, 15), "-1");
    EXPECT_EQ(Field(text, 20), "200");

    PairvexState read;
    ASSERT_TRUE(ReadSettingsText(text, read));
    // Members outside the file keep the reader's own values.
    PairvexState expected = written;
    expected.CropPhase = read.CropPhase;
    expected.ActualSizeView = read.ActualSizeView;
    expected.PanX = read.PanX;
    expected.PreviewScale = read.PreviewScale;
    expected.BatchRequested = read.BatchRequested;
    expected.PreviewFraction = read.PreviewFraction;
    // One comparison covers every member, and a member the reader skipped shows up as the
    // differing "name=value" in the message.
    EXPECT_EQ(Describe(read), Describe(expected));
    // Six decimals are what the file keeps; these two survive exactly.
    EXPECT_EQ(read.RotationAngle, 0.03);
    EXPECT_EQ(read.SizeFactor, 1.025);
    EXPECT_EQ(read.LeftFileName, Cz("/home/uživatel/Obrázky/levý snímek 01.jpg"));
}

TEST(SettingsText, RealsAreWrittenLikePrintfInTheCLocale)
{
    // The expected text comes from snprintf with "%f", which follows the current locale. This
    // assertion makes sure the comparison is against '.' text, as the writer produces.
    ASSERT_STREQ(std::localeconv()->decimal_point, ".");
    // Includes binary ties at the seventh decimal and both zeros.
    const double values[] = {0.03,      1.025,     -0.0,    0.0,    0.0078125,   0.0234375, -0.0078125,
                             1e-7,      -1e-7,     2.5e-6,  1e20,   123456.7890125, -3.14159265358979,
                             DBL_MAX,   -DBL_MAX,  DBL_MIN, 0.5e-6, 1.0000005};
    for (const double v : values) {
        PairvexState s;
        s.RotationAngle = v;
        // "%f" of DBL_MAX gives 309 integer digits plus ".000000", which is 316 characters, 317
        // with the '-' of -DBL_MAX. The 400-byte buffer holds either, with the terminator.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f", v);
        // Values such as 1e-7 must come out as "0.000000" and -1e-7 as "-0.000000", matching
        // printf's rounding and its sign of zero.
        EXPECT_EQ(Field(SettingsText(s), 4), expected) << "value " << v;
    }
}

// member reads the tested member as a double, so bool, int, byte and real fields share one table
// and one exact EXPECT_EQ.
struct NumberCase {
    int field;
    const char* text;
    std::function<double(const PairvexState&)> member;
    double expected;
};

TEST(SettingsText, ReadsValuesByTheFieldRules)
{
    const auto created = [](const PairvexState& s) { return double(s.Image3DCreated); };
    const auto smart = [](const PairvexState& s) { return double(s.SmartResize); };
    const auto offsetY = [](const PairvexState& s) { return double(s.OffsetY); };
    const auto quality = [](const PairvexState& s) { return double(s.JpgQuality); };
    const auto red = [](const PairvexState& s) { return double(s.RedSource); };
    const auto blue = [](const PairvexState& s) { return double(s.BlueSource); };
    const auto reduction = [](const PairvexState& s) { return double(s.ColorReduction); };
    const auto angle = [](const PairvexState& s) { return s.RotationAngle; };
    const auto size = [](const PairvexState& s) { return s.SizeFactor; };
    // Integers skip leading whitespace and stop at the first non-digit, so "12px" gives 12 and
    // "-3.9" gives -3. A sign not directly followed by a digit gives 0, and values outside int are
    // clamped: "2147483648" gives INT_MAX. Leading zeros do not count towards overflow.
    const NumberCase cases[] = {
        // Booleans: false only for exactly "F".
        {1, "T", created, 1},
        {1, "F", created, 0},
        {1, "f", created, 1},
        {1, "0", created, 1},
        {1, "", created, 1},
        {1, "F ", created, 1},
        {28, "T", smart, 1},
        {28, "", smart, 1},
        // Integers.
        {2, "  42", offsetY, 42},
        {2, "\t\n-7", offsetY, -7},
        {2, "+15", offsetY, 15},
        {2, "12px", offsetY, 12},
        {2, "-3.9", offsetY, -3},
        {2, "abc", offsetY, 0},
        {2, "", offsetY, 0},
        {2, "-", offsetY, 0},
        {2, "+-5", offsetY, 0},
        {2, "- 5", offsetY, 0},
        {2, "2147483647", offsetY, 2147483647.0},
        {2, "2147483648", offsetY, 2147483647.0},
        {2, "-2147483648", offsetY, -2147483648.0},
        {2, "-2147483649", offsetY, -2147483648.0},
        {2, "99999999999999999999999", offsetY, 2147483647.0},
        {2, "-99999999999999999999999", offsetY, -2147483648.0},
        {2, "0000000000000000000000012", offsetY, 12},
        {18, "100%", quality, 100},
        // Byte fields keep the low 8 bits.
        {15, "256", red, 0},
        {15, "257", red, 1},
        {15, "-1", red, -1},
        {15, "128", red, -128},
        {15, "x", red, 0},
        {17, "3", blue, 3},
        {20, "-1", reduction, 255},
        {20, "256", reduction, 0},
        {20, "257", reduction, 1},
        {20, "200", reduction, 200},
        // Reals: the leading decimal number, '.' as the point.
        {4, "0.5", angle, 0.5},
        {4, " -2.25rad", angle, -2.25},
        {4, ".5", angle, 0.5},
        {4, "5.", angle, 5.0},
        {4, "1,5", angle, 1.0},
        {4, "1e3", angle, 1000.0},
        {4, "2.5E-1x", angle, 0.25},
        {4, "1e", angle, 1.0},
        {4, "1e+", angle, 1.0},
        {4, "abc", angle, 0.0},
        {4, "", angle, 0.0},
        {4, ".", angle, 0.0},
        {4, "-", angle, 0.0},
        {4, "inf", angle, 0.0},
        {4, "nan", angle, 0.0},
        {4, "0x10", angle, 0.0},
        {4, "1e999", angle, DBL_MAX},
        {4, "-1e999", angle, -DBL_MAX},
        {5, "1e-999", size, 0.0},
        {5, "1.025", size, 1.025},
    };
    // Each case starts from BusyState and changes one field of the default text. A member the
    // reader failed to assign keeps its busy value, for example OffsetY -17, and fails against the
    // expected value.
    for (const NumberCase& c : cases) {
        PairvexState s = BusyState();
        const std::string text = WithField(c.field, c.text);
        ASSERT_TRUE(ReadSettingsText(text, s)) << text;
        EXPECT_EQ(c.member(s), c.expected) << "field " << c.field << " \"" << c.text << "\"";
    }
}

// Outside the GTK program the toolkit's file-name conversion takes UTF-8,
// then Latin-1, and writes UTF-8.
TEST(SettingsText, NamesAreUtf8OrElseLatin1)
{
    struct Case {
        std::string bytes;
        wxString expected;
    };
    // When any byte sequence in a name is not valid UTF-8, the whole name is taken as Latin-1, one
    // character per byte. The surrogate, over-long and beyond-range cases are forms that a loose
    // decoder would accept as UTF-8.
    const Case cases[] = {
        {"", wxString()},
        {"/pics/a b.jpg", "/pics/a b.jpg"},
        {"/fotky/České snímky/ž.jpg", Cz("/fotky/České snímky/ž.jpg")},
        // Latin-1 bytes from elsewhere: not UTF-8, taken byte for byte.
        {"/pics/\xE9t\xE9.jpg", wxString(L"/pics/\u00E9t\u00E9.jpg")},
        {"\xFF", wxString(L"\u00FF")},
        // A cut UTF-8 sequence and an encoded surrogate.
        {"a\xC4", wxString(L"a\u00C4")},
        {"\xED\xA0\x80", wxString(L"\u00ED\u00A0\u0080")},
        // An over-long form of '/'.
        {"\xC0\xAF", wxString(L"\u00C0\u00AF")},
        // Above U+10FFFF.
        {"\xF4\x90\x80\x80", wxString(L"\u00F4\u0090\u0080\u0080")},
        {"\xF0\x9F\x93\xB7.jpg", wxString(L"\U0001F4F7.jpg")},
    };
    for (const Case& c : cases) {
        PairvexState s = BusyState();
        ASSERT_TRUE(ReadSettingsText(WithField(11, c.bytes), s));
        EXPECT_EQ(Utf8(s.RightFileName), Utf8(c.expected));
        // Both the bytes and the character count must match, so a byte that is decoded into extra
        // or fewer characters is caught.
        EXPECT_EQ(s.RightFileName.length(), c.expected.length());
        // The name stays storable, and is stored as UTF-8 from then on.
        EXPECT_TRUE(SettingsNamesStorable(s));
        // A fresh state reads the text written back. A name first taken as Latin-1 is now UTF-8
        // and must decode to the same characters.
        PairvexState again;
        ASSERT_TRUE(ReadSettingsText(SettingsText(s), again));
        EXPECT_EQ(again.RightFileName, s.RightFileName);
    }
}

namespace {
// The file-name conversion that the GTK program sets up (no
// G_FILENAME_ENCODING, C locale): UTF-8, each byte of a name that is not
// UTF-8 standing as the private-use character U+100000 + byte. Installed for
// the life of the object.
class GtkFileNames {
public:
    // The global converter pointer is saved before being replaced and put back in the destructor,
    // so the conversion holds only while the object is in scope. conv_ is a member, so the
    // converter stays alive as long as it is installed.
    GtkFileNames() : saved_(wxConvFileName), conv_(wxT("UTF-8")) { wxConvFileName = &conv_; }
    ~GtkFileNames() { wxConvFileName = saved_; }

private:
    wxMBConv* saved_;
    wxConvBrokenFileNames conv_;
};

wxString Chars(std::initializer_list<wxUint32> codes)
{
    wxString s;
    for (const wxUint32 c : codes)
        s += wxUniChar(c);
    return s;
}
} // namespace

TEST(SettingsText, NamesKeepTheBytesOfTheirFiles)
{
    GtkFileNames gtk;
    struct Case {
        std::string bytes;
        wxString expected;
        bool sameBytes; // written back as read
    };
    // sameBytes is false where the name falls back to Latin-1: it is then written as the UTF-8 of
    // those characters, so the bytes change. A second read still gives the same name.
    const Case cases[] = {
        {"", wxString(), true},
        {"/pics/a b.jpg", "/pics/a b.jpg", true},
        // UTF-8 names read as before.
        {"/fotky/České snímky/ž.jpg", Cz("/fotky/České snímky/ž.jpg"), true},
        {"\xF0\x9F\x93\xB7.jpg", wxString(L"\U0001F4F7.jpg"), true},
        // A Latin-1 name: the byte that is not UTF-8 stays that byte.
        {"/pics/caf\xE9.jpg", wxString("/pics/caf") + Chars({0x1000E9}) + ".jpg", true},
        {"\xFF", Chars({0x1000FF}), true},
        {"a\xC4", Chars({'a', 0x1000C4}), true},
        {"\xC0\xAF", Chars({0x1000C0, 0x1000AF}), true},
        // The UTF-8 form of a stand-in character is itself not taken as UTF-8.
        {"\xF4\x80\x83\xA9", Chars({0x1000F4, 0x100080, 0x100083, 0x1000A9}), true},
        // A surrogate, a code above U+10FFFF and a five-byte form would give
        // characters outside Unicode: such a name is taken byte for byte as
        // Latin-1.
        {"\xED\xA0\x80", wxString(L"\u00ED\u00A0\u0080"), false},
        {"\xF4\x90\x80\x80", wxString(L"\u00F4\u0090\u0080\u0080"), false},
        {"x\xF8\x88\x80\x80\x80", wxString(L"x\u00F8\u0088\u0080\u0080\u0080"), false},
    };
    for (const Case& c : cases) {
        // Prints the raw bytes, escaped, with any failure inside this loop.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        PairvexState s = BusyState();
        ASSERT_TRUE(ReadSettingsText(WithField(11, c.bytes), s));
        EXPECT_EQ(s.RightFileName, c.expected);
        EXPECT_TRUE(SettingsNamesStorable(s));
        const std::string text = SettingsText(s);
        if (c.sameBytes) {
            EXPECT_EQ(text, WithField(11, c.bytes));
        }
        PairvexState again;
        ASSERT_TRUE(ReadSettingsText(text, again));
        EXPECT_EQ(again.RightFileName, s.RightFileName);
    }
}

TEST(SettingsText, ANameThatIsNotUtf8OpensItsFile)
{
    GtkFileNames gtk;
    // CreateTempFileName makes a file with a unique name. That file is removed and a directory is
    // made under the same name, giving an empty folder for this test.
    const wxString folder = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-names"));
    wxRemoveFile(folder);
    ASSERT_TRUE(wxMkdir(folder));
    // fn_str converts through the installed GTK conversion, and the appended byte 0xE9 makes the
    // path not valid UTF-8.
    const std::string path = std::string(folder.fn_str()) + "/caf\xE9.jpg";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);

    PairvexState s;
    // Field 10 is the left name.
    ASSERT_TRUE(ReadSettingsText(WithField(10, path), s));
    EXPECT_TRUE(wxFileExists(s.LeftFileName));
    EXPECT_EQ(std::string(s.LeftFileName.fn_str()), path);
    // The same name read as Latin-1 text names another file.
    EXPECT_FALSE(wxFileExists(folder + wxString(L"/caf\u00E9.jpg")));
    // The name is written back with its original bytes, not as UTF-8 of the Latin-1 characters.
    EXPECT_EQ(SettingsText(s), WithField(10, path));
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(SettingsText, NamesWhoseBytesReadBackOtherwiseAreNotStored)
{
    GtkFileNames gtk;
    struct Case {
        wxString name;
        bool storable;
    };
    const Case cases[] = {
        {wxString(), true},
        {Cz("/home/uživatel/snímek 1.jpg"), true},
        {wxString("/pics/caf") + Chars({0x1000E9}) + ".jpg", true},
        {"/pics/a|b.jpg", false},
        {wxString(L"a\0b", 3), false},
        // Stand-ins for '|' and for a zero byte.
        {Chars({'a', 0x10007C, 'b'}), false},
        {Chars({'a', 0x100000, 'b'}), false},
        // Stand-ins for a UTF-8 sequence read back as the character.
        {Chars({0x1000C3, 0x1000A9}), false},
        // No UTF-8 form.
        {wxString(L"a\xD800" L"b"), false},
        {Chars({'a', 0x110000}), false},
    };
    for (const Case& c : cases) {
        PairvexState s;
        s.OutputFileName = c.name;
        EXPECT_EQ(SettingsNamesStorable(s), c.storable) << testing::PrintToString(Utf8(c.name));
        SettingsText(s); // writes something all the same
    }
}

TEST(SettingsText, DamagedFilesAreRefusedAndAssignNothing)
{
    std::string tooLong = kDefaultText;
    // The 'a' bytes go in right after the first '|' of "||||", which is field 10, the left name.
    // The fields keep their places and the end tag still reads "FNL", so only the size makes this
    // text damaged.
    tooLong.insert(tooLong.find("||||") + 1, std::string(kMaxSettingsFileSize, 'a'));
    // The magic and end tag are compared exactly: case, a leading space, a UTF-8 byte-order mark
    // and trailing whitespace all cause a refusal. Dropping the last byte leaves the end tag as
    // "FN". The name with '|' makes 31 fields, so field 29 reads "F", the old field 28.
    const std::string cases[] = {
        "",
        "PVXdt",
        "PVXdt|T|5",
        "pvxdt" + kDefaultText.substr(5),
        "PVXDT" + kDefaultText.substr(5),
        " PVXdt" + kDefaultText.substr(5),
        "\xEF\xBB\xBF" + kDefaultText,
        kDefaultText.substr(0, kDefaultText.size() - 1),
        kDefaultText + " ",
        kDefaultText + "\n",
        WithField(29, "fnl"),
        // A zero byte ends the text before the end tag.
        kDefaultText.substr(0, 40) + std::string(1, '\0') + kDefaultText.substr(40),
        // A name with a '|' shifts the end tag away.
        WithField(10, "/pics/a|b.jpg"),
        tooLong,
    };
    for (const std::string& bytes : cases) {
        PairvexState s = BusyState();
        const std::string before = Describe(s);
        EXPECT_FALSE(ReadSettingsText(bytes, s)) << bytes.substr(0, 100);
        // Every member still equals its BusyState value, so a refusal must leave no field
        // assigned, even one that comes before the damage.
        EXPECT_EQ(Describe(s), before) << bytes.substr(0, 100);
    }
}

TEST(SettingsText, CutFileIsRefusedThoughItsMissingFieldsWouldRepeat)
{
    // Every missing field of this text reads as "5", the end tag included.
    EXPECT_EQ(Field("PVXdt|T|5", 29), "5");
    PairvexState s = BusyState();
    const std::string before = Describe(s);
    EXPECT_FALSE(ReadSettingsText("PVXdt|T|5", s));
    EXPECT_EQ(Describe(s), before);
}

TEST(SettingsText, TextEndsAtTheFirstZeroByte)
{
    PairvexState plain = BusyState();
    // plain is the reference: the state after reading the same text with nothing appended.
    ASSERT_TRUE(ReadSettingsText(kDefaultText, plain));
    PairvexState s = BusyState();
    ASSERT_TRUE(ReadSettingsText(kDefaultText + std::string(1, '\0') + "rest|of|junk", s));
    // Nothing after the zero byte is seen, so the last field stays "FNL" and "rest|of|junk"
    // changes no member.
    EXPECT_EQ(Describe(s), Describe(plain));
    // 95 and "F" are the default text's fields 18 and 28, so these two values confirm that those
    // fields were read from the part before the zero byte.
    EXPECT_EQ(s.JpgQuality, 95);
    EXPECT_FALSE(s.SmartResize);
}

TEST(SettingsText, FieldsAfterTheEndTagAreIgnored)
{
    PairvexState plain = BusyState();
    ASSERT_TRUE(ReadSettingsText(kDefaultText, plain));
    PairvexState s = BusyState();
    // Fields after index 29 are not checked, so a text with extra trailing fields reads the same
    // as the plain one.
    ASSERT_TRUE(ReadSettingsText(kDefaultText + "|more|fields", s));
    EXPECT_EQ(Describe(s), Describe(plain));
}

TEST(SettingsText, MagicAndEndTagAloneSetEveryMember)
{
    PairvexState s = BusyState();
    // With only two fields, every index from 1 to 29 reads the last field, "FNL", so the end tag
    // matches and every stored member is assigned from that one string.
    ASSERT_TRUE(ReadSettingsText("PVXdt|FNL", s));
    // "FNL" is not "F", no number and no name but itself.
    EXPECT_TRUE(s.Image3DCreated && s.LeftLoaded && s.RightLoaded && s.SwapLeftRight && s.RotateRight180 &&
                s.RotateLeft180 && s.LiveColors && s.LiveColorsPlus && s.SmartResize);
    // Both integer and byte fields find no leading digit in "FNL" and read 0.
    for (const int v : {s.OffsetY, s.OffsetX, s.CropLeft, s.CropRight, s.CropTop, s.CropBottom, s.JpgQuality,
                        s.BatchCount, s.ResizeWidth, s.ResizeHeight, int(s.RedSource), int(s.GreenSource),
                        int(s.BlueSource), int(s.ColorReduction)})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(s.RotationAngle, 0.0);
    EXPECT_EQ(s.SizeFactor, 0.0);
    EXPECT_EQ(s.LeftFileName, "FNL");
    EXPECT_EQ(s.RightFileName, "FNL");
    EXPECT_EQ(s.OutputFileName, "FNL");
}

TEST(SettingsText, LongFilesThatTheWriterWritesReadBack)
{
    PairvexState s = BusyState();
    // Names of more than 700 and 900 characters push the text past 1024 bytes. Reading it back
    // shows no limit at that size, and SmartResize in field 28, after the names, is still found.
    s.LeftFileName = Cz("/velmi/dlouhá/cesta/") + wxString('x', 700) + ".jpg";
    s.RightFileName = wxString('y', 900);
    ASSERT_TRUE(SettingsNamesStorable(s));
    const std::string text = SettingsText(s);
    ASSERT_GT(text.size(), 1024u);
    PairvexState read;
    ASSERT_TRUE(ReadSettingsText(text, read));
    EXPECT_EQ(read.LeftFileName, s.LeftFileName);
    EXPECT_EQ(read.RightFileName, s.RightFileName);
    EXPECT_TRUE(read.SmartResize);
}

TEST(SettingsText, SizeLimitIsOneMebibyte)
{
    PairvexState s;
    // The default text's names are empty, so a left name of limit − 77 characters makes the
    // written text exactly the limit. 'n' is one byte in UTF-8, so characters and bytes agree.
    s.LeftFileName = wxString('n', kMaxSettingsFileSize - kDefaultText.size());
    ASSERT_TRUE(SettingsNamesStorable(s));
    const std::string largest = SettingsText(s);
    ASSERT_EQ(largest.size(), kMaxSettingsFileSize);
    PairvexState read;
    ASSERT_TRUE(ReadSettingsText(largest, read));
    EXPECT_EQ(read.LeftFileName.length(), s.LeftFileName.length());

    // One byte more is refused by the reader, and so not written either.
    s.LeftFileName += 'n';
    EXPECT_FALSE(SettingsNamesStorable(s));
    PairvexState untouched = BusyState();
    // SettingsText still writes the over-long text. The reader refuses it and leaves untouched at
    // its BusyState values.
    EXPECT_FALSE(ReadSettingsText(SettingsText(s), untouched));
    EXPECT_EQ(Describe(untouched), Describe(BusyState()));
}

TEST(SettingsText, NamesThatCannotBeStored)
{
    struct Case {
        wxString name;
        bool storable;
    };
    const Case cases[] = {
        {wxString(), true},
        {Cz("/home/uživatel/snímek 1.jpg"), true},
        {"/pics/a|b.jpg", false},
        {"|", false},
        {wxString(L"a\0b", 3), false},
        // A lone surrogate has no UTF-8 form.
        {wxString(L"a\xD800" L"b"), false},
    };
    for (const Case& c : cases) {
        // which selects the left, right and output name in turn, so each name field gets the same
        // check.
        for (int which = 0; which < 3; ++which) {
            PairvexState s;
            (which == 0 ? s.LeftFileName : which == 1 ? s.RightFileName : s.OutputFileName) = c.name;
            EXPECT_EQ(SettingsNamesStorable(s), c.storable) << Utf8(c.name) << " as name " << which;
        }
    }
}

TEST(SettingsText, FieldSplitter)
{
    struct Case {
        const char* text;
        int index;
        const char* expected;
    };
    // An index past the last field returns the last field ("a|b|c" at 100 gives "c"), and a
    // negative index returns the first. A trailing '|' makes an empty last field, so "a|b|" at 7
    // gives "". Multibyte letters stay whole.
    const Case cases[] = {
        {"a|b|c", 0, "a"},   {"a|b|c", 1, "b"},  {"a|b|c", 2, "c"},  {"a|b|c", 3, "c"},
        {"a|b|c", 100, "c"}, {"a|b|c", -1, "a"}, {"a|b|", 1, "b"},   {"a|b|", 2, ""},
        {"a|b|", 7, ""},     {"abc", 0, "abc"},  {"abc", 5, "abc"},  {"", 0, ""},
        {"", 3, ""},         {"|", 0, ""},       {"|", 1, ""},       {"a||b", 1, ""},
        {"a||b", 2, "b"},    {"|x", 0, ""},      {"|x", 1, "x"},     {"Čé|ž|ř", 1, "ž"},
        {"Čé|ž|ř", 9, "ř"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Field(c.text, c.index), c.expected) << "\"" << c.text << "\" field " << c.index;

    const std::string text = SettingsText(BusyState());
    // On written text, field 12 is the output name and field 29 the end tag.
    EXPECT_EQ(Field(text, 0), "PVXdt");
    EXPECT_EQ(Field(text, 12), Utf8(Cz("/tmp/výsledek 3D.jps")));
    EXPECT_EQ(Field(text, 29), "FNL");
}

TEST(SettingsText, TypedNumbers)
{
    struct Case {
        wxString text;
        int expected;
    };
    // 4294967296 is 2^32, which would wrap to 0 in 32 bits; here it clamps to INT_MAX. Only ASCII
    // digits count, so full-width digits give 0, and a no-break space ends the number after 7.
    const Case cases[] = {
        {"95", 95},
        {" 12 px", 12},
        {"-0", 0},
        {Cz("čtyři"), 0},
        {wxString(L"\uFF11\uFF12"), 0}, // full-width digits are not decimal digits here
        {wxString(L"7\u00A0"), 7},
        {"4294967296", INT_MAX},
        {"-4294967296", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIntField(c.text), c.expected) << Utf8(c.text);
    // Reals also skip leading whitespace and stop at trailing text, so "1.5 °" gives 1.5.
    EXPECT_EQ(ParseRealField(" 0.005"), 0.005);
    EXPECT_EQ(ParseRealField(Cz("1.5 °")), 1.5);
}

namespace {
// Switches the whole process to a locale and back.
class LocaleSwitch {
public:
    // setlocale with nullptr only queries. Its result is copied into saved_ because a later
    // setlocale call may overwrite the buffer it points to.
    explicit LocaleSwitch(const char* name) : saved_(std::setlocale(LC_ALL, nullptr))
    {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // The saved locale is restored even when the switch failed, and that call then sets the locale
    // that was already active.
    ~LocaleSwitch() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};
} // namespace

TEST(SettingsText, DecimalPointStaysUnderCzechLocale)
{
    // The locale applies to the whole process, so the guard's destructor must restore it before
    // later tests, which expect '.' as the decimal point.
    LocaleSwitch czech("cs_CZ.UTF-8");
    ASSERT_TRUE(czech.ok()) << "the locale cs_CZ.UTF-8 is not installed: enable it in /etc/locale.gen "
                               "and run locale-gen";
    // The locale really writes a decimal comma, or this test proves nothing.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");

    PairvexState s;
    s.ResetOptions(1);
    // Under the decimal comma the writer still produces the default text byte for byte, with '.'
    // in fields 4 and 5.
    EXPECT_EQ(SettingsText(s), kDefaultText);
    const std::string text = SettingsText(BusyState());
    EXPECT_EQ(Field(text, 4), "0.030000");
    EXPECT_EQ(Field(text, 5), "1.025000");

    PairvexState read;
    // The same state is read twice, and each read assigns every stored member again. The second
    // read sets RotationAngle back from text written under this locale.
    ASSERT_TRUE(ReadSettingsText(WithField(5, "1.5"), read));
    EXPECT_EQ(read.SizeFactor, 1.5);
    ASSERT_TRUE(ReadSettingsText(text, read));
    EXPECT_EQ(read.RotationAngle, 0.03);
    EXPECT_EQ(ParseRealField("2.75"), 2.75);
}
