// ByteSink: where the writers put their bytes, reporting every failure with its cause.
#pragma once

#include <cstddef>

#include "io/io_status.h"

namespace mosaikon {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // Stores all `size` bytes or fails; a sink that stores fewer than asked reports a failure.
    virtual IoStatus Write(const void* data, std::size_t size) = 0;
    // Makes what was written lasting and ends the sink; later writes fail.
    virtual IoStatus Close() { return {}; }
};

}  // namespace mosaikon
