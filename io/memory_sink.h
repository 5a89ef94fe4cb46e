// MemorySink and MemorySource: byte sinks and sources held in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "io/byte_sink.h"
#include "io/byte_source.h"

namespace mosaikon {

// Collects everything written, in order. Close only bars further writes; the bytes stay readable
// afterwards.
class MemorySink : public ByteSink {
  public:
    IoStatus Write(const void* data, std::size_t size) override;
    IoStatus Close() override;

    // A reference to the live buffer, not a copy: later writes show through it and may move its
    // storage.
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    bool closed() const { return m_closed; }

  private:
    std::vector<std::uint8_t> m_bytes;
    bool m_closed = false;
};

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    IoStatus Read(void* data, std::size_t size, std::size_t& got) override;
    IoStatus Skip(std::uint64_t size, std::uint64_t& skipped) override;

  private:
    std::vector<std::uint8_t> m_bytes;
    // Never passes m_bytes.size(), so the remaining count, size minus position, cannot wrap
    // around.
    std::size_t m_position = 0;
};

}  // namespace mosaikon
