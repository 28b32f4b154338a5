// libFuzzer target: arbitrary bytes as a settings file, as a field text, as
// typed numbers and as a numbered file name. Besides crashes and sanitizer
// reports it checks that what the reader accepts writes and reads back the
// same, that names keep the bytes of their files, that a refused file
// assigns nothing, and that the field splitter and the integer rule agree
// with plain reference versions. The values of an accepted file then go
// through the shift steps, drag-to-align and the preview tail, which must
// stay within int whatever the file holds.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/strconv.h>
#include <wx/string.h>

#include "FuzzCheck.h"
#include "mainwindow/IntRange.h"
#include "mainwindow/NumberedName.h"
#include "mainwindow/PreviewTail.h"
#include "mainwindow/Settings.h"

namespace {

wxString Latin1(const std::string& bytes)
{
    wxString s;
    for (const char c : bytes)
        s += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return s;
}

// The splitter as first described: find the next '|' after the previous
// separator, index + 1 times; without one the rest of the text is the field.
wxString ReferenceField(const wxString& text, int index)
{
    int end = -1;
    int start = -1;
    for (int k = 0; k <= index; ++k) {
        start = end;
        const int a = text.Mid(start + 1).Find('|');
        if (a != wxNOT_FOUND)
            end = start + 1 + a;
    }
    if (end == start)
        return text.Mid(start + 1);
    return text.Mid(start + 1, end - start - 1);
}

int ReferenceInt(const std::string& bytes)
{
    const std::string text(bytes.c_str()); // the C function stops at a zero byte
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Whether the C parser would read a plain decimal number here (not "inf",
// "nan" or a hex form, which the program does not take).
bool PlainDecimal(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return false;
    return i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.');
}

// The file-name conversion that the GTK program sets up; outside it the
// toolkit's own default applies. The settings are read under both.
wxMBConv* DefaultFileNames()
{
    static wxMBConv* const conv = wxConvFileName;
    return conv;
}

wxMBConv* GtkFileNames()
{
    static wxConvBrokenFileNames conv(wxT("UTF-8"));
    return &conv;
}

// Field `index` of a text up to its first zero byte, the splitter's way.
std::string RawField(const std::string& bytes, int index)
{
    const std::string text(bytes.c_str());
    size_t start = 0;
    for (int k = 0; k < index; ++k) {
        const size_t bar = text.find('|', start);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    const size_t bar = text.find('|', start);
    return text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
}

// Whether the conversion takes these bytes to characters of Unicode and
// back to the same bytes: then the name must be kept byte for byte.
bool KeepsBytes(const std::string& bytes)
{
    if (bytes.empty())
        return true;
    const wxString name(bytes.data(), *wxConvFileName, bytes.size());
    if (name.empty())
        return false;
    for (wxString::const_iterator it = name.begin(); it != name.end(); ++it) {
        const wxUint32 c = (*it).GetValue();
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    const wxScopedCharBuffer back = name.mb_str(*wxConvFileName);
    return std::string(back.data(), back.length()) == bytes;
}

// Shift steps and drag-to-align against plain 64-bit arithmetic.
void CheckAlignment(const PairvexState& state, const std::string& bytes)
{
    for (const int step : {-10, -5, -1, 1, 5, 10}) {
        const long long exact = static_cast<long long>(state.OffsetY) + step;
        const int expected = exact > INT_MAX ? INT_MAX : exact < INT_MIN ? INT_MIN : static_cast<int>(exact);
        FUZZ_CHECK(SaturatingAdd(state.OffsetY, step) == expected);
    }
    const int distance = bytes.size() > 1 ? static_cast<signed char>(bytes[1]) : 3;
    const double scale = state.SizeFactor;
    if (scale > 0) {
        const long double moved = state.OffsetX + distance / static_cast<long double>(scale);
        const int shifted = TruncToInt(moved);
        if (moved >= INT_MAX)
            FUZZ_CHECK(shifted == INT_MAX);
        else if (moved <= INT_MIN)
            FUZZ_CHECK(shifted == INT_MIN);
        else
            FUZZ_CHECK(shifted == static_cast<long long>(moved));
    }
}

// One preview paint over a small composite with the file's crop, and a pan
// and press taken from the input.
void CheckPreviewTail(PairvexState state, const std::string& bytes)
{
    auto byte = [&bytes](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
    state.PreviewWidth = 1 + byte(2) % 64;
    state.PreviewHeight = 1 + byte(3) % 64;
    state.ActualSizeView = byte(4) & 1;
    state.MouseX = byte(5) % 80;
    state.MouseY = byte(6) % 80;
    state.MouseAction = byte(7) % 4;
    state.CropPhase = byte(8) % 3;
    const int w = 1 + byte(9) % 40, h = 1 + byte(10) % 40;
    state.PanX = -static_cast<int>(byte(11) % (w + 1));
    state.PanY = -static_cast<int>(byte(12) % (h + 1));
    const double k = state.ActualSizeView ? 1.0 : (1 + byte(13)) / 256.0;
    const PreviewPlan plan = RunPreviewTail(state, w, h, k);
    FUZZ_CHECK(state.PanX <= 0 && state.PanY <= 0);
    if (state.ActualSizeView) {
        for (const OverlayLine& line : plan.lines) {
            FUZZ_CHECK(line.x1 >= 0 && line.x1 <= state.PreviewWidth && line.x2 >= 0 && line.x2 <= state.PreviewWidth);
            FUZZ_CHECK(line.y1 >= 0 && line.y1 <= state.PreviewHeight && line.y2 >= 0 && line.y2 <= state.PreviewHeight);
        }
    }
}

void CheckSettings(const std::string& bytes)
{
    PairvexState defaults;
    defaults.ResetOptions(1);
    const std::string defaultText = SettingsText(defaults);

    PairvexState state;
    state.ResetOptions(1);
    if (!ReadSettingsText(bytes, state)) {
        FUZZ_CHECK(SettingsText(state) == defaultText);
        FUZZ_CHECK(state.LeftFileName.empty() && state.RightFileName.empty() && state.OutputFileName.empty());
        return;
    }
    FUZZ_CHECK(bytes.size() <= kMaxSettingsFileSize);
    FUZZ_CHECK(std::isfinite(state.RotationAngle) && std::isfinite(state.SizeFactor));

    const std::string text = SettingsText(state);
    // A name whose bytes the file-name conversion gives back is written as
    // those very bytes.
    for (int field = 10; field <= 12; ++field) {
        const std::string read = RawField(bytes, field);
        if (KeepsBytes(read))
            FUZZ_CHECK(RawField(text, field) == read);
    }
    // Names that came from a file can always be stored again; only the size
    // can grow past the limit (bytes kept only as Latin-1 characters become
    // two UTF-8 bytes each).
    FUZZ_CHECK(SettingsNamesStorable(state) == (text.size() <= kMaxSettingsFileSize));
    CheckAlignment(state, bytes);
    CheckPreviewTail(state, bytes);
    if (!SettingsNamesStorable(state))
        return;
    PairvexState again;
    again.ResetOptions(1);
    FUZZ_CHECK(ReadSettingsText(text, again));
    FUZZ_CHECK(SettingsText(again) == text);
    FUZZ_CHECK(again.LeftFileName == state.LeftFileName);
    FUZZ_CHECK(again.RightFileName == state.RightFileName);
    FUZZ_CHECK(again.OutputFileName == state.OutputFileName);
}

void CheckFieldsAndNumbers(const std::string& bytes)
{
    const wxString text = Latin1(bytes);
    const int indexes[] = {0, 1, 28, 29, 31, bytes.empty() ? 2 : static_cast<unsigned char>(bytes[0]) % 40};
    for (const int index : indexes)
        FUZZ_CHECK(SettingsField(text, index) == ReferenceField(text, index));

    FUZZ_CHECK(ParseIntField(text) == ReferenceInt(bytes));

    const double real = ParseRealField(text);
    FUZZ_CHECK(std::isfinite(real));
    const std::string cText(bytes.c_str());
    if (PlainDecimal(cText)) {
        double expected = std::strtod(cText.c_str(), nullptr);
        if (std::isinf(expected))
            expected = std::copysign(DBL_MAX, expected);
        FUZZ_CHECK(real == expected || (real == 0.0 && expected == 0.0));
    } else {
        FUZZ_CHECK(real == 0.0);
    }
}

void CheckNumberedName(const std::string& bytes)
{
    wxString name = wxString::FromUTF8(bytes.data(), bytes.size());
    if (name.empty())
        name = Latin1(bytes);

    wxString prefix, suffix = "unchanged";
    int number = -5, width = -5;
    SplitNumberedName(name, prefix, suffix, number, width);
    if (prefix.empty()) {
        FUZZ_CHECK(suffix == "unchanged" && number == -5 && width == -5);
        return;
    }
    FUZZ_CHECK(width >= 1 && width <= 8);
    FUZZ_CHECK(number >= 0 && number <= 99999999);
    FUZZ_CHECK(!suffix.empty() && suffix[0] == '.' && suffix.find('.', 1) == wxString::npos);
    FUZZ_CHECK(prefix.length() + width + suffix.length() == name.length());
    FUZZ_CHECK(MakeNumberedName(prefix, suffix, number, width) == name);

    for (const int step : {-1, 1}) {
        const wxString stepped = MakeNumberedName(prefix, suffix, number + step, width);
        FUZZ_CHECK(stepped.StartsWith(prefix) && stepped.EndsWith(suffix));
        // Stepping within the width and without a sign gives a name of the
        // series that splits to the stepped number, unless digits in the
        // prefix join the run.
        char digits[16];
        const int length = std::snprintf(digits, sizeof digits, "%d", number + step);
        const wxUint32 last = prefix.Last().GetValue();
        if (number + step >= 0 && length <= width && (last < '0' || last > '9')) {
            NumberedName parts;
            FUZZ_CHECK(SplitNumberedName(stepped, parts));
            FUZZ_CHECK(parts.prefix == prefix && parts.suffix == suffix);
            FUZZ_CHECK(parts.number == number + step && parts.width == width);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxSetAssertHandler(AbortOnAssert);
    DefaultFileNames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    wxMBConv* const saved = wxConvFileName;
    for (wxMBConv* conv : {DefaultFileNames(), GtkFileNames()}) {
        wxConvFileName = conv;
        CheckSettings(bytes);
    }
    wxConvFileName = saved;
    CheckFieldsAndNumbers(bytes);
    CheckNumberedName(bytes);
    return 0;
}
