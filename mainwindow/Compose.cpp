// The pixel pipeline of the 3D image and the save tail. Everything works on
// the raw RGB buffers: a row at a time, reading the base image and the
// shifted moving image and writing the composite, with the colour reduction
// and the live colours done through tables built once.
#include "mainwindow/Compose.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "mainwindow/ImageOps.h"
#include "mainwindow/ImageWrite.h"
#include "mainwindow/Parallel.h"
#include "mainwindow/PreviewCache.h"

namespace {

typedef unsigned char Byte;

// ---------------------------------------------------------------------------
// Colour tables
// ---------------------------------------------------------------------------

struct LiveTables {
    Byte red[256];
    Byte green[256];
    Byte redPlus[256 * 256];   // [blue * 256 + red]
    Byte greenPlus[256 * 256]; // [blue * 256 + green]
};

// The boost in extended precision from the double constants, truncated.
LiveTables* MakeLiveTables()
{
    static LiveTables t;
    for (int c = 0; c < 256; ++c) {
        t.red[c] = c > 195 ? 255 : static_cast<Byte>(static_cast<int>(static_cast<long double>(c) * static_cast<long double>(1.3)));
        t.green[c] = c > 220 ? 255 : static_cast<Byte>(static_cast<int>(static_cast<long double>(c) * static_cast<long double>(1.15)));
    }
    for (int b = 0; b < 256; ++b) {
        const long double bb = static_cast<long double>(b * b);
        const long double redFactor = static_cast<long double>(1.33) - bb * static_cast<long double>(0.000005);
        const long double greenFactor = static_cast<long double>(1.17) - bb * static_cast<long double>(0.0000025);
        for (int c = 0; c < 256; ++c) {
            int r = t.red[c];
            if (r == 255 && c < 245) {
                const long double v = static_cast<long double>(c) * redFactor;
                r = v >= 255 ? 255 : static_cast<int>(v);
            }
            int g = t.green[c];
            if (g == 255 && c < 245) {
                const long double v = static_cast<long double>(c) * greenFactor;
                g = v >= 255 ? 255 : static_cast<int>(v);
            }
            t.redPlus[b * 256 + c] = static_cast<Byte>(r);
            t.greenPlus[b * 256 + c] = static_cast<Byte>(g);
        }
    }
    return &t;
}

const LiveTables& Live()
{
    static const LiveTables* tables = MakeLiveTables();
    return *tables;
}

void LiveRow(Byte* p, int n, bool plus)
{
    const LiveTables& t = Live();
    if (plus) {
        for (int i = 0; i < n; ++i, p += 3) {
            const int b = p[2] * 256;
            p[0] = t.redPlus[b + p[0]];
            p[1] = t.greenPlus[b + p[1]];
        }
    } else {
        for (int i = 0; i < n; ++i, p += 3) {
            p[0] = t.red[p[0]];
            p[1] = t.green[p[1]];
        }
    }
}

// Grey: the mean of the three; fewer colours: each half plus a sixth of the sum.
void ReduceRow(const Byte* in, Byte* out, std::size_t n, int reduction)
{
    if (reduction == ReductionGrey) {
        for (std::size_t i = 0; i < n; ++i, in += 3, out += 3) {
            const Byte v = static_cast<Byte>((in[0] + in[1] + in[2]) / 3);
            out[0] = out[1] = out[2] = v;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i, in += 3, out += 3) {
            const int v = (in[0] + in[1] + in[2]) / 6;
            const Byte r = static_cast<Byte>(in[0] / 2 + v);
            const Byte g = static_cast<Byte>(in[1] / 2 + v);
            const Byte b = static_cast<Byte>(in[2] / 2 + v);
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
    }
}

bool ReducesColours(int reduction)
{
    return reduction == ReductionGrey || reduction == ReductionLessColors;
}

// ---------------------------------------------------------------------------
// Channel mix
// ---------------------------------------------------------------------------

// One instance per combination of the three sources and whether the moving
// image covers the span; outside it the moving image reads as 0.
template <int RS, int GS, int BS, bool COVERED>
void MixSpan(const Byte* b, const Byte* m, Byte* o, int n)
{
    for (int i = 0; i < n; ++i, b += 3, o += 3) {
        const Byte mr = COVERED ? m[0] : 0, mg = COVERED ? m[1] : 0, mb = COVERED ? m[2] : 0;
        const Byte r = RS == SourceLeft ? mr : RS == SourceRight ? b[0] : 0;
        const Byte g = GS == SourceLeft ? mg : GS == SourceRight ? b[1] : 0;
        const Byte bl = BS == SourceLeft ? mb : BS == SourceRight ? b[2] : 0;
        o[0] = r;
        o[1] = g;
        o[2] = bl;
        if (COVERED)
            m += 3;
    }
}

typedef void (*MixFn)(const Byte*, const Byte*, Byte*, int);

template <std::size_t CODE>
void MixSpanCode(const Byte* b, const Byte* m, Byte* o, int n)
{
    MixSpan<static_cast<int>(CODE % 27 / 9), static_cast<int>(CODE % 9 / 3), static_cast<int>(CODE % 3), (CODE >= 27)>(
        b, m, o, n);
}

template <std::size_t... I>
constexpr std::array<MixFn, sizeof...(I)> MakeMixTable(std::index_sequence<I...>)
{
    return {{&MixSpanCode<I>...}};
}

const std::array<MixFn, 54> kMixSpans = MakeMixTable(std::make_index_sequence<54>());

int SourceCode(signed char s)
{
    return s == SourceLeft || s == SourceRight ? static_cast<int>(s) : 0;
}

// One pass over an area of the composite: the base image's reduction when
// it is still due, the mix and the live colours, written row by row.
struct RowJob {
    const Byte* baseIn = nullptr; // base pixels before this step: pixel (0, 0) of the composite
    std::size_t baseStride = 0;   // bytes between two base rows
    Byte* out = nullptr;          // the area's first pixel (may be the base pixel itself)
    std::size_t outStride = 0;
    int x0 = 0;                   // the area's corner and size in composite pixels
    int y0 = 0;
    int width = 0;
    int height = 0;
    int reduction = ReductionNone;
    bool mix = false;
    int sourceCode = 0;
    const Byte* moving = nullptr; // null: empty moving image
    int movingWidth = 0;
    int movingHeight = 0;
    int dx = 0;
    int dy = 0;
    bool live = false;
    bool livePlus = false;
};

void RunRows(const RowJob& job)
{
    const std::size_t rowBytes = static_cast<std::size_t>(job.width) * 3;
    const MixFn bare = kMixSpans[static_cast<std::size_t>(job.sourceCode)];
    const MixFn covered = kMixSpans[static_cast<std::size_t>(job.sourceCode + 27)];
    // Columns of the area that the moving image covers, counted from the
    // area's left edge.
    long long xa = static_cast<long long>(job.dx) - job.x0;
    long long xb = xa + job.movingWidth;
    xa = xa < 0 ? 0 : (xa > job.width ? job.width : xa);
    xb = xb < xa ? xa : (xb > job.width ? job.width : xb);
    if (job.live)
        Live(); // the tables are built before the threads start
    RowBands(job.height, job.width, 2).Run([&](int first, int last, int) {
        for (int y = first; y < last; ++y) {
            const long long cy = static_cast<long long>(job.y0) + y;
            const Byte* in = job.baseIn + static_cast<std::size_t>(cy) * job.baseStride + static_cast<std::size_t>(job.x0) * 3;
            Byte* o = job.out + static_cast<std::size_t>(y) * job.outStride;
            if (ReducesColours(job.reduction)) {
                ReduceRow(in, o, static_cast<std::size_t>(job.width), job.reduction);
                in = o;
            }
            if (job.mix) {
                const long long my = cy - job.dy;
                if (job.moving && my >= 0 && my < job.movingHeight && xb > xa) {
                    const Byte* mrow = job.moving + static_cast<std::size_t>(my) * job.movingWidth * 3;
                    const int a = static_cast<int>(xa), b = static_cast<int>(xb);
                    bare(in, nullptr, o, a);
                    covered(in + a * 3, mrow + static_cast<std::size_t>(job.x0 + a - job.dx) * 3, o + a * 3, b - a);
                    bare(in + b * 3, nullptr, o + b * 3, job.width - b);
                } else {
                    bare(in, nullptr, o, job.width);
                }
            } else if (in != o) {
                std::memcpy(o, in, rowBytes);
            }
            if (job.live)
                LiveRow(o, job.width, job.livePlus);
        }
    });
}

// Shifts beyond any picture read nothing either way; the bound keeps the
// coordinate arithmetic clear of overflow.
int ClampShift(long double v)
{
    const long double limit = 1 << 30;
    if (!(v > -limit))
        return -(1 << 30);
    if (!(v < limit))
        return 1 << 30;
    return static_cast<int>(v);
}

// The image with the reduction applied, in a buffer of its own when the
// data is shared with a source image.
bool ReduceImage(wxImage& image, int reduction)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    wxImage reduced = IsExclusive(image) ? image : NewRgbImage(w, h);
    if (!reduced.IsOk())
        return false;
    const Byte* in = image.GetData();
    Byte* out = reduced.GetData();
    RowBands(h, w, 1).Run([&](int first, int last, int) {
        for (int y = first; y < last; ++y)
            ReduceRow(in + y * rowBytes, out + y * rowBytes, static_cast<std::size_t>(w), reduction);
    });
    image = reduced;
    return true;
}

} // namespace

StereoKind StereoKindOf(const wxString& name)
{
    const wxString tail = name.Right(3);
    if (tail == wxT("jps"))
        return StereoJpeg;
    if (tail == wxT("pns"))
        return StereoPng;
    return StereoNone;
}

ComposeLayers MakeLayers(const PairvexState& state, int mode, bool reduceBase)
{
    ComposeLayers layers;
    const wxImage& baseSource = state.SwapLeftRight ? state.LeftImage : state.RightImage;
    const wxImage& movingSource = state.SwapLeftRight ? state.RightImage : state.LeftImage;

    int rw = 0, rh = 0;
    double k = 1.0;
    if (mode == ModePreview && !state.ActualSizeView) {
        k = state.FitImageToBox(3, &rw, &rh);
    } else if (baseSource.IsOk()) {
        rw = baseSource.GetWidth();
        rh = baseSource.GetHeight();
    }
    layers.k = k;
    if (!baseSource.IsOk() || rw < 1 || rh < 1)
        return layers;

    wxImage base = ScaleImage(baseSource, rw, rh);
    if (!base.IsOk())
        return layers;

    // The moving image's size before rotation; below one pixel it is empty.
    wxImage moving;
    int mw = 0, mh = 0;
    if (movingSource.IsOk()) {
        const long double fw = static_cast<long double>(movingSource.GetWidth()) * k * state.SizeFactor;
        const long double fh = static_cast<long double>(movingSource.GetHeight()) * k * state.SizeFactor;
        if (fw >= 1 && fh >= 1) {
            // A size that no picture can have: nothing can be composed.
            if (!(fw < INT_MAX && fh < INT_MAX) || !RgbSizeOk(static_cast<long long>(fw), static_cast<long long>(fh)))
                return layers;
            mw = static_cast<int>(fw);
            mh = static_cast<int>(fh);
            moving = ScaleImage(movingSource, mw, mh);
            if (!moving.IsOk())
                return layers;
        }
    }

    if (state.RotateRight180) {
        base = RotateImage180(base);
        if (!base.IsOk())
            return layers;
    }
    // With a free rotation the half turn is read by the rotation itself:
    // one full-size buffer less at the peak of a save.
    const bool rotates = state.RotationAngle != 0 && std::isfinite(state.RotationAngle);
    if (state.RotateLeft180 && moving.IsOk() && !rotates) {
        moving = RotateImage180(moving);
        if (!moving.IsOk())
            return layers;
    }
    if (state.RotationAngle != 0 && moving.IsOk()) {
        if (rotates) {
            moving = RotateImage(moving, state.RotationAngle, state.RotateLeft180);
            if (!moving.IsOk())
                return layers;
        } else {
            // An angle that is no number places the moving image nowhere.
            moving = wxImage();
        }
    }

    const int reduction = state.ColorReduction;
    if (ReducesColours(reduction)) {
        if (moving.IsOk() && !ReduceImage(moving, reduction))
            return layers;
        if (reduceBase && !ReduceImage(base, reduction))
            return layers;
    }

    layers.ok = true;
    layers.base = base;
    layers.baseReduced = reduceBase || !ReducesColours(reduction);
    layers.moving = moving;
    layers.mw = mw;
    layers.mh = mh;
    return layers;
}

void LayerShift(const PairvexState& state, const ComposeLayers& layers, int* dx, int* dy)
{
    // The shift takes half the height's growth horizontally and half the
    // width's growth vertically.
    int gw = 0, gh = 0;
    if (layers.moving.IsOk()) {
        gw = (layers.moving.GetWidth() - layers.mw) / 2;
        gh = (layers.moving.GetHeight() - layers.mh) / 2;
    }
    *dx = ClampShift(static_cast<long double>(layers.k) * state.OffsetX - gh);
    *dy = ClampShift(static_cast<long double>(layers.k) * state.OffsetY - gw);
}

namespace {

RowJob MixJob(const PairvexState& state, const ComposeLayers& layers, bool mix)
{
    RowJob job;
    job.baseIn = layers.base.GetData();
    job.baseStride = static_cast<std::size_t>(layers.base.GetWidth()) * 3;
    job.width = layers.base.GetWidth();
    job.height = layers.base.GetHeight();
    job.reduction = layers.baseReduced ? static_cast<int>(ReductionNone) : static_cast<int>(state.ColorReduction);
    job.mix = mix;
    job.live = mix && state.LiveColors;
    job.livePlus = state.LiveColorsPlus;
    job.sourceCode = SourceCode(state.RedSource) * 9 + SourceCode(state.GreenSource) * 3 + SourceCode(state.BlueSource);
    if (layers.moving.IsOk()) {
        job.moving = layers.moving.GetData();
        job.movingWidth = layers.moving.GetWidth();
        job.movingHeight = layers.moving.GetHeight();
    }
    LayerShift(state, layers, &job.dx, &job.dy);
    return job;
}

} // namespace

bool MixLayersInto(const PairvexState& state, const ComposeLayers& layers, const wxRect& area, unsigned char* out)
{
    if (!layers.ok || !layers.base.IsOk() || area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 ||
        area.width > layers.base.GetWidth() - area.x || area.height > layers.base.GetHeight() - area.y)
        return false;
    RowJob job = MixJob(state, layers, true);
    job.out = out;
    job.outStride = static_cast<std::size_t>(area.width) * 3;
    job.x0 = area.x;
    job.y0 = area.y;
    job.width = area.width;
    job.height = area.height;
    RunRows(job);
    return true;
}

Composition ComposePipeline(const PairvexState& state, int mode, StereoKind kind)
{
    Composition result;
    if (mode != ModeSave)
        kind = StereoNone;
    else
        ReleasePreviewForSave(state);

    // The base is reduced during the mix, in its own buffer when it has one.
    ComposeLayers layers = MakeLayers(state, mode, false);
    result.k = layers.k;
    if (!layers.ok)
        return result;
    const bool mix = kind == StereoNone;
    RowJob job = MixJob(state, layers, mix);
    wxImage base = layers.base;
    const wxImage moving = layers.moving;
    // The layers let go, so that the base's buffer may be ours alone.
    layers = ComposeLayers();

    if (job.mix || ReducesColours(job.reduction)) {
        // Work in place when the base image's buffer is ours, else write a
        // new one and leave the source untouched.
        if (IsExclusive(base)) {
            job.out = base.GetData();
            job.outStride = job.baseStride;
            RunRows(job);
            // The composite is a plain picture, whatever the source carried.
            if (base.HasAlpha())
                base.ClearAlpha();
            if (base.HasMask())
                base.SetMask(false);
        } else {
            wxImage composite = NewRgbImage(job.width, job.height);
            if (!composite.IsOk())
                return result;
            job.out = composite.GetData();
            job.outStride = job.baseStride;
            RunRows(job);
            base = composite;
        }
    }

    result.base = base;
    result.moving = moving;
    result.dx = job.dx;
    result.dy = job.dy;
    return result;
}

bool BuildSaveImage(const PairvexState& state, const Composition& composition, StereoKind kind, wxImage& out)
{
    const wxImage& base = composition.base;
    if (!base.IsOk())
        return false;
    const int W = base.GetWidth(), H = base.GetHeight();

    int x0 = 0, y0 = 0, w = W, h = H;
    if (state.CropRight != 0) {
        const int l = state.CropLeft, r = state.CropRight, t = state.CropTop, b = state.CropBottom;
        if (!(0 <= l && l < r && r <= W && 0 <= t && t < b && b <= H))
            return false;
        x0 = l;
        y0 = t;
        w = r - l;
        h = b - t;
    }
    int ow = w, oh = h;
    if (state.ResizeWidth != 0) {
        if (state.ResizeWidth <= 0 || state.ResizeHeight <= 0)
            return false;
        ow = state.ResizeWidth;
        oh = state.ResizeHeight;
    }

    RgbView frame = WholeView(base);
    frame.ox = x0;
    frame.oy = y0;
    frame.fw = w;
    frame.fh = h;

    if (kind == StereoNone) {
        if (!RgbSizeOk(ow, oh))
            return false;
        if (w == W && h == H && ow == W && oh == H) {
            out = base;
            return true;
        }
        wxImage picture = NewRgbImage(ow, oh);
        if (!picture.IsOk())
            return false;
        ScaleInto(frame, ow, oh, picture.GetData(), static_cast<std::size_t>(ow) * 3);
        out = picture;
        return true;
    }

    // Side by side: the base half on the left, on the right the moving image
    // over the same frame, each pixel beside the base pixel it covered.
    if (ow > INT_MAX / 2 || !RgbSizeOk(2LL * ow, oh))
        return false;
    wxImage canvas = NewRgbImage(2 * ow, oh);
    if (!canvas.IsOk())
        return false;
    const std::size_t stride = static_cast<std::size_t>(ow) * 6;
    ScaleInto(frame, ow, oh, canvas.GetData(), stride);
    RgbView movingFrame;
    if (composition.moving.IsOk())
        movingFrame = WholeView(composition.moving);
    movingFrame.ox = static_cast<long long>(x0) - composition.dx;
    movingFrame.oy = static_cast<long long>(y0) - composition.dy;
    movingFrame.fw = w;
    movingFrame.fh = h;
    ScaleInto(movingFrame, ow, oh, canvas.GetData() + static_cast<std::size_t>(ow) * 3, stride);
    out = canvas;
    return true;
}

WriteResult ComposeAndSave(const PairvexState& state, const wxString& name)
{
    const StereoKind kind = StereoKindOf(name);
    wxImage picture;
    {
        const Composition composition = ComposePipeline(state, ModeSave, kind);
        if (!BuildSaveImage(state, composition, kind, picture)) {
            WriteResult nothing;
            nothing.outcome = WriteResult::NothingToWrite;
            return nothing;
        }
    } // the working images go before the file is written
    // The file keeps the resolution of the photograph the composite is
    // built on, as a save of that photograph would.
    const wxImage& baseSource = state.SwapLeftRight ? state.LeftImage : state.RightImage;
    return WriteImageFile(picture, name, kind, state.JpgQuality, ResolutionOf(baseSource));
}

void EqualizePairSizes(PairvexState& s)
{
    if (!s.LeftLoaded || !s.RightLoaded || !s.LeftImage.IsOk() || !s.RightImage.IsOk())
        return;
    const int lw = s.LeftImage.GetWidth(), lh = s.LeftImage.GetHeight();
    const int rw = s.RightImage.GetWidth(), rh = s.RightImage.GetHeight();
    if (lw == rw)
        return;
    if (lw > rw)
        s.LeftImage = ScaleImage(s.LeftImage, rw, rh);
    else
        s.RightImage = ScaleImage(s.RightImage, lw, lh);
}
