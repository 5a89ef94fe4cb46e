// Deep pictures as PNG: RGB for the log and linear tones, the palette's indices for the program's
// rule.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "deep/deep_picture_rows.h"
#include "io/byte_sink.h"
#include "io/png_encoder.h"

namespace mosaikon {

// The densities a deep picture may store, in dots per inch (0 stores none).
constexpr std::uint32_t kDeepMinDpi = 1;
constexpr std::uint32_t kDeepMaxDpi = 100000;

// Pixels per metre of a density in dots per inch, to the nearest: 300 DPI is 11811.
std::uint32_t PixelsPerMetreOfDpi(std::uint32_t dpi);

// What a deep picture's file holds besides its pixels.
struct DeepPngExtras {
    std::uint32_t dpi = 0;         // 0: no physical size
    std::vector<PngChunk> chunks;  // private chunks, such as the quilt's session
};

// Encodes the picture row by row as `rows` composes them, so memory holds one row and never
// the picture. `cancel`, when given, is looked at before every row; once it holds true the
// write ends with a failure (cause Other). `rowsWritten`, when given, counts the rows encoded,
// for another thread to poll.
IoStatus WriteDeepPng(ByteSink& sink, DeepPictureRows& rows, const DeepTone& tone,
                      const DeepPngExtras& extras, const std::atomic<bool>* cancel = nullptr,
                      std::atomic<std::uint64_t>* rowsWritten = nullptr);

struct DeepPngOutcome {
    IoStatus io;
    bool cancelled = false;

    bool ok() const { return io.ok() && !cancelled; }
};

// The picture of the counts in the tone, repeated `period` times each way, written through
// ReplaceFile: a failed or cancelled write leaves an existing file as it was and no new one.
// A cancel that comes once the file is complete does not undo it: the outcome says written.
DeepPngOutcome WriteDeepPngFile(const std::string& path, const DeepCounts& counts,
                                const DeepTone& tone, std::uint32_t period,
                                const DeepPngExtras& extras,
                                const std::atomic<bool>* cancel = nullptr,
                                std::atomic<std::uint64_t>* rowsWritten = nullptr);

}  // namespace mosaikon
