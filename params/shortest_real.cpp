#include "params/shortest_real.h"

#include <charconv>
#include <system_error>

namespace mosaikon {

namespace {

// A sign, 17 significant digits, the point and an exponent of "e-308": the longest shortest
// text of a double, "-2.2250738585072014e-308", has 24 characters.
constexpr std::size_t kLongestText = 24;

}  // namespace

std::string ShortestReal(double value) {
    char text[kLongestText];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // Room for the longest text leaves to_chars no cause to fail; were it to, the text would
    // be empty rather than a number that is not the value.
    return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace mosaikon
