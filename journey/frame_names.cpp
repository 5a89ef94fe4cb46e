/*
 * Finds the one frame number in a name pattern and puts a frame's number in its place, with the
 * test and the naming sharing one parser so that they agree on what a pattern is.
 */
#include "journey/frame_names.h"

#include <algorithm>

namespace mosaikon {

namespace {

// The number's place: where its '%' stands, how many characters it takes and its width.
struct NumberPlace {
    std::size_t at = std::string::npos;
    std::size_t length = 0;
    std::size_t width = 0;
};

NumberPlace FindNumber(const std::string& pattern) {
    NumberPlace place;
    const std::size_t at = pattern.find('%');
    // A second '%' anywhere spoils the pattern, so "%%" is no way to write a plain percent sign.
    if (at == std::string::npos || pattern.find('%', at + 1) != std::string::npos) {
        return place;
    }
    const std::string rest = pattern.substr(at + 1);
    if (rest.size() >= 1 && rest[0] == 'd') {
        return NumberPlace{at, 2, 0};
    }
    if (rest.size() >= 3 && rest[0] == '0' && rest[1] >= '1' && rest[1] <= '9' && rest[2] == 'd') {
        // "%05d" takes 4 characters and has the width 5.
        return NumberPlace{at, 4, static_cast<std::size_t>(rest[1] - '0')};
    }
    return place;
}

}  // namespace

bool IsFramePattern(const std::string& pattern) {
    return FindNumber(pattern).at != std::string::npos;
}

std::string FrameName(const std::string& pattern, std::uint32_t frame) {
    const NumberPlace place = FindNumber(pattern);
    if (place.at == std::string::npos) {
        return pattern;
    }
    std::string number = std::to_string(frame);
    // With the width 5, frame 42 becomes 00042, while 123456 keeps all its digits.
    if (number.size() < place.width) {
        number.insert(0, place.width - number.size(), '0');
    }
    return pattern.substr(0, place.at) + number + pattern.substr(place.at + place.length);
}

}  // namespace mosaikon
