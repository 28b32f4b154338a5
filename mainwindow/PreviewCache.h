// The preview's working images kept from one paint to the next. A shift, a
// drag-to-align, a crop pick or a page of the 1:1 view changes nothing of
// the scaled, turned, rotated and reduced images, so such a repaint only
// mixes them again.
//
// The kept images are tied to everything they are made from: the two source
// images themselves, SourceGeneration, the preview box (in the fitted view),
// SizeFactor, RotationAngle, both half turns, SwapLeftRight, ColorReduction
// and the 1:1 flag. The cache holds a reference to each source image it was
// made from, so that image cannot be freed while the cache looks at it and
// no later image can come to the same address: a source that was replaced
// in any way (an open, a reload, Smart Resize, a batch step, a test that
// assigns LeftImage) never passes for the old one. A change made through
// the toolkit's own calls copies the shared pixels first and so makes a new
// image too; only writes through GetData() need SourceGeneration.
#ifndef PAIRVEX_PREVIEWCACHE_H
#define PAIRVEX_PREVIEWCACHE_H

#include <cstdint>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include "mainwindow/Compose.h"
#include "mainwindow/PairvexState.h"

class PreviewCache {
public:
    // The layers of the state's preview (MakeLayers in ModePreview, the base
    // reduced too), made again only when something they depend on changed.
    const ComposeLayers& Layers(const PairvexState& state);

    // The part `area` (composite pixels) of the state's preview composite:
    // the same bytes as that part of ComposePipeline(state, ModePreview,
    // StereoNone).base. The buffer of the last call is used again when
    // nothing else holds it any more. Empty when there is no composite, the
    // area is not wholly inside it, or memory is short.
    wxImage Mix(const PairvexState& state, const wxRect& area);

    // Lets go of every kept image and of the sources held. A save does so
    // before it composes: its peak stays that of a save without a preview
    // (the two sources and at most three image-sized buffers), and making
    // the preview's images again after it costs a few milliseconds.
    void Clear();

    // How many times the layers were made; tells a test whether a repaint
    // only mixed.
    unsigned long Builds() const { return m_builds; }

private:
    struct Key {
        const wxObjectRefData* left = nullptr;
        const wxObjectRefData* right = nullptr;
        const unsigned char* leftData = nullptr;
        const unsigned char* rightData = nullptr;
        unsigned generation = 0;
        bool actualSize = false;
        int boxWidth = 0; // the fitted view's box; 0 in the 1:1 view
        int boxHeight = 0;
        std::uint64_t sizeFactor = 0; // the doubles' bits: the very same values
        std::uint64_t angle = 0;
        bool turnBase = false;
        bool turnMoving = false;
        bool swap = false;
        unsigned char reduction = 0;
        bool operator==(const Key& o) const;
    };
    static Key KeyOf(const PairvexState& state);

    bool m_valid = false;
    Key m_key;
    // The sources the layers were made from, held for their identity.
    wxImage m_left;
    wxImage m_right;
    ComposeLayers m_layers;
    wxImage m_mixed; // the last mix's buffer
    unsigned long m_builds = 0;
};

// The state's cache, made on first use.
PreviewCache& PreviewCacheOf(PairvexState& state);

// The whole preview composite through the state's cache: the same result as
// ComposePipeline(state, ModePreview, StereoNone).
Composition ComposePreview(PairvexState& state);

// Clears the state's cache, if it has one, before a save composes.
void ReleasePreviewForSave(const PairvexState& state);

#endif
