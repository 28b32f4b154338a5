// Integer arithmetic that stays within int. The alignment, the crop and the
// sizes can hold any int a settings file gives, so a step or a conversion at
// the edge of the range stops at the limit instead of wrapping around.
#ifndef PAIRVEX_INTRANGE_H
#define PAIRVEX_INTRANGE_H

#include <climits>

// a + b, held at INT_MIN or INT_MAX when the sum lies beyond them.
inline int SaturatingAdd(int a, int b)
{
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

// A 64-bit value held within int.
inline int ClampToInt(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// v truncated toward zero, held within int; a value that is no number gives 0.
inline int TruncToInt(long double v)
{
    if (v != v)
        return 0;
    if (v >= static_cast<long double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<long double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

#endif
