/*
 * Defers composing the picture to the next paint: a request only sets a flag, so several made
 * between two paints cost a single rebuild.
 */
#include "display/view_flags.h"

#include "display/image_composition.h"
#include "display/palette_builders.h"
#include "engine/quilt_state.h"

namespace mosaikon {

void QuiltViewFlags::RandomResetAndRebuild(QuiltState& s) {
    RandomResetPalette(s);
    RequestRebuild();
}

bool QuiltViewFlags::PrepareToPaint(QuiltState& s) {
    if (m_bRebuild == 1) {
        RebuildImage(s);
        m_bRebuild = 0;
        s.m_bImageReady = 1;
    }
    m_bShowImage = s.m_bImageReady;
    return !s.m_hImage.empty() && m_bShowImage == 1;
}

}  // namespace mosaikon
