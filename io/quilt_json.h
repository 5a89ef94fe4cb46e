// A quilt's JSON form, and the reading of a JSON number back into the double it was written from.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "records/quilt.h"

namespace mosaikon {

// A JSON number as the double nearest its text. "-0", which the library keeps as an integer
// without sign, gives -0, so that every double ShortestReal writes reads back to its bits.
std::optional<double> JsonReal(const nlohmann::json* v);

// The quilt as one JSON object, its members in kQuiltMembers' order, each real as ShortestReal
// writes it: {"lambda": 0.1, "alpha": -0.2, ..., "emm": 2, "shift": 0.5}.
std::string QuiltJson(const Quilt& quilt);
// The quilt of a JSON object with a number for each member (others are let be), or nothing.
std::optional<Quilt> ReadQuiltJson(const nlohmann::json& object);

}  // namespace mosaikon
