#include "mainwindow/Settings.h"

#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

#include <wx/strconv.h>

#include "mainwindow/FileNames.h"

namespace {

const char kMagic[] = "PVXdt";
const char kEndTag[] = "FNL";

bool IsSpace(wxUint32 c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(wxUint32 c)
{
    return c >= '0' && c <= '9';
}

// The integer rule over any sequence of characters; `at(i)` gives the code of
// character i.
template <typename At>
int ParseInt(size_t n, At at)
{
    size_t i = 0;
    while (i < n && IsSpace(at(i)))
        ++i;
    bool negative = false;
    if (i < n && (at(i) == '+' || at(i) == '-')) {
        negative = at(i) == '-';
        ++i;
    }
    // The magnitude saturates just past 2^31, enough to decide either limit.
    const long long kSaturated = 2147483649LL;
    long long magnitude = 0;
    for (; i < n && IsDigit(at(i)); ++i) {
        magnitude = magnitude * 10 + (at(i) - '0');
        if (magnitude > kSaturated)
            magnitude = kSaturated;
    }
    if (negative)
        return magnitude >= 2147483648LL ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// The real rule: only a plain decimal number counts (no "inf", "nan" or hex
// form), so a file cannot bring a value that the composition cannot use.
template <typename At>
double ParseReal(size_t n, At at)
{
    size_t i = 0;
    while (i < n && IsSpace(at(i)))
        ++i;
    std::string number;
    if (i < n && (at(i) == '+' || at(i) == '-')) {
        number += static_cast<char>(at(i));
        ++i;
    }
    size_t digits = 0;
    for (; i < n && IsDigit(at(i)); ++i, ++digits)
        number += static_cast<char>(at(i));
    if (i < n && at(i) == '.') {
        number += '.';
        for (++i; i < n && IsDigit(at(i)); ++i, ++digits)
            number += static_cast<char>(at(i));
    }
    if (digits == 0)
        return 0.0;
    if (i < n && (at(i) == 'e' || at(i) == 'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < n && (at(j) == '+' || at(j) == '-')) {
            exponent += static_cast<char>(at(j));
            ++j;
        }
        size_t expDigits = 0;
        for (; j < n && IsDigit(at(j)); ++j, ++expDigits)
            exponent += static_cast<char>(at(j));
        if (expDigits > 0)
            number += exponent;
    }

    double value = 0.0;
    if (CLocale() != static_cast<locale_t>(0)) {
        value = strtod_l(number.c_str(), nullptr, CLocale());
    } else {
        // No locale object: the locale-free parser, which leaves the value
        // alone when it is out of range.
        const char* first = number.c_str();
        if (*first == '+')
            ++first;
        std::from_chars(first, number.c_str() + number.size(), value);
    }
    if (std::isinf(value))
        value = std::copysign(DBL_MAX, value);
    return value;
}

int ParseIntBytes(const std::string& s)
{
    return ParseInt(s.size(), [&s](size_t i) { return wxUint32(static_cast<unsigned char>(s[i])); });
}

double ParseRealBytes(const std::string& s)
{
    return ParseReal(s.size(), [&s](size_t i) { return wxUint32(static_cast<unsigned char>(s[i])); });
}

// Fields of a text by the separator rule; never empty (a text without '|'
// is one field).
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        if (bar == std::string::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
}

// Whether the bytes are well-formed UTF-8: no over-long form, no surrogate,
// nothing above U+10FFFF, no cut sequence.
bool IsStrictUtf8(const char* data, size_t size)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (size - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += length;
    }
    return true;
}

// The last resort for a name field whose bytes the file-name conversion
// cannot give back: UTF-8 when they are well-formed UTF-8, otherwise every
// byte as one Latin-1 character, so the field still gives a name and never
// an empty one.
wxString DecodeFallback(const std::string& bytes)
{
    if (IsStrictUtf8(bytes.data(), bytes.size())) {
        const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
        if (!utf8.empty())
            return utf8;
    }
    wxString latin1;
    latin1.reserve(bytes.size());
    for (const char c : bytes)
        latin1 += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return latin1;
}

// A name field: the name whose file-name bytes the field holds, so that
// opening it opens that very file.
wxString DecodeName(const std::string& bytes)
{
    if (bytes.empty())
        return wxString();
    const wxString name(bytes.data(), *wxConvFileName, bytes.size());
    if (!name.empty() && FileNameBytes(name) == bytes)
        return name;
    return DecodeFallback(bytes);
}

void AppendBool(std::string& text, bool value)
{
    text += value ? "T|" : "F|";
}

void AppendInt(std::string& text, int value)
{
    char buffer[16];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, r.ptr);
    text += '|';
}

// "%f": six decimals, '.' as the point, rounded like printf, whatever the
// process locale.
void AppendReal(std::string& text, double value)
{
    char buffer[DBL_MAX_10_EXP + 32];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text.append(buffer, r.ptr);
    text += '|';
}

void AppendName(std::string& text, const wxString& name)
{
    std::string bytes = FileNameBytes(name);
    if (bytes.empty() && !name.empty()) {
        // No file can have this name; the text still shows what it was,
        // each character that has no UTF-8 form as '?'.
        for (wxString::const_iterator it = name.begin(); it != name.end(); ++it) {
            const wxUint32 c = (*it).GetValue();
            const bool scalar = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
            bytes += scalar ? std::string(wxString(*it).utf8_str()) : std::string("?");
        }
    }
    text += bytes;
    text += '|';
}

// Whether the name is written as bytes that read back as the same name: it
// has a form in the file-name encoding, holds no '|' (every later field
// would shift) and no zero byte (the text would end there).
bool NameStorable(const wxString& name)
{
    if (name.empty())
        return true;
    const std::string bytes = FileNameBytes(name);
    if (bytes.empty() || bytes.find('|') != std::string::npos || bytes.find('\0') != std::string::npos)
        return false;
    return DecodeName(bytes) == name;
}

} // namespace

std::string SettingsText(const PairvexState& s)
{
    std::string text;
    text.reserve(128);
    text += kMagic;
    text += '|';
    AppendBool(text, s.Image3DCreated);
    AppendInt(text, s.OffsetY);
    AppendInt(text, s.OffsetX);
    AppendReal(text, s.RotationAngle);
    AppendReal(text, s.SizeFactor);
    AppendInt(text, s.CropLeft);
    AppendInt(text, s.CropRight);
    AppendInt(text, s.CropTop);
    AppendInt(text, s.CropBottom);
    AppendName(text, s.LeftFileName);
    AppendName(text, s.RightFileName);
    AppendName(text, s.OutputFileName);
    AppendBool(text, s.LeftLoaded);
    AppendBool(text, s.RightLoaded);
    AppendInt(text, s.RedSource);
    AppendInt(text, s.GreenSource);
    AppendInt(text, s.BlueSource);
    AppendInt(text, s.JpgQuality);
    AppendInt(text, s.BatchCount);
    AppendInt(text, s.ColorReduction);
    AppendBool(text, s.SwapLeftRight);
    AppendBool(text, s.RotateRight180);
    AppendBool(text, s.RotateLeft180);
    AppendInt(text, s.ResizeWidth);
    AppendInt(text, s.ResizeHeight);
    AppendBool(text, s.LiveColors);
    AppendBool(text, s.LiveColorsPlus);
    AppendBool(text, s.SmartResize);
    text += kEndTag;
    return text;
}

bool SettingsNamesStorable(const PairvexState& state)
{
    if (!NameStorable(state.LeftFileName) || !NameStorable(state.RightFileName) ||
        !NameStorable(state.OutputFileName))
        return false;
    return SettingsText(state).size() <= kMaxSettingsFileSize;
}

wxString SettingsField(const wxString& text, int index)
{
    if (index < 0)
        index = 0;
    size_t start = 0;
    for (int k = 0; k < index; ++k) {
        const size_t bar = text.find('|', start);
        if (bar == wxString::npos)
            break;
        start = bar + 1;
    }
    const size_t bar = text.find('|', start);
    return bar == wxString::npos ? text.substr(start) : text.substr(start, bar - start);
}

bool ReadSettingsText(const std::string& bytes, PairvexState& s)
{
    if (bytes.size() > kMaxSettingsFileSize)
        return false;
    const std::vector<std::string> fields = SplitFields(std::string(bytes.c_str()));
    const auto field = [&fields](size_t index) -> const std::string& {
        return fields[index < fields.size() ? index : fields.size() - 1];
    };
    if (field(0) != kMagic || field(kSettingsFieldCount - 1) != kEndTag)
        return false;

    const auto flag = [&field](size_t index) { return field(index) != "F"; };
    const auto number = [&field](size_t index) { return ParseIntBytes(field(index)); };
    const auto real = [&field](size_t index) { return ParseRealBytes(field(index)); };

    s.Image3DCreated = flag(1);
    s.OffsetY = number(2);
    s.OffsetX = number(3);
    s.RotationAngle = real(4);
    s.SizeFactor = real(5);
    s.CropLeft = number(6);
    s.CropRight = number(7);
    s.CropTop = number(8);
    s.CropBottom = number(9);
    s.LeftFileName = DecodeName(field(10));
    s.RightFileName = DecodeName(field(11));
    s.OutputFileName = DecodeName(field(12));
    s.LeftLoaded = flag(13);
    s.RightLoaded = flag(14);
    // The low 8 bits, as a signed byte for the channel sources.
    s.RedSource = static_cast<signed char>(static_cast<unsigned char>(number(15) & 0xFF));
    s.GreenSource = static_cast<signed char>(static_cast<unsigned char>(number(16) & 0xFF));
    s.BlueSource = static_cast<signed char>(static_cast<unsigned char>(number(17) & 0xFF));
    s.JpgQuality = number(18);
    s.BatchCount = number(19);
    s.ColorReduction = static_cast<unsigned char>(number(20) & 0xFF);
    s.SwapLeftRight = flag(21);
    s.RotateRight180 = flag(22);
    s.RotateLeft180 = flag(23);
    s.ResizeWidth = number(24);
    s.ResizeHeight = number(25);
    s.LiveColors = flag(26);
    s.LiveColorsPlus = flag(27);
    s.SmartResize = flag(28);
    return true;
}

int ParseIntField(const wxString& text)
{
    return ParseInt(text.length(), [&text](size_t i) { return text[i].GetValue(); });
}

double ParseRealField(const wxString& text)
{
    return ParseReal(text.length(), [&text](size_t i) { return text[i].GetValue(); });
}
