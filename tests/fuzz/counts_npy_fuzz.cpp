// Fuzz target: any bytes as a deep picture's counts file: its header, its cells, their sum
// against the steps a sidecar allows, and a write of what was read that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "io/counts_npy.h"
#include "io/memory_sink.h"
#include "records/deep_counts.h"

namespace mosaikon {
namespace {

using fuzz::FuzzCheck;

// The entry parses the header alone and then reads the whole input separately, so the two results
// can be held against each other. Only an input that reads in full goes on to the cell checks,
// which copy the cells into a grid and sum them. That sum becomes the budget for adding the raw
// cells again, once exactly and once a step short. The copied grid is then written to memory and
// read back cell by cell.
void CheckReadFile(const CountsNpyLayout& layout, const CountsNpyView& view,
                   const std::uint8_t* data, std::size_t size) {
    FuzzCheck(view.cells == layout.cells, "the file's grid is its header's");
    FuzzCheck(layout.dataOffset + layout.DataBytes() == size, "the cells fill the file exactly");
    const std::uint64_t cells = std::uint64_t{view.cells} * view.cells;
    DeepCounts counts(view.cells);
    std::uint64_t total = 0;
    bool fits = true;
    for (std::uint64_t k = 0; k < cells; ++k) {
        counts.data()[k] = view.Cell(k);
        // Unsigned addition wraps, so a sum below the old total means overflow: 2^64 - 1 plus 2
        // gives 1. Once false, fits stays false, and the budget checks are skipped while the write
        // and read back still run.
        fits = fits && total + counts.data()[k] >= total;
        total += counts.data()[k];
    }
    if (fits) {
        DeepCounts added(view.cells);
        std::uint64_t budget = total;
        FuzzCheck(AddCountsCells(data + layout.dataOffset, cells, added.data(), budget),
                  "cells that sum to the budget are taken");
        FuzzCheck(budget == 0 && added == counts, "taken cells are the cells, the budget spent");
        // With a zero total, total - 1 would wrap to the largest budget and refuse nothing. Cells
        // 3 and 4 are taken with 7 and refused with 6.
        if (total > 0) {
            DeepCounts short_(view.cells);
            std::uint64_t less = total - 1;
            FuzzCheck(!AddCountsCells(data + layout.dataOffset, cells, short_.data(), less),
                      "cells beyond the budget refuse the file");
        }
    }
    MemorySink sink;
    FuzzCheck(WriteCountsNpy(sink, counts).ok(), "a grid read is written");
    std::string why;
    const auto again = ReadCountsNpy(sink.bytes().data(), sink.bytes().size(), why);
    FuzzCheck(again.has_value() && again->cells == view.cells, "a written grid reads back");
    for (std::uint64_t k = 0; k < cells; ++k) {
        FuzzCheck(again->Cell(k) == counts.data()[k], "every cell reads back as written");
    }
}

}  // namespace
}  // namespace mosaikon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    std::string whyHeader, whyFile;
    const auto layout = ParseCountsNpyHeader(data, size, whyHeader);
    const auto view = ReadCountsNpy(data, size, whyFile);
    // One way only: a header may parse while the file is still refused. It also lets the layout be
    // dereferenced whenever there is a view.
    fuzz::FuzzCheck(layout.has_value() || !view.has_value(), "a readable file has a header");
    fuzz::FuzzCheck(layout.has_value() || !whyHeader.empty(), "a refused header says why");
    if (layout) {
        fuzz::FuzzCheck(
            layout->dataOffset <= size && layout->dataOffset <= kCountsNpyMaxHeader + 16,
            "the header lies inside the file and its bound");
    }
    if (view) {
        CheckReadFile(*layout, *view, data, size);
    } else {
        fuzz::FuzzCheck(!whyFile.empty(), "a refused file says why");
    }
    return 0;
}
