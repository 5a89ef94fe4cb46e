// A hand-made picture block for the tests of the stored picture and of the view that paints it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/image_composition.h"

namespace mosaikon::testing {

inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// A 3 x 2 picture: bottom row 1 2 3, top row 4 5 6 (rows padded to 4 bytes).
inline std::vector<std::uint8_t> SmallBlock() {
    std::vector<std::uint8_t> b(kImagePixelsOffset + 8, 0);
    Put32(b, 0, 40);
    Put32(b, 4, 3);
    Put32(b, 8, 2);
    b[12] = 1;
    b[14] = 8;
    Put32(b, 32, 256);
    for (int k = 0; k < 256; ++k) {
        b[40 + 4 * k] = static_cast<std::uint8_t>(k);  // blue = index, from the block's table
    }
    const std::uint8_t rows[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    std::copy(rows, rows + 8, b.begin() + kImagePixelsOffset);
    return b;
}

}  // namespace mosaikon::testing
