#include "mainwindow/NumberedName.h"

namespace {
const size_t kMaxDigits = 8;
}

void SplitNumberedName(const wxString& name, wxString& prefix, wxString& suffix, int& number, int& width)
{
    prefix.clear();
    // The last '.' of the whole path: a folder's '.' counts when the file
    // name itself has none.
    const size_t dot = name.rfind('.');
    if (dot == wxString::npos)
        return;
    size_t digits = 0;
    while (digits < kMaxDigits && digits < dot) {
        const wxUint32 c = name[dot - digits - 1].GetValue();
        if (c < '0' || c > '9')
            break;
        ++digits;
    }
    // Digits that start the name leave no prefix, and a name without a
    // prefix counts as having no number.
    if (digits == 0 || digits == dot)
        return;

    int value = 0;
    for (size_t i = dot - digits; i < dot; ++i)
        value = value * 10 + static_cast<int>(name[i].GetValue() - '0');
    prefix = name.substr(0, dot - digits);
    suffix = name.substr(dot);
    number = value;
    width = static_cast<int>(digits);
}

bool SplitNumberedName(const wxString& name, NumberedName& parts)
{
    SplitNumberedName(name, parts.prefix, parts.suffix, parts.number, parts.width);
    return !parts.prefix.empty();
}

wxString MakeNumberedName(const wxString& prefix, const wxString& suffix, int number, int width)
{
    wxString digits = wxString::Format("%i", number);
    if (width > 0 && digits.length() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.length(), wxUniChar('0'));
    return prefix + digits + suffix;
}

wxString MakeNumberedName(const NumberedName& parts, int number)
{
    return MakeNumberedName(parts.prefix, parts.suffix, number, parts.width);
}

// ---------------------------------------------------------------------------
// Whether two runs share a name
// ---------------------------------------------------------------------------

namespace {
const int kMaxRunDigits = 18;
const long long kMaxRunNumber = 999999999999999999LL;

long long Power10(int exponent)
{
    long long p = 1;
    while (exponent-- > 0)
        p *= 10;
    return p;
}

int DigitCount(long long n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// Division rounding down and up, for a positive divisor.
long long FloorDiv(long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

long long CeilDiv(long long a, long long b)
{
    return -FloorDiv(-a, b);
}

// One of the two names of a case: the run and where its number's `length`
// digits stand.
struct Placed {
    const NumberedRun* run;
    int width;
    int length;
    size_t begin; // first digit
    size_t end;   // one past the last digit

    bool IsDigitAt(size_t p) const { return p >= begin && p < end; }
    // The fixed byte at a position outside the digits.
    char FixedAt(size_t p) const { return p < begin ? run->prefix[p] : run->suffix[p - end]; }

    // Narrows [lo, hi] to the F for which coef * F + constant is a number
    // of the run written with exactly `length` digits; false when none is.
    bool Narrow(long long coef, long long constant, long long& lo, long long& hi) const
    {
        // With as many digits as the width the number may begin with '0';
        // with more it is written without padding and so begins with 1-9.
        long long nLo = length == width ? 0 : Power10(length - 1);
        long long nHi = Power10(length) - 1;
        if (nLo < run->first)
            nLo = run->first;
        if (nHi > run->last)
            nHi = run->last;
        if (nLo > nHi)
            return false;
        const long long fLo = CeilDiv(nLo - constant, coef);
        const long long fHi = FloorDiv(nHi - constant, coef);
        if (fLo > lo)
            lo = fLo;
        if (fHi < hi)
            hi = fHi;
        return lo <= hi;
    }
};

// The case where `a`'s number has a.length digits and `b`'s b.length, both
// names being equally long. Every position of the two names is fixed text
// on both sides (must match), fixed text against a digit (fixes the digit)
// or a digit on both sides: those form one stretch of shared digits F, so
// each number is coef * F + constant, and the case has a solution when the
// ranges of both numbers leave some F.
bool MeetPlaced(const Placed& a, const Placed& b, size_t total)
{
    int digitsA[kMaxRunDigits];
    int digitsB[kMaxRunDigits];
    for (size_t p = 0; p < total; ++p) {
        const bool inA = a.IsDigitAt(p), inB = b.IsDigitAt(p);
        if (inA && inB)
            continue;
        if (!inA && !inB) {
            if (a.FixedAt(p) != b.FixedAt(p))
                return false;
            continue;
        }
        const char c = inA ? b.FixedAt(p) : a.FixedAt(p);
        if (c < '0' || c > '9')
            return false;
        if (inA)
            digitsA[p - a.begin] = c - '0';
        else
            digitsB[p - b.begin] = c - '0';
    }

    size_t sharedBegin = a.begin > b.begin ? a.begin : b.begin;
    size_t sharedEnd = a.end < b.end ? a.end : b.end;
    const bool shared = sharedBegin < sharedEnd;
    const int sharedDigits = shared ? static_cast<int>(sharedEnd - sharedBegin) : 0;

    long long lo = 0, hi = Power10(sharedDigits) - 1;
    for (const Placed* side : {&a, &b}) {
        const int* digits = side == &a ? digitsA : digitsB;
        // The side's own digit positions of the shared stretch; without one
        // every digit is fixed.
        const int from = shared ? static_cast<int>(sharedBegin - side->begin) : side->length;
        const int to = shared ? static_cast<int>(sharedEnd - side->begin) : side->length;
        long long high = 0, low = 0;
        for (int i = 0; i < from; ++i)
            high = high * 10 + digits[i];
        for (int i = to; i < side->length; ++i)
            low = low * 10 + digits[i];
        const long long coef = Power10(side->length - to);
        const long long constant = high * Power10(side->length - from) + low;
        if (!side->Narrow(coef, constant, lo, hi))
            return false;
    }
    return true;
}
} // namespace

bool NumberedRunsMeet(const NumberedRun& a0, const NumberedRun& b0)
{
    NumberedRun runs[2] = {a0, b0};
    int widths[2];
    for (int i = 0; i < 2; ++i) {
        NumberedRun& r = runs[i];
        if (r.first < 0)
            r.first = 0;
        if (r.last > kMaxRunNumber)
            r.last = kMaxRunNumber;
        if (r.first > r.last)
            return false;
        widths[i] = r.width < 1 ? 1 : r.width > kMaxRunDigits ? kMaxRunDigits : r.width;
    }
    const NumberedRun& a = runs[0];
    const NumberedRun& b = runs[1];
    const int mostA = DigitCount(a.last) > widths[0] ? DigitCount(a.last) : widths[0];
    const int mostB = DigitCount(b.last) > widths[1] ? DigitCount(b.last) : widths[1];
    for (int la = widths[0]; la <= mostA; ++la) {
        const size_t total = a.prefix.size() + la + a.suffix.size();
        // The other number's digit count that gives a name as long.
        const size_t fixedB = b.prefix.size() + b.suffix.size();
        if (total <= fixedB)
            continue;
        const size_t lb = total - fixedB;
        if (lb < static_cast<size_t>(widths[1]) || lb > static_cast<size_t>(mostB))
            continue;
        const Placed pa = {&a, widths[0], la, a.prefix.size(), a.prefix.size() + la};
        const Placed pb = {&b, widths[1], static_cast<int>(lb), b.prefix.size(), b.prefix.size() + lb};
        if (MeetPlaced(pa, pb, total))
            return true;
    }
    return false;
}
