// Scaling, half turns and free rotation on raw RGB buffers. Each one follows
// the toolkit's arithmetic step by step, so the bytes are the same as those
// of wxImage::Scale (normal quality), two Rotate90(true) and Rotate; only
// plain RGB images take these paths, anything with alpha, a mask colour or
// a cursor hotspot goes to the toolkit itself.
#include "mainwindow/ImageOps.h"

// The rotation must round like the toolkit, which multiplies and adds in
// separate steps: no fused multiply-add, whatever the target offers.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__) && defined(__FMA__)
#pragma GCC optimize("fp-contract=off")
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/imagbmp.h>

#include "mainwindow/Compose.h"
#include "mainwindow/Parallel.h"

bool RgbSizeOk(long long width, long long height)
{
    if (width <= 0 || height <= 0)
        return false;
    return width <= static_cast<long long>(INT_MAX) / 3 / height;
}

wxImage NewRgbImage(int width, int height)
{
    if (!RgbSizeOk(width, height))
        return wxImage();
    void* data = std::malloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    if (!data)
        return wxImage();
    // The image takes the buffer over and frees it with free().
    return wxImage(width, height, static_cast<unsigned char*>(data), false);
}

bool IsPlainRgb(const wxImage& image)
{
    return image.IsOk() && !image.HasAlpha() && !image.HasMask();
}

bool IsExclusive(const wxImage& image)
{
    const wxObjectRefData* ref = image.GetRefData();
    return ref && ref->GetRefCount() == 1;
}

RgbView WholeView(const wxImage& image)
{
    RgbView v;
    if (!image.IsOk())
        return v;
    v.data = image.GetData();
    v.width = v.fw = image.GetWidth();
    v.height = v.fh = image.GetHeight();
    return v;
}

namespace {

bool HasHotspot(const wxImage& image)
{
    return image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X) || image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y);
}

// The row of the view's buffer behind frame row fy, or null when the row
// lies outside the buffer.
const unsigned char* ViewRow(const RgbView& v, long long fy)
{
    const long long iy = v.oy + fy;
    if (!v.data || iy < 0 || iy >= v.height)
        return nullptr;
    return v.data + static_cast<std::size_t>(iy) * static_cast<std::size_t>(v.width) * 3;
}

// Frame columns [first, last) whose buffer column ox + x lies inside the buffer.
void InsideColumns(const RgbView& v, int* first, int* last)
{
    long long a = -v.ox;
    long long b = static_cast<long long>(v.width) - v.ox;
    a = a < 0 ? 0 : (a > v.fw ? v.fw : a);
    b = b < a ? a : (b > v.fw ? v.fw : b);
    *first = static_cast<int>(a);
    *last = static_cast<int>(b);
}

void CopyFrame(const RgbView& v, unsigned char* dst, std::size_t stride)
{
    int xa, xb;
    InsideColumns(v, &xa, &xb);
    RowBands(v.fh, v.fw, 1).Run([&](int first, int last, int) {
        unsigned char* d = dst + static_cast<std::size_t>(first) * stride;
        for (int y = first; y < last; ++y, d += stride) {
            const unsigned char* row = ViewRow(v, y);
            if (!row) {
                std::memset(d, 0, static_cast<std::size_t>(v.fw) * 3);
                continue;
            }
            std::memset(d, 0, static_cast<std::size_t>(xa) * 3);
            std::memcpy(d + static_cast<std::size_t>(xa) * 3, row + static_cast<std::size_t>(v.ox + xa) * 3,
                        static_cast<std::size_t>(xb - xa) * 3);
            std::memset(d + static_cast<std::size_t>(xb) * 3, 0, static_cast<std::size_t>(v.fw - xb) * 3);
        }
    });
}

// Block averages over xf x yf source pixels, outside pixels counting as black.
void ShrinkFrame(const RgbView& v, int dw, int dh, int xf, int yf, unsigned char* dst, std::size_t stride)
{
    int xa, xb;
    InsideColumns(v, &xa, &xb);
    // Every output row reads yf source rows.
    const RowBands bands(dh, static_cast<long long>(dw) * xf * yf, 2);
    const std::size_t rowSums = static_cast<std::size_t>(dw) * 3;
    std::vector<std::uint64_t> scratch(rowSums * static_cast<std::size_t>(bands.Threads()));
    const std::uint64_t counter = static_cast<std::uint64_t>(xf) * static_cast<std::uint64_t>(yf);
    bands.Run([&](int first, int last, int thread) {
        std::uint64_t* const sums = scratch.data() + rowSums * static_cast<std::size_t>(thread);
        unsigned char* d = dst + static_cast<std::size_t>(first) * stride;
        for (int y = first; y < last; ++y, d += stride) {
            std::fill(sums, sums + rowSums, 0);
            for (int y1 = 0; y1 < yf; ++y1) {
                const unsigned char* row = ViewRow(v, static_cast<long long>(y) * yf + y1);
                if (!row)
                    continue;
                if (xa == 0 && xb == v.fw) {
                    const unsigned char* p = row + static_cast<std::size_t>(v.ox) * 3;
                    std::uint64_t* s = sums;
                    for (int x = 0; x < dw; ++x, s += 3) {
                        std::uint64_t r = 0, g = 0, b = 0;
                        for (int x1 = 0; x1 < xf; ++x1, p += 3) {
                            r += p[0];
                            g += p[1];
                            b += p[2];
                        }
                        s[0] += r;
                        s[1] += g;
                        s[2] += b;
                    }
                } else {
                    for (int fx = xa; fx < xb; ++fx) {
                        const unsigned char* p = row + static_cast<std::size_t>(v.ox + fx) * 3;
                        std::uint64_t* s = sums + static_cast<std::size_t>(fx / xf) * 3;
                        s[0] += p[0];
                        s[1] += p[1];
                        s[2] += p[2];
                    }
                }
            }
            for (std::size_t i = 0; i < rowSums; ++i)
                d[i] = static_cast<unsigned char>(sums[i] / counter);
        }
    });
}

// Nearest pixels with the toolkit's 16.16 fixed-point steps.
void NearestFrame(const RgbView& v, int dw, int dh, unsigned char* dst, std::size_t stride)
{
    const std::uint64_t xDelta = (static_cast<std::uint64_t>(v.fw) << 16) / static_cast<std::uint64_t>(dw);
    const std::uint64_t yDelta = (static_cast<std::uint64_t>(v.fh) << 16) / static_cast<std::uint64_t>(dh);
    // Byte offsets of the source columns within a buffer row; -1 outside.
    std::vector<long long> columns(static_cast<std::size_t>(dw));
    int first = dw, last = 0;
    for (int i = 0; i < dw; ++i) {
        const long long fx = static_cast<long long>((static_cast<std::uint64_t>(i) * xDelta) >> 16);
        const long long ix = v.ox + fx;
        if (ix >= 0 && ix < v.width) {
            columns[static_cast<std::size_t>(i)] = ix * 3;
            if (first == dw)
                first = i;
            last = i + 1;
        } else {
            columns[static_cast<std::size_t>(i)] = -1;
        }
    }
    if (first == dw)
        first = last = 0;
    RowBands(dh, dw, 2).Run([&](int firstRow, int lastRow, int) {
        unsigned char* out = dst + static_cast<std::size_t>(firstRow) * stride;
        for (int j = firstRow; j < lastRow; ++j, out += stride) {
            const long long fy = static_cast<long long>((static_cast<std::uint64_t>(j) * yDelta) >> 16);
            const unsigned char* row = ViewRow(v, fy);
            if (!row || first == last) {
                std::memset(out, 0, static_cast<std::size_t>(dw) * 3);
                continue;
            }
            std::memset(out, 0, static_cast<std::size_t>(first) * 3);
            unsigned char* d = out + static_cast<std::size_t>(first) * 3;
            const long long* col = columns.data() + first;
            for (int i = first; i < last; ++i, d += 3, ++col) {
                const unsigned char* p = row + *col;
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
            std::memset(d, 0, static_cast<std::size_t>(dw - last) * 3);
        }
    });
}

} // namespace

void ScaleInto(const RgbView& v, int dw, int dh, unsigned char* dst, std::size_t stride)
{
    if (dw <= 0 || dh <= 0 || v.fw <= 0 || v.fh <= 0)
        return;
    if (dw == v.fw && dh == v.fh)
        CopyFrame(v, dst, stride);
    else if (v.fw % dw == 0 && v.fw >= dw && v.fh % dh == 0 && v.fh >= dh)
        ShrinkFrame(v, dw, dh, v.fw / dw, v.fh / dh, dst, stride);
    else
        NearestFrame(v, dw, dh, dst, stride);
}

wxImage ScaleImage(const wxImage& image, int width, int height)
{
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0 || !RgbSizeOk(width, height))
        return wxImage();
    if (width == image.GetWidth() && height == image.GetHeight())
        return image;
    if (!IsPlainRgb(image) || HasHotspot(image))
        return image.Scale(width, height, wxIMAGE_QUALITY_NORMAL);
    wxImage out = NewRgbImage(width, height);
    if (out.IsOk())
        ScaleInto(WholeView(image), width, height, out.GetData(), static_cast<std::size_t>(width) * 3);
    return out;
}

wxImage RotateImage180(const wxImage& image)
{
    if (!image.IsOk())
        return wxImage();
    if (!IsPlainRgb(image) || HasHotspot(image))
        return image.Rotate90(true).Rotate90(true);
    const int w = image.GetWidth(), h = image.GetHeight();
    wxImage out = NewRgbImage(w, h);
    if (!out.IsOk())
        return out;
    // Output row y is source row h - 1 - y read backwards.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    const unsigned char* src = image.GetData();
    unsigned char* dst = out.GetData();
    RowBands(h, w, 3).Run([&](int first, int last, int) {
        for (int y = first; y < last; ++y) {
            const unsigned char* s = src + static_cast<std::size_t>(h - 1 - y) * rowBytes + rowBytes;
            unsigned char* d = dst + static_cast<std::size_t>(y) * rowBytes;
            for (int x = 0; x < w; ++x, d += 3) {
                s -= 3;
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    });
    return out;
}

namespace {

struct RealPoint {
    double x, y;
};

// The toolkit's point rotation about p0, term for term.
inline RealPoint RotatePoint(double px, double py, double cosA, double sinA, double p0x, double p0y)
{
    return RealPoint{p0x + (px - p0x) * cosA - (py - p0y) * sinA, p0y + (py - p0y) * cosA + (px - p0x) * sinA};
}

inline double Min(double a, double b) { return a < b ? a : b; }
inline double Max(double a, double b) { return a > b ? a : b; }

// A fraction this close to a whole number may truncate either way between
// two evaluations of the same weighted mean; the mean's rounding error is
// below 1e-12 for 8-bit values, so everything farther away is safe.
const double kWholeMargin = 1e-8;

// Pixels of one output row are handled in chunks: the geometry and the
// weighted means in straight-line vector code, the loads of the neighbours
// and the rare exact evaluations in scalar code.
const int kChunk = 64;

struct RotateGeometry {
    const unsigned char* src;
    std::size_t srcBytes;
    double wLimit, hLimit, wLast, hLast, rowBytes;
    double p0x, p0y;
    // A neighbour at byte offset o is read at first + step * o: first 0 and
    // step 1 read the picture as it is, the last pixel's offset and -1 read
    // it turned by 180 degrees without a turned copy.
    int first, step;
};

// Four doubles or four ints at a time. Every lane does exactly the scalar
// IEEE operations, so the values are those of the scalar expressions.
typedef double Vec4 __attribute__((vector_size(32)));
typedef long long Mask4 __attribute__((vector_size(32)));
typedef long long Long4 __attribute__((vector_size(32)));
typedef int Int4 __attribute__((vector_size(16)));

struct ChunkData {
    alignas(32) int off[4][kChunk];     // byte offsets of the four neighbours
    alignas(32) double kind[kChunk];    // 0 outside, 1 to 4 on that neighbour, 5 between
    alignas(32) double d[4][kChunk];    // squared distances to the neighbours
    alignas(32) double e[4][kChunk];    // weights: products of the other three distances
    alignas(32) double inv[kChunk];     // 1 / sum of the weights
    alignas(32) long long word[4][kChunk];   // the neighbours' RGB bytes, red lowest
    alignas(32) long long result[kChunk];    // the output RGB, red lowest
    alignas(32) long long nearWhole[kChunk]; // channels (bits 0 to 2) needing the exact expression
};

inline int LoadRgb(const RotateGeometry& g, int offset)
{
    const unsigned char* p = g.src + offset;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // One load for the three bytes, except at the very end of the buffer.
    if (static_cast<std::size_t>(offset) + 4 <= g.srcBytes) {
        unsigned word;
        std::memcpy(&word, p, 4);
        return static_cast<int>(word & 0xFFFFFFu);
    }
#else
    (void)g;
#endif
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

// The vector code in a build for the machine's wider registers where the
// processor has them.
#if defined(__x86_64__) || defined(__i386__)
#define PAIRVEX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PAIRVEX_VECTOR_CLONES
#endif

PAIRVEX_VECTOR_CLONES void RotateChunk(const RotateGeometry& g,
                                                                     const double* __restrict colCos,
                                                                     const double* __restrict colSin, double rowSin,
                                                                     double rowCos, int n, unsigned char* dst,
                                                                     ChunkData& __restrict c)
{
    const Vec4 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1}, quarter = {-0.25, -0.25, -0.25, -0.25};
    const Vec4 big = zero + 4503599627370496.0, three = zero + 3, eps = zero + 1e-10;
    const Vec4 wLimit = zero + g.wLimit, hLimit = zero + g.hLimit, wLast = zero + g.wLast, hLast = zero + g.hLast;
    const Vec4 rowBytes = zero + g.rowBytes;
    const Vec4 xBase = zero + g.p0x, yBase = zero + g.p0y + rowCos, rs = zero + rowSin;

    // Geometry.
    for (int i = 0; i < kChunk; i += 4) {
        Vec4 cc, cs;
        std::memcpy(&cc, colCos + i, sizeof cc);
        std::memcpy(&cs, colSin + i, sizeof cs);
        const Vec4 sx = xBase + cc - rs;
        const Vec4 sy = yBase + cs;
        const Mask4 inside = (quarter < sx) & (sx < wLimit) & (quarter < sy) & (sy < hLimit);
        // Between grid points: floor and ceiling; at the borders the
        // nearest edge pixel (what rounding gives there). The floor rounds
        // through 2^52 and steps down when that went up.
        const Mask4 midX = (zero < sx) & (sx < wLast);
        const Mask4 midY = (zero < sy) & (sy < hLast);
        const Vec4 bx0 = sx >= zero ? big : -big, by0 = sy >= zero ? big : -big;
        const Vec4 rx = (sx + bx0) - bx0, ry = (sy + by0) - by0;
        const Vec4 fx = rx - (rx > sx ? one : zero), fy = ry - (ry > sy ? one : zero);
        const Vec4 cx = fx + (fx < sx ? one : zero), cy = fy + (fy < sy ? one : zero);
        const Vec4 edgeX = sx > zero ? wLast : zero, edgeY = sy > zero ? hLast : zero;
        const Vec4 x1 = midX ? fx : edgeX, x2 = midX ? cx : edgeX;
        const Vec4 y1 = midY ? fy : edgeY, y2 = midY ? cy : edgeY;
        const Vec4 ax = sx - x1, bx = sx - x2, ay = sy - y1, by = sy - y2;
        const Vec4 d1 = ax * ax + ay * ay;
        const Vec4 d2 = bx * bx + ay * ay;
        const Vec4 d3 = bx * bx + by * by;
        const Vec4 d4 = ax * ax + by * by;
        // The toolkit's mean sum(v_i / d_i) / sum(1 / d_i) costs seven
        // divisions. The same mean with the products of the other three
        // distances as weights needs one.
        const Vec4 p12 = d1 * d2, p34 = d3 * d4;
        const Vec4 e1 = d2 * p34, e2 = d1 * p34, e3 = p12 * d4, e4 = p12 * d3;
        const Vec4 inv = one / (e1 + e2 + e3 + e4);
        // Offsets only where the neighbours exist.
        const Int4 o1 = __builtin_convertvector(inside ? y1 * rowBytes + x1 * three : zero, Int4);
        const Int4 o2 = __builtin_convertvector(inside ? y1 * rowBytes + x2 * three : zero, Int4);
        const Int4 o3 = __builtin_convertvector(inside ? y2 * rowBytes + x2 * three : zero, Int4);
        const Int4 o4 = __builtin_convertvector(inside ? y2 * rowBytes + x1 * three : zero, Int4);
        // On a grid point the toolkit takes that neighbour as it is.
        const Vec4 kindD = inside ? (d1 < eps ? one : d2 < eps ? one + one : d3 < eps ? three : d4 < eps ? three + one
                                                                                                        : three + one + one)
                                  : zero;
        std::memcpy(c.off[0] + i, &o1, sizeof o1);
        std::memcpy(c.off[1] + i, &o2, sizeof o2);
        std::memcpy(c.off[2] + i, &o3, sizeof o3);
        std::memcpy(c.off[3] + i, &o4, sizeof o4);
        std::memcpy(c.kind + i, &kindD, sizeof kindD);
        std::memcpy(c.d[0] + i, &d1, sizeof d1);
        std::memcpy(c.d[1] + i, &d2, sizeof d2);
        std::memcpy(c.d[2] + i, &d3, sizeof d3);
        std::memcpy(c.d[3] + i, &d4, sizeof d4);
        std::memcpy(c.e[0] + i, &e1, sizeof e1);
        std::memcpy(c.e[1] + i, &e2, sizeof e2);
        std::memcpy(c.e[2] + i, &e3, sizeof e3);
        std::memcpy(c.e[3] + i, &e4, sizeof e4);
        std::memcpy(c.inv + i, &inv, sizeof inv);
    }

    // The neighbours' pixels.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kChunk; ++i)
            c.word[k][i] = LoadRgb(g, g.first + g.step * c.off[k][i]);

    // The weighted means; lanes outside the picture may hold anything and
    // are kept in range before they are truncated. Small whole numbers pass
    // between the integer and the double lanes through 2^52, whose last
    // mantissa bits they are.
    const Vec4 margin = zero + kWholeMargin, low = one - margin, limit = zero + 512;
    const Long4 bits52 = (Long4)big, byteMask = {255, 255, 255, 255}, lzero = {0, 0, 0, 0};
    for (int i = 0; i < kChunk; i += 4) {
        Long4 w0, w1, w2, w3;
        std::memcpy(&w0, c.word[0] + i, sizeof w0);
        std::memcpy(&w1, c.word[1] + i, sizeof w1);
        std::memcpy(&w2, c.word[2] + i, sizeof w2);
        std::memcpy(&w3, c.word[3] + i, sizeof w3);
        Vec4 kind, e1, e2, e3, e4, inv;
        std::memcpy(&kind, c.kind + i, sizeof kind);
        std::memcpy(&e1, c.e[0] + i, sizeof e1);
        std::memcpy(&e2, c.e[1] + i, sizeof e2);
        std::memcpy(&e3, c.e[2] + i, sizeof e3);
        std::memcpy(&e4, c.e[3] + i, sizeof e4);
        std::memcpy(&inv, c.inv + i, sizeof inv);
        Long4 mean = lzero, near = lzero;
#define PAIRVEX_MEAN_OF_CHANNEL(shift, bit)                                                                           \
    {                                                                                                                  \
        const Vec4 v1 = (Vec4)(((w0 >> shift) & byteMask) | bits52) - big;                                             \
        const Vec4 v2 = (Vec4)(((w1 >> shift) & byteMask) | bits52) - big;                                             \
        const Vec4 v3 = (Vec4)(((w2 >> shift) & byteMask) | bits52) - big;                                             \
        const Vec4 v4 = (Vec4)(((w3 >> shift) & byteMask) | bits52) - big;                                             \
        Vec4 q = (v1 * e1 + v2 * e2 + v3 * e3 + v4 * e4) * inv;                                                        \
        q = ((q >= zero) & (q < limit)) ? q : zero;                                                                    \
        const Vec4 r = (q + big) - big;                                                                                \
        const Vec4 t = r - (r > q ? one : zero);                                                                       \
        const Mask4 safe = (q < low) | ((q - t > margin) & ((t + one) - q > margin));                                  \
        mean |= (((Long4)(t + big)) & byteMask) << shift;                                                              \
        near |= ~safe & bit;                                                                                           \
    }
        PAIRVEX_MEAN_OF_CHANNEL(0, 1)
        PAIRVEX_MEAN_OF_CHANNEL(8, 2)
        PAIRVEX_MEAN_OF_CHANNEL(16, 4)
#undef PAIRVEX_MEAN_OF_CHANNEL
        const Mask4 between = kind == three + one + one;
        const Long4 result = kind == one           ? w0
                             : kind == one + one   ? w1
                             : kind == three       ? w2
                             : kind == three + one ? w3
                             : between             ? mean
                                                   : lzero;
        const Long4 fix = between & near;
        std::memcpy(c.result + i, &result, sizeof result);
        std::memcpy(c.nearWhole + i, &fix, sizeof fix);
    }

    for (int i = 0; i < n; ++i, dst += 3) {
        const long long rgb = c.result[i];
        dst[0] = static_cast<unsigned char>(rgb);
        dst[1] = static_cast<unsigned char>(rgb >> 8);
        dst[2] = static_cast<unsigned char>(rgb >> 16);
        if (!c.nearWhole[i])
            continue;
        // Next to a whole number only the toolkit's own expression tells
        // which way it truncates.
        const double w1 = 1 / c.d[0][i], w2 = 1 / c.d[1][i], w3 = 1 / c.d[2][i], w4 = 1 / c.d[3][i];
        for (int ch = 0; ch < 3; ++ch) {
            if (!(c.nearWhole[i] & (1 << ch)))
                continue;
            const int shift = ch * 8;
            const int v1 = static_cast<int>((c.word[0][i] >> shift) & 255);
            const int v2 = static_cast<int>((c.word[1][i] >> shift) & 255);
            const int v3 = static_cast<int>((c.word[2][i] >> shift) & 255);
            const int v4 = static_cast<int>((c.word[3][i] >> shift) & 255);
            dst[ch] = static_cast<unsigned char>((w1 * v1 + w2 * v2 + w3 * v3 + w4 * v4) / (w1 + w2 + w3 + w4));
        }
    }
}

} // namespace

wxImage RotateImage(const wxImage& image, double angle, bool turnedFirst)
{
    if (!image.IsOk() || !std::isfinite(angle))
        return wxImage();
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    if (w <= 0 || h <= 0)
        return wxImage();

    // Screen coordinates mirror the mathematical ones.
    const double a = -angle;
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    const double p0x = 0.0, p0y = 0.0;
    const RealPoint p1 = RotatePoint(0, 0, cosA, sinA, p0x, p0y);
    const RealPoint p2 = RotatePoint(0, h, cosA, sinA, p0x, p0y);
    const RealPoint p3 = RotatePoint(w, 0, cosA, sinA, p0x, p0y);
    const RealPoint p4 = RotatePoint(w, h, cosA, sinA, p0x, p0y);
    const double minX = std::floor(Min(Min(p1.x, p2.x), Min(p3.x, p4.x)));
    const double minY = std::floor(Min(Min(p1.y, p2.y), Min(p3.y, p4.y)));
    const double maxX = std::ceil(Max(Max(p1.x, p2.x), Max(p3.x, p4.x)));
    const double maxY = std::ceil(Max(Max(p1.y, p2.y), Max(p3.y, p4.y)));
    if (!(maxX - minX < INT_MAX / 2) || !(maxY - minY < INT_MAX / 2))
        return wxImage();
    const int x1a = static_cast<int>(minX), y1a = static_cast<int>(minY);
    const int x2a = static_cast<int>(maxX), y2a = static_cast<int>(maxY);
    const long long rW = static_cast<long long>(x2a) - x1a + 1;
    const long long rH = static_cast<long long>(y2a) - y1a + 1;
    // The toolkit would fail to allocate such a picture and assert.
    if (!RgbSizeOk(rW, rH))
        return wxImage();
    if (!IsPlainRgb(image) || (turnedFirst && HasHotspot(image))) {
        const wxImage turned = turnedFirst ? RotateImage180(image) : image;
        return turned.IsOk() ? turned.Rotate(angle, wxPoint(0, 0), true, nullptr) : wxImage();
    }

    wxImage out = NewRgbImage(static_cast<int>(rW), static_cast<int>(rH));
    if (!out.IsOk())
        return out;
    const int outW = static_cast<int>(rW), outH = static_cast<int>(rH);
    const unsigned char* src = image.GetData();
    unsigned char* dst = out.GetData();

    // Each source pixel is found by the inverse rotation. The per-column
    // products are the same values the toolkit forms for every pixel; the
    // columns are padded to whole chunks.
    const double invSin = -sinA;
    const std::size_t padded = (static_cast<std::size_t>(outW) + kChunk - 1) / kChunk * kChunk;
    std::vector<double> colCos(padded), colSin(padded);
    for (std::size_t x = 0; x < padded; ++x) {
        const double px = static_cast<double>(static_cast<long long>(x) + x1a);
        colCos[x] = (px - p0x) * cosA;
        colSin[x] = (px - p0x) * invSin;
    }
    RotateGeometry g;
    g.src = src;
    g.srcBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
    g.wLimit = w - 0.75;
    g.hLimit = h - 0.75;
    g.wLast = w - 1;
    g.hLast = h - 1;
    g.rowBytes = static_cast<double>(w) * 3;
    g.p0x = p0x;
    g.p0y = p0y;
    // A half turn keeps the size, so only where the pixels are read changes.
    g.first = turnedFirst ? static_cast<int>(g.srcBytes - 3) : 0;
    g.step = turnedFirst ? -1 : 1;
    // Rows are independent; each thread works through its bands with a
    // chunk buffer of its own, and is the first to touch the output rows it
    // writes, so the page faults of the fresh buffer are spread too.
    RowBands(outH, outW, 30).Run([&](int first, int last, int) {
        ChunkData chunk;
        unsigned char* d = dst + static_cast<std::size_t>(first) * static_cast<std::size_t>(outW) * 3;
        for (int y = first; y < last; ++y) {
            const double py = static_cast<double>(y + y1a);
            const double rowSin = (py - p0y) * invSin;
            const double rowCos = (py - p0y) * cosA;
            for (int x0 = 0; x0 < outW; x0 += kChunk) {
                const int n = outW - x0 < kChunk ? outW - x0 : kChunk;
                RotateChunk(g, colCos.data() + x0, colSin.data() + x0, rowSin, rowCos, n, d, chunk);
                d += static_cast<std::size_t>(n) * 3;
            }
        }
    });
    return out;
}
