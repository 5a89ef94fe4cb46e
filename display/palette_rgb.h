// The palette table's colours as Rgb: an entry's colour without its flags, and all 256 of them.
#pragma once

#include <array>

#include "display/rgb.h"
#include "records/palette_table.h"

namespace mosaikon {

inline Rgb EntryColour(const PaletteEntry& e) {
    return Rgb{e.red, e.green, e.blue};
}

inline void SetEntryColour(PaletteEntry& e, Rgb c) {
    e.red = c.red;
    e.green = c.green;
    e.blue = c.blue;
}

// The 256 colours in entry order, as a picture's colour table or a tone's ramp takes them.
inline std::array<Rgb, 256> PaletteColours(const PaletteTable& table) {
    std::array<Rgb, 256> colours;
    for (std::size_t k = 0; k < colours.size(); ++k) {
        colours[k] = EntryColour(table.entries[k]);
    }
    return colours;
}

}  // namespace mosaikon
