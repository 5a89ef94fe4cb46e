// RandomRestartPort: the restart of a run without a window. With Use Random Settings a
// collapsed run starts a random new quilt; nobody is asked anything.
#pragma once

#include "engine/restart_port.h"
#include "params/random_new_quilt.h"

namespace mosaikon {

class RandomRestartPort : public RestartPort {
  public:
    void StartRandomQuilt(QuiltState& s) override { RandomNewQuilt(s); }
    void ShowConvergedWarning() override {}
    void ChooseQuilt() override {}
};

}  // namespace mosaikon
