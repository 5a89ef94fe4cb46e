// QuiltViewFlags: the view's rebuild request and whether its paint shows the picture.
#pragma once

#include <cstdint>

namespace mosaikon {

struct QuiltState;

struct QuiltViewFlags {
    std::int16_t m_bRebuild = 0;
    std::int16_t m_bShowImage = 0;

    // Rebuild and View Quilt: the next paint composes the picture anew.
    void RequestRebuild() { m_bRebuild = 1; }
    // Random Reset Palette: a new random palette, then a rebuild like Rebuild and View Quilt.
    void RandomResetAndRebuild(QuiltState& s);
    // A paint's first steps: the requested rebuild (after which the picture counts as ready),
    // then whether there is a picture to show.
    bool PrepareToPaint(QuiltState& s);
};

}  // namespace mosaikon
