// ShortestReal: the shortest text of a double that reads back as the same double.
#pragma once

#include <string>

namespace mosaikon {

// The fewest digits that read back (with strtod or from_chars) as exactly `value`, in the
// form std::to_chars chooses: "0.1", "1e+22", "-5e-324", "0", "-0". The infinities and NaN,
// which no number reads back as, give "inf", "-inf", "nan" or "-nan". Every double has such a
// text of at most 24 characters, so none fails.
std::string ShortestReal(double value);

}  // namespace mosaikon
