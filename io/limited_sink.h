// LimitedSink and LimitedSource: pass k bytes through, then fail with a chosen cause.
#pragma once

#include <cstddef>

#include "io/byte_sink.h"
#include "io/byte_source.h"

namespace mosaikon {

// Behaves like a disk that fills up: the write that crosses the limit stores the bytes that
// still fit and reports the failure, and every later write fails at once.
class LimitedSink : public ByteSink {
  public:
    LimitedSink(ByteSink& inner, std::size_t limit, IoCause cause = IoCause::DiskFull)
        : m_inner(inner), m_remaining(limit), m_cause(cause) {}
    IoStatus Write(const void* data, std::size_t size) override;
    IoStatus Close() override { return m_inner.Close(); }

  private:
    ByteSink& m_inner;
    std::size_t m_remaining;
    IoCause m_cause;
};

// Hands out `limit` bytes of the inner source, then fails with the cause.
class LimitedSource : public ByteSource {
  public:
    LimitedSource(ByteSource& inner, std::size_t limit, IoCause cause = IoCause::Other)
        : m_inner(inner), m_remaining(limit), m_cause(cause) {}
    IoStatus Read(void* data, std::size_t size, std::size_t& got) override;

  private:
    ByteSource& m_inner;
    std::size_t m_remaining;
    IoCause m_cause;
};

}  // namespace mosaikon
