// WaitScope: a port's wait (the program's wait cursor) held for as long as the scope lives.
#pragma once

namespace mosaikon {

// `Port` has BeginWait and EndWait; the wait ends however the scope is left.
template <class Port>
class WaitScope {
  public:
    explicit WaitScope(Port& port) : m_port(port) { m_port.BeginWait(); }
    ~WaitScope() { m_port.EndWait(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

  private:
    Port& m_port;
};

}  // namespace mosaikon
