/*
 * Fills the 256 display colours from the shared rand state, so constructing a table also advances
 * the sequence other callers draw from.
 */
#include "records/palette_table.h"

#include "records/crt_rand.h"

namespace mosaikon {

namespace {
std::uint8_t DrawChannel() {
    // The remainder is 0 to 199, so a channel is 55 to 254 and fits the byte.
    return static_cast<std::uint8_t>(crt::rand() % 200 + 55);
}
}  // namespace

PaletteTable::PaletteTable() {
    for (int k = 0; k < 256; ++k) {
        entries[k].red = DrawChannel();
        entries[k].green = DrawChannel();
        entries[k].blue = DrawChannel();
        entries[k].flags = k == 0 ? 0 : PC_RESERVED;
    }
}

}  // namespace mosaikon
