// Fuzz target: any text as a GIMP gradient and as a .map file: each either gives 256 colours
// or says why not, and reads the same way twice.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "io/colour_map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto read : {&ReadGimpGradient, &ReadMapColours}) {
        const ColourMapRead first = read(text);
        fuzz::FuzzCheck(first.colours.has_value() == first.error.empty(),
                        "a map is either read or refused with a reason");
        const ColourMapRead again = read(text);
        fuzz::FuzzCheck(again.colours == first.colours && again.error == first.error,
                        "the same text reads the same way twice");
    }
    return 0;
}
