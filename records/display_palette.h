// DisplayPalette: the 256-colour lookup the view paints the picture through.
#pragma once

#include <array>
#include <cstdint>

namespace mosaikon {

struct DisplayPalette {
    // 0xAARRGGBB per entry, alpha always 0xFF, so it can serve directly as a colour table.
    std::array<std::uint32_t, 256> colours{};
    // Flags bytes passed with the last update, kept so an update can be checked.
    std::array<std::uint8_t, 256> flags{};
};

}  // namespace mosaikon
