/*
 * Keeps written bytes in a growing vector until the sink is closed, and serves reads and skips
 * from a vector through one position that only moves forward.
 */
#include "io/memory_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mosaikon {

IoStatus MemorySink::Write(const void* data, std::size_t size) {
    if (m_closed) {
        return IoStatus::Failed(IoCause::Other, EBADF);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    return {};
}

IoStatus MemorySink::Close() {
    m_closed = true;
    return {};
}

IoStatus MemorySource::Read(void* data, std::size_t size, std::size_t& got) {
    // At the end `got` is 0 and the status still ok, so callers detect the end by the count.
    got = std::min(size, m_bytes.size() - m_position);
    if (got > 0) {
        std::memcpy(data, m_bytes.data() + m_position, got);
    }
    m_position += got;
    return {};
}

IoStatus MemorySource::Skip(std::uint64_t size, std::uint64_t& skipped) {
    skipped = std::min<std::uint64_t>(size, m_bytes.size() - m_position);
    m_position += static_cast<std::size_t>(skipped);
    return {};
}

}  // namespace mosaikon
