// KeyLockState: whether Caps Lock, Num Lock and Scroll Lock are on, for the status bar.
#pragma once

class QKeyEvent;

namespace mosaikon {

struct KeyLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const KeyLocks&) const = default;
};

class KeyLockState {
  public:
    // Asks the window system where it can tell; elsewhere the state follows the lock keys
    // pressed while the program had the keyboard, starting from all off.
    KeyLocks Current() const;
    // Every key press the program sees; a lock key toggles the followed state.
    void Observe(const QKeyEvent& event);

  private:
    KeyLocks m_followed;
};

}  // namespace mosaikon
