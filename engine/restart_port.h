// RestartPort: what the automatic restart of a collapsed run asks for: a random new quilt, or
// a person's answer to the two restart dialogs.
#pragma once

namespace mosaikon {

struct QuiltState;

class RestartPort {
  public:
    virtual ~RestartPort() = default;
    // With Use Random Settings: RandomNewQuilt on `s`, which draws a quilt and resets the run.
    // It lives with the parameter operations above the engine, so the engine asks for it here.
    virtual void StartRandomQuilt(QuiltState& s) = 0;
    // The modal warning that the quilt converged to too few points; its answer is ignored.
    virtual void ShowConvergedWarning() = 0;
    // The Set Quilt dialog: on OK it applies the settings and resets the run; Cancel changes
    // nothing.
    virtual void ChooseQuilt() = 0;
    // Asked after every automatic restart: true ends the stepping loop right after that step.
    // Stepping is fast enough that the next check of a run left collapsed comes within
    // milliseconds, so a person who cancelled must be able to pause the run instead of
    // meeting the warning again at once.
    virtual bool StopRequested() const { return false; }
};

}  // namespace mosaikon
