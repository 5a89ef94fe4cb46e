// Little-endian reading and writing of the fixed-width fields of the file formats.
#pragma once

#include <cstdint>
#include <cstring>

namespace mosaikon::le {

// Shifting the value, rather than copying its memory, gives the same bytes on any host: 0x1234 is
// stored as 34 12.
inline void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        p[k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

inline void Put64(std::uint8_t* p, std::uint64_t v) {
    for (int k = 0; k < 8; ++k) {
        p[k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

inline void PutDouble(std::uint8_t* p, double v) {
    std::uint64_t bits;
    // memcpy carries the bit pattern over, since reading a double through an integer pointer is
    // undefined behaviour.
    std::memcpy(&bits, &v, sizeof bits);
    Put64(p, bits);
}

inline std::uint16_t Get16(const std::uint8_t* p) {
    // Both bytes widen to int before the shift, so the high one is not lost.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Get32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    // Starts at the highest byte, which each shift pushes further up: 78 56 34 12 becomes
    // 0x12345678.
    for (int k = 3; k >= 0; --k) {
        v = (v << 8) | p[k];
    }
    return v;
}

inline std::uint64_t Get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) {
        v = (v << 8) | p[k];
    }
    return v;
}

inline double GetDouble(const std::uint8_t* p) {
    const std::uint64_t bits = Get64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace mosaikon::le
