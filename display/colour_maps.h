// The built-in colour maps of deep pictures: ordered ramps of 256 colours, found by name.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "display/rgb.h"

namespace mosaikon {

struct BuiltInColourMap {
    const char* name;
    std::array<Rgb, 256> colours;  // from the lowest density to the highest
};

// Every built-in map, in the order the program lists them.
std::span<const BuiltInColourMap> BuiltInColourMaps();

// The map of that name (as listed, lower case), or null.
const BuiltInColourMap* FindColourMap(std::string_view name);

}  // namespace mosaikon
