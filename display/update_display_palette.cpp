#include "display/update_display_palette.h"

#include <new>

#include "engine/quilt_state.h"

namespace mosaikon {

namespace {

std::uint32_t Argb(const PaletteEntry& e) {
    return 0xFF000000u | (std::uint32_t{e.red} << 16) | (std::uint32_t{e.green} << 8) |
           std::uint32_t{e.blue};
}

}  // namespace

int UpdateDisplayPalette(QuiltState& s) {
    const bool created = s.m_pPalette == nullptr;
    if (created) {
        try {
            s.m_pPalette = std::make_unique<DisplayPalette>();
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    // A new palette lets every entry be animated; later updates pass the table's own flags.
    DisplayPalette& palette = *s.m_pPalette;
    for (std::size_t k = 0; k < 256; ++k) {
        const PaletteEntry& e = s.m_palette.entries[k];
        palette.colours[k] = Argb(e);
        palette.flags[k] = created ? PC_RESERVED : e.flags;
    }
    return 1;
}

}  // namespace mosaikon
