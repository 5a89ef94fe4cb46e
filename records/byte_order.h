// Byte order: the fixed-width fields of the file formats, little-endian and big-endian.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace mosaikon {

namespace byte_order {

template <typename T>
inline T Swapped(T v) {
    if constexpr (sizeof(T) == 2) {
        return __builtin_bswap16(v);
    } else if constexpr (sizeof(T) == 4) {
        return __builtin_bswap32(v);
    } else {
        return __builtin_bswap64(v);
    }
}

// One load or store and at most one swap: the counts files pass hundreds of megabytes through
// these, so they must stay as fast as a plain copy on a little-endian processor.
template <typename T, std::endian order>
inline T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native != order) {
        v = Swapped(v);
    }
    return v;
}

template <typename T, std::endian order>
inline void Store(std::uint8_t* p, T v) {
    if constexpr (std::endian::native != order) {
        v = Swapped(v);
    }
    std::memcpy(p, &v, sizeof v);
}

}  // namespace byte_order

namespace le {

inline void Put16(std::uint8_t* p, std::uint16_t v) {
    byte_order::Store<std::uint16_t, std::endian::little>(p, v);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    byte_order::Store<std::uint32_t, std::endian::little>(p, v);
}
inline void Put64(std::uint8_t* p, std::uint64_t v) {
    byte_order::Store<std::uint64_t, std::endian::little>(p, v);
}
inline void PutDouble(std::uint8_t* p, double v) {
    Put64(p, std::bit_cast<std::uint64_t>(v));
}

inline std::uint16_t Get16(const std::uint8_t* p) {
    return byte_order::Load<std::uint16_t, std::endian::little>(p);
}
inline std::uint32_t Get32(const std::uint8_t* p) {
    return byte_order::Load<std::uint32_t, std::endian::little>(p);
}
inline std::uint64_t Get64(const std::uint8_t* p) {
    return byte_order::Load<std::uint64_t, std::endian::little>(p);
}
inline double GetDouble(const std::uint8_t* p) {
    return std::bit_cast<double>(Get64(p));
}

}  // namespace le

namespace be {

inline void Put32(std::uint8_t* p, std::uint32_t v) {
    byte_order::Store<std::uint32_t, std::endian::big>(p, v);
}
inline std::uint32_t Get32(const std::uint8_t* p) {
    return byte_order::Load<std::uint32_t, std::endian::big>(p);
}

}  // namespace be

}  // namespace mosaikon
