/*
 * Steps one 32-bit linear congruential state shared by the whole process, so a draw by one caller
 * shifts what others get.
 */
#include "records/crt_rand.h"

namespace mosaikon::crt {

namespace {
std::uint32_t g_state = 1;
}

int rand() {
    // Unsigned arithmetic wraps modulo 2^32 as the generator needs. From state 1 the new state is
    // 2745024, and its upper bits give 41.
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

void srand(std::uint16_t seed) {
    g_state = seed;
}

std::uint32_t state() {
    return g_state;
}

void set_state(std::uint32_t value) {
    g_state = value;
}

}  // namespace mosaikon::crt
