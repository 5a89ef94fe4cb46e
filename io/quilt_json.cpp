/*
 * Writes a quilt as a JSON object and reads one back, both walking kQuiltMembers so that names and
 * fields stay paired in either direction.
 */
#include "io/quilt_json.h"

#include "params/shortest_real.h"

#include <charconv>
#include <cstdint>

namespace mosaikon {

std::optional<double> JsonReal(const nlohmann::json* v) {
    if (v == nullptr || !v->is_number()) {
        return std::nullopt;
    }
    // A parsed plain 0 is unsigned and goes on to the general conversion, so a signed integer zero
    // stands for "-0".
    if (v->is_number_integer() && !v->is_number_unsigned() && v->get<std::int64_t>() == 0) {
        return -0.0;
    }
    return v->get<double>();
}

std::string QuiltJson(const Quilt& quilt) {
    std::string text = "{";
    for (const QuiltMember& m : kQuiltMembers) {
        if (text.size() > 1) {
            text += ", ";
        }
        text += '"';
        text += m.name;
        text += "\": ";
        text += ShortestReal(quilt.*m.field);
    }
    text += '}';
    return text;
}

std::optional<Quilt> ReadQuiltJson(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    Quilt quilt;
    for (const QuiltMember& m : kQuiltMembers) {
        const auto found = object.find(m.name);
        // A missing member becomes null here, so it is refused just as a non-number is.
        const std::optional<double> v = JsonReal(found != object.end() ? &*found : nullptr);
        if (!v) {
            return std::nullopt;
        }
        quilt.*m.field = *v;
    }
    return quilt;
}

}  // namespace mosaikon
