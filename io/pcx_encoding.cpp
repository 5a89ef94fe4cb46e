/*
 * Turns a line into run-length packets in one pass, each step writing at most 2 bytes and
 * consuming at least 1, which keeps the output within PcxEncodedBound.
 */
#include "io/pcx_encoding.h"

namespace mosaikon {

std::size_t EncodePcxLine(const std::uint8_t* line, std::size_t width, std::uint8_t* out) {
    const auto at = [&](std::size_t k) -> std::uint8_t { return k < width ? line[k] : 0; };
    std::size_t length = 0;
    std::size_t i = 0;
    while (i < width) {
        std::size_t m = 0;
        // 5 5 5 7 starts with two equal pairs, so it gives C2 05, then 05 and 07 as single bytes.
        while (i + m < width && m < 63 && at(i + m + 1) == at(i + m)) {
            ++m;
        }
        if (m > 0) {
            out[length++] = static_cast<std::uint8_t>(0xC0 + m);
            out[length++] = line[i];
            i += m;
        } else {
            if (line[i] >= 0xC0) {
                out[length++] = 0xC1;
            }
            out[length++] = line[i];
            ++i;
        }
    }
    return length;
}

}  // namespace mosaikon
