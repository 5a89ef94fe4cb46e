/*
 * Compares quilts and converts them to text and back. All three walk kQuiltMembers, so the table's
 * order fixes the order of the lines, and a change to the table changes the comparison and the
 * text form together.
 */
#include "records/quilt.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace mosaikon {

bool Quilt::SameAs(const Quilt& other) const {
    for (const QuiltMember& m : kQuiltMembers) {
        // Unlike ==, this tells 0.0 from -0.0 and lets a NaN match a NaN with the same bits.
        if (std::memcmp(&(this->*m.field), &(other.*m.field), sizeof(double)) != 0) {
            return false;
        }
    }
    return true;
}

std::string QuiltRealText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string QuiltText(const Quilt& quilt) {
    std::string text;
    for (const QuiltMember& m : kQuiltMembers) {
        text += m.name;
        text += ": ";
        text += QuiltRealText(quilt.*m.field);
        text += '\n';
    }
    return text;
}

std::optional<Quilt> ReadQuiltText(std::string_view text) {
    Quilt quilt;
    for (const QuiltMember& m : kQuiltMembers) {
        const std::string_view name(m.name);
        if (text.substr(0, name.size()) != name || text.substr(name.size(), 2) != ": ") {
            return std::nullopt;
        }
        text.remove_prefix(name.size() + 2);
        const std::size_t end = text.find('\n');
        // The last line needs its newline too, and an empty value is refused.
        if (end == std::string_view::npos || end == 0) {
            return std::nullopt;
        }
        const char* first = text.data();
        const auto [stop, error] = std::from_chars(first, first + end, quilt.*m.field);
        // from_chars skips no leading space, and the stop test refuses leftovers such as the space
        // in "0.5 ".
        if (error != std::errc() || stop != first + end) {
            return std::nullopt;
        }
        text.remove_prefix(end + 1);
    }
    if (!text.empty()) {
        return std::nullopt;
    }
    return quilt;
}

}  // namespace mosaikon
