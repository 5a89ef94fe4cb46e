// PaletteTable: the 256 colours of the display, as held and as stored in a session.
#pragma once

#include <cstdint>

namespace mosaikon {

// Flags value that lets the display animate an entry.
constexpr std::uint8_t PC_RESERVED = 1;

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

struct PaletteTable {
    // Fills every entry with r(200) + 55 per channel (768 draws from rand, in entry order,
    // red, green, blue); flags 0 in entry 0 and PC_RESERVED elsewhere; reserved word 0.
    PaletteTable();

    PaletteEntry entries[256];
    std::uint16_t reserved = 0;
};

// Size of a table in a session file: 256 four-byte entries and the reserved word.
constexpr int kPaletteTableBytes = 1026;

}  // namespace mosaikon
