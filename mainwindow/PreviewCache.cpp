/*
 * Keeps the preview's layers under a key of everything they derive from, and makes them again only
 * when that key changes; a paint then only mixes them into a reused buffer. ComposePreview runs
 * Layers, then Mix, then LayerShift. ReleasePreviewForSave empties the cache so that a save
 * composes without the preview's images alongside.
 */
#include "mainwindow/PreviewCache.h"

#include <cstring>

#include "mainwindow/ImageOps.h"

namespace {
std::uint64_t Bits(double v)
{
    std::uint64_t bits;
    // The doubles are compared by their bits, so 0.0 and -0.0 differ and an identical NaN matches
    // itself; a differing bit costs only a rebuild.
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
} // namespace

bool PreviewCache::Key::operator==(const Key& o) const
{
    return left == o.left && right == o.right && leftData == o.leftData && rightData == o.rightData &&
           generation == o.generation && actualSize == o.actualSize && boxWidth == o.boxWidth &&
           boxHeight == o.boxHeight && sizeFactor == o.sizeFactor && angle == o.angle && turnBase == o.turnBase &&
           turnMoving == o.turnMoving && swap == o.swap && reduction == o.reduction;
}

PreviewCache::Key PreviewCache::KeyOf(const PairvexState& s)
{
    Key key;
    key.left = s.LeftImage.GetRefData();
    key.right = s.RightImage.GetRefData();
    // The pixel address sits in the key beside the ref data, so a change to either one makes a new
    // key.
    key.leftData = s.LeftImage.IsOk() ? s.LeftImage.GetData() : nullptr;
    key.rightData = s.RightImage.IsOk() ? s.RightImage.GetData() : nullptr;
    key.generation = s.SourceGeneration;
    key.actualSize = s.ActualSizeView;
    // In the 1:1 view the box stays 0, so resizing the window does not make the layers again.
    if (!s.ActualSizeView) {
        key.boxWidth = s.PreviewWidth;
        key.boxHeight = s.PreviewHeight;
    }
    key.sizeFactor = Bits(s.SizeFactor);
    key.angle = Bits(s.RotationAngle);
    key.turnBase = s.RotateRight180;
    key.turnMoving = s.RotateLeft180;
    key.swap = s.SwapLeftRight;
    key.reduction = s.ColorReduction;
    return key;
}

const ComposeLayers& PreviewCache::Layers(const PairvexState& state)
{
    const Key key = KeyOf(state);
    if (m_valid && key == m_key)
        return m_layers;
    // The old images go before the new ones are made.
    Clear();
    m_layers = MakeLayers(state, ModePreview, true);
    m_left = state.LeftImage;
    m_right = state.RightImage;
    m_key = key;
    m_valid = true;
    // Counts only real builds; a paint whose key matched leaves the count alone.
    ++m_builds;
    return m_layers;
}

wxImage PreviewCache::Mix(const PairvexState& state, const wxRect& area)
{
    const ComposeLayers& layers = Layers(state);
    if (!layers.ok || area.width <= 0 || area.height <= 0)
        return wxImage();
    // The buffer is reused only when nothing else shares it and its size matches. Otherwise it is
    // released before the new one is allocated, so two mix buffers never exist at once.
    if (!(m_mixed.IsOk() && IsExclusive(m_mixed) && m_mixed.GetWidth() == area.width &&
          m_mixed.GetHeight() == area.height)) {
        m_mixed = wxImage();
        m_mixed = NewRgbImage(area.width, area.height);
        if (!m_mixed.IsOk())
            return wxImage();
    }
    if (!MixLayersInto(state, layers, area, m_mixed.GetData()))
        return wxImage();
    return m_mixed;
}

void PreviewCache::Clear()
{
    m_valid = false;
    m_layers = ComposeLayers();
    m_left = wxImage();
    m_right = wxImage();
    m_mixed = wxImage();
}

PreviewCache& PreviewCacheOf(PairvexState& state)
{
    // Made lazily: a copied or assigned state starts with an empty slot and gets its own cache on
    // its first paint.
    if (!state.PreviewKeep.cache)
        state.PreviewKeep.cache = std::make_shared<PreviewCache>();
    return *state.PreviewKeep.cache;
}

Composition ComposePreview(PairvexState& state)
{
    PreviewCache& cache = PreviewCacheOf(state);
    const ComposeLayers& layers = cache.Layers(state);
    Composition result;
    result.k = layers.k;
    if (!layers.ok)
        return result;
    result.base = cache.Mix(state, wxRect(0, 0, layers.base.GetWidth(), layers.base.GetHeight()));
    if (!result.base.IsOk())
        return result;
    // Only the base is mixed. The moving layer is handed out as the cache holds it, and its offset
    // is reported separately.
    result.moving = layers.moving;
    LayerShift(state, layers, &result.dx, &result.dy);
    return result;
}

void ReleasePreviewForSave(const PairvexState& state)
{
    if (state.PreviewKeep.cache)
        state.PreviewKeep.cache->Clear();
}
