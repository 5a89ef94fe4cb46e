// InOrderRows: a picture's rows offered only in order, for holding the writer's own band
// composers against the plain path any row source takes.
#pragma once

#include <cstdint>
#include <vector>

#include "io/png_row_writer.h"

namespace mosaikon::testing {

// The same rows, composed one by one on the writer's thread, as any row source is.
class InOrderRows : public PngRowSource {
  public:
    explicit InOrderRows(PngRowSource& rows) : m_rows(rows) {}
    std::uint64_t side() const override { return m_rows.side(); }
    PngColour colour() const override { return m_rows.colour(); }
    std::vector<Rgb> palette() const override { return m_rows.palette(); }
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override { m_rows.ComposeRow(y, out); }

  private:
    PngRowSource& m_rows;
};

}  // namespace mosaikon::testing
