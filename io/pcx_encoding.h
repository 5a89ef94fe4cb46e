// The run-length encoding of one PCX line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mosaikon {

// The most bytes EncodePcxLine writes for a line `width` bytes long.
constexpr std::size_t PcxEncodedBound(std::size_t width) {
    return 2 * width;
}

// Encodes `width` bytes into `out` (room for PcxEncodedBound) and returns the encoded length.
// A packet 0xC0 + m repeats the next byte m times, m being the number of equal neighbouring
// pairs from there on (at most 63), so a run is a packet and then its last byte on its own;
// a single byte of 0xC0 and above is escaped with 0xC1. The line is read as if a 0 followed
// it, so a run of zeros at its end goes into one packet.
std::size_t EncodePcxLine(const std::uint8_t* line, std::size_t width, std::uint8_t* out);

}  // namespace mosaikon
