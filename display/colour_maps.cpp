/*
 * Finds a built-in map by a linear scan with exact, case-sensitive comparison; the first match
 * wins.
 */
#include "display/colour_maps.h"

namespace mosaikon {

const BuiltInColourMap* FindColourMap(std::string_view name) {
    for (const BuiltInColourMap& map : BuiltInColourMaps()) {
        if (name == map.name) {
            return &map;
        }
    }
    return nullptr;
}

}  // namespace mosaikon
