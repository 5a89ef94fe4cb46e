// Where rand stands after a writer's own draws, to check that a save draws exactly those.
#pragma once

#include <cstdint>

#include "display/palette_builders.h"
#include "records/crt_rand.h"
#include "records/palette_table.h"

namespace mosaikon::testing {

// The writers' draws, in the order they make them: the table of their construction (768
// values), then, once the file has been opened and its headers written, RandomPalette.
enum class WriterDraws { TableOnly, TableAndRandomPalette };

// The value rand gives next after seeding it with `seed` and making `draws`.
inline int RandAfter(std::uint16_t seed, WriterDraws draws) {
    crt::srand(seed);
    PaletteTable own;
    if (draws == WriterDraws::TableAndRandomPalette) {
        RandomPalette(own, 256);
    }
    return crt::rand();
}

}  // namespace mosaikon::testing
