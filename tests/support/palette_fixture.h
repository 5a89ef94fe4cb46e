// Test helpers for palette tables: a table of one colour, and comparisons that say where.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "display/rgb.h"
#include "records/palette_table.h"

namespace mosaikon::testing_support {

// Every entry the given colour; flags a pattern no code under test writes (0x5A / 0xA5).
inline PaletteTable UniformTable(Rgb colour) {
    PaletteTable t;
    for (int k = 0; k < 256; ++k) {
        t.entries[k] = PaletteEntry{colour.red, colour.green, colour.blue,
                                    static_cast<std::uint8_t>(k % 2 == 0 ? 0x5A : 0xA5)};
    }
    t.reserved = 0x1234;
    return t;
}

inline Rgb ColourOf(const PaletteTable& t, int k) {
    const PaletteEntry& e = t.entries[k];
    return Rgb{e.red, e.green, e.blue};
}

inline ::testing::AssertionResult SameTable(const PaletteTable& a, const PaletteTable& b) {
    for (int k = 0; k < 256; ++k) {
        const PaletteEntry& x = a.entries[k];
        const PaletteEntry& y = b.entries[k];
        if (x.red != y.red || x.green != y.green || x.blue != y.blue || x.flags != y.flags) {
            return ::testing::AssertionFailure() << "entries differ at " << k;
        }
    }
    if (a.reserved != b.reserved) {
        return ::testing::AssertionFailure() << "reserved words differ";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace mosaikon::testing_support

namespace mosaikon {
inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ")";
}
}  // namespace mosaikon
