// The counts file: a deep picture's grid as a NumPy .npy file, little-endian 64-bit cells.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_sink.h"
#include "records/deep_counts.h"

namespace mosaikon {

// The layout of a counts file: shape (N, N), x index first, 8 bytes a cell from dataOffset.
struct CountsNpyLayout {
    std::uint32_t cells = 0;
    std::size_t dataOffset = 0;

    std::uint64_t DataBytes() const { return std::uint64_t{cells} * cells * 8; }
};

// The longest header a counts file may have; NumPy's own are 128 bytes for these shapes.
constexpr std::size_t kCountsNpyMaxHeader = 4096;

// The header NumPy's own writer gives the grid: version 1.0, '<u8', C order, shape (N, N),
// padded with spaces to a multiple of 64 bytes and ended by a newline.
std::vector<std::uint8_t> CountsNpyHeader(std::uint32_t cells);

// Reads the header from the first `size` bytes of a file, which are untrusted: every length
// and value is checked against `size` and the counts file's rules (version 1, 2 or 3, dtype
// '<u8', C order, shape (N, N) with N from 20 to 8192) before anything past it is read.
// Empty, with `why` set, when the bytes are not a counts file's header.
std::optional<CountsNpyLayout> ParseCountsNpyHeader(const std::uint8_t* bytes, std::size_t size,
                                                    std::string& why);

// A whole counts file in memory: the header, and exactly N * N cells after it.
struct CountsNpyView {
    std::uint32_t cells = 0;
    const std::uint8_t* data = nullptr;  // N * N little-endian cells

    std::uint64_t Cell(std::uint64_t k) const;
};
std::optional<CountsNpyView> ReadCountsNpy(const std::uint8_t* bytes, std::size_t size,
                                           std::string& why);

// Writes the header and the cells, a slice at a time; a write that fails ends it with that
// sink's status. `cancel`, when given, is looked at between slices and ends the write with a
// failure (cause Other) once it holds true.
IoStatus WriteCountsNpy(ByteSink& sink, const DeepCounts& counts,
                        const std::atomic<bool>* cancel = nullptr);

// The CRC-32 of the cells as WriteCountsNpy writes them: the file's data after its header.
std::uint32_t CountsDataCrc(const DeepCounts& counts);

// The CRC-32 `crc` carried on over `size` more bytes of a file's data.
std::uint32_t CarryCountsCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size);

// Decodes `count` little-endian cells from `bytes` and adds them to counts[0..count). The
// cells of one file sum to at most its recorded steps: `budget` starts there and each cell is
// taken off it; a cell past what is left refuses the file (false). Merged files then never
// sum past the job's iterations, far below 2^64.
bool AddCountsCells(const std::uint8_t* bytes, std::size_t count, std::uint64_t* counts,
                    std::uint64_t& budget);

}  // namespace mosaikon
