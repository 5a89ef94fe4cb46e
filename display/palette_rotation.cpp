/*
 * Turns a colour table by a number of steps and spreads one full turn over a loop's frames.
 */
#include "display/palette_rotation.h"

namespace mosaikon {

std::array<std::uint32_t, 256> RotatedColours(const std::array<std::uint32_t, 256>& colours,
                                              int k) {
    // The second modulo lifts a negative remainder: k = -1 gives 254.
    const int step = ((k % kCycleLength) + kCycleLength) % kCycleLength;
    std::array<std::uint32_t, 256> rotated;
    rotated[0] = colours[0];
    for (int i = 1; i < 256; ++i) {
        rotated[static_cast<std::size_t>(i)] =
            colours[static_cast<std::size_t>(1 + (i - 1 + step) % kCycleLength)];
    }
    return rotated;
}

int LoopFrameStep(int frame, int frames) {
    // Multiplied in 64 bits before dividing; frame 50 of 100 is step 127.
    return static_cast<int>(std::int64_t{frame} * kCycleLength / frames);
}

}  // namespace mosaikon
