// The index of a contact sheet as JSON: the sheet's seed and measure, and each cell's quilt
// with its parameters, name, measure and the renderer's command line that grows it big.
#pragma once

#include <string>

#include "explore/explore_sheet.h"
#include "io/io_status.h"

namespace mosaikon {

// The renderer's command line for cell `cell`: a deep picture of the default size named after
// the quilt.
std::string SheetCellCommand(const ExploreCell& cell);

// The index of a finished sheet, as text.
std::string SheetIndexText(const ExploreSheet& sheet);

// Writes the index in place of `path`, whole or not at all.
IoStatus WriteSheetIndex(const std::string& path, const ExploreSheet& sheet);

}  // namespace mosaikon
