// ByteSource: where the session loader takes its bytes from, reporting failures with their cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/io_status.h"

namespace mosaikon {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes into `data`; `got` is how many arrived, 0 at the end of the data.
    virtual IoStatus Read(void* data, std::size_t size, std::size_t& got) = 0;
    // Passes over up to `size` bytes without handing them out; `skipped` is how many, fewer
    // than `size` only at the end of the data. A source that can seek moves at once, past a
    // gigabyte as fast as past a byte; this one reads through in pieces.
    virtual IoStatus Skip(std::uint64_t size, std::uint64_t& skipped);
};

// Reads into `data` until `size` bytes have arrived or the data ends; `got` is how many
// arrived (fewer than `size` only at the end of the data). A source may hand over fewer bytes
// than asked for at a time, so every reader that wants a whole field goes through this.
IoStatus ReadFull(ByteSource& source, void* data, std::size_t size, std::size_t& got);

// Reads until the end of the data or until `limit` bytes have arrived, whichever comes first.
IoStatus ReadAtMost(ByteSource& source, std::size_t limit, std::vector<std::uint8_t>& bytes);

}  // namespace mosaikon
