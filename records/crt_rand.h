// The runtime generator pair rand and srand, our own, with one process-wide state.
#pragma once

#include <cstdint>

namespace mosaikon::crt {

// Next value in 0..32767: state = state * 214013 + 2531011 (mod 2^32), result bits 16..30.
int rand();

// Sets the state to the 16-bit seed, zero-extended. The state is 1 at program start.
void srand(std::uint16_t seed);

// The whole 32-bit state, so that a caller that draws quilts of its own (as the renderer
// starts them) can put the program's sequence back as it found it.
std::uint32_t state();
void set_state(std::uint32_t value);

// Puts the state back as it was when the keeper was made, however its scope ends.
class StateKept {
  public:
    StateKept() : m_state(state()) {}
    ~StateKept() { set_state(m_state); }
    StateKept(const StateKept&) = delete;
    StateKept& operator=(const StateKept&) = delete;

  private:
    std::uint32_t m_state;
};

}  // namespace mosaikon::crt
