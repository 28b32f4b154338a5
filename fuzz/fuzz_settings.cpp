// libFuzzer target: arbitrary bytes as a settings file, as a field text, as
// typed numbers and as a numbered file name. Besides crashes and sanitizer
// reports it checks that what the reader accepts writes and reads back the
// same, that a refused file assigns nothing, and that the field splitter and
// the integer rule agree with plain reference versions.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/string.h>

#include "mainwindow/NumberedName.h"
#include "mainwindow/Settings.h"

namespace {

#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

void AbortOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                   const wxString& msg)
{
    std::fprintf(stderr, "toolkit assertion %s:%d in %s: %s %s\n", static_cast<const char*>(file.utf8_str()),
                 line, static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
    std::abort();
}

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
    // Names that came from a file can always be stored again; only the size
    // can grow past the limit (Latin-1 bytes become two UTF-8 bytes each).
    FUZZ_CHECK(SettingsNamesStorable(state) == (text.size() <= kMaxSettingsFileSize));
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckSettings(bytes);
    CheckFieldsAndNumbers(bytes);
    CheckNumberedName(bytes);
    return 0;
}
