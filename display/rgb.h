// Rgb: one colour of red, green and blue, as the palette builders and the colour dialog pass it.
#pragma once

#include <cstdint>

namespace mosaikon {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace mosaikon
