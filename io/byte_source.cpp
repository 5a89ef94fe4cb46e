#include "io/byte_source.h"

namespace mosaikon {

IoStatus ReadAtMost(ByteSource& source, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    bytes.resize(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        std::size_t got = 0;
        const IoStatus status = source.Read(bytes.data() + filled, limit - filled, got);
        if (!status.ok()) {
            bytes.clear();
            return status;
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    bytes.resize(filled);
    return {};
}

}  // namespace mosaikon
