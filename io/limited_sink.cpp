/*
 * Both wrappers count m_remaining down by the bytes the inner object handled and answer with
 * m_cause once it is used up.
 */
#include "io/limited_sink.h"

#include <algorithm>

namespace mosaikon {

IoStatus LimitedSink::Write(const void* data, std::size_t size) {
    // With 3 bytes left, a 5-byte write stores 3 and fails; a 0-byte write still succeeds.
    const std::size_t passed = std::min(size, m_remaining);
    if (passed > 0) {
        const IoStatus status = m_inner.Write(data, passed);
        if (!status.ok()) {
            return status;
        }
        m_remaining -= passed;
    }
    return passed == size ? IoStatus{} : IoStatus::Failed(m_cause);
}

IoStatus LimitedSource::Read(void* data, std::size_t size, std::size_t& got) {
    got = 0;
    if (size == 0) {
        return {};
    }
    if (m_remaining == 0) {
        return IoStatus::Failed(m_cause);
    }
    // A read that crosses the limit comes back short with the inner status; the next one fails.
    const IoStatus status = m_inner.Read(data, std::min(size, m_remaining), got);
    m_remaining -= got;
    return status;
}

}  // namespace mosaikon
