/*
 * Builds whole-buffer operations on a source whose Read may deliver less than it was asked for.
 * ReadFull repeats Read until the buffer is full or the data ends; Skip and ReadAtMost go through
 * it, so both take a short count as the end of the data, not as a failure.
 */
#include "io/byte_source.h"

#include <algorithm>

namespace mosaikon {

IoStatus ByteSource::Skip(std::uint64_t size, std::uint64_t& skipped) {
    std::uint8_t scratch[4096];
    skipped = 0;
    while (skipped < size) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - skipped, sizeof scratch));
        std::size_t got = 0;
        // When this fails, `skipped` counts only the whole pieces before it, not bytes the failing
        // piece had already consumed.
        if (IoStatus status = ReadFull(*this, scratch, piece, got); !status.ok()) {
            return status;
        }
        skipped += got;
        if (got < piece) {
            break;
        }
    }
    return {};
}

IoStatus ReadFull(ByteSource& source, void* data, std::size_t size, std::size_t& got) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    got = 0;
    while (got < size) {
        std::size_t arrived = 0;
        if (IoStatus status = source.Read(bytes + got, size - got, arrived); !status.ok()) {
            return status;
        }
        // Without this stop a source at its end would be asked again forever.
        if (arrived == 0) {
            break;
        }
        got += arrived;
    }
    return {};
}

IoStatus ReadAtMost(ByteSource& source, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    // The buffer grows as the data comes, so a short file costs about its own size, not the
    // limit (16 MiB for a history, zeroed before each read).
    constexpr std::size_t kFirstPiece = 4096;
    bytes.clear();
    std::size_t filled = 0;
    while (filled < limit) {
        // With a limit of 10000 the buffer grows to 4096, 8192 and then 10000 bytes.
        const std::size_t want = std::min(limit, std::max(kFirstPiece, 2 * filled));
        bytes.resize(want);
        std::size_t got = 0;
        if (IoStatus status = ReadFull(source, bytes.data() + filled, want - filled, got);
            !status.ok()) {
            bytes.clear();
            return status;
        }
        filled += got;
        if (filled < want) {
            break;  // the data ended
        }
    }
    bytes.resize(filled);
    return {};
}

}  // namespace mosaikon
