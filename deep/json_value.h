// JsonValue: a strict reader of small JSON texts, for the counts files' sidecars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mosaikon {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a number's own text, or a string's decoded UTF-8
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;  // in the text's order

    // The member of an object by its key; null when absent or when this is no object.
    const JsonValue* Member(std::string_view key) const;
    // A number that is a whole non-negative integer of at most 2^64 - 1, written without a
    // fraction or exponent.
    std::optional<std::uint64_t> Unsigned() const;
    // A number read as the double nearest its text (every double written by the shortest
    // round-trip form reads back to its own bits).
    std::optional<double> Real() const;
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

// The deepest nesting and the most members of one object ParseJson takes: a sidecar needs
// two levels and a dozen members. The bound on members keeps the check for duplicate keys
// cheap on any text.
constexpr int kJsonMaxDepth = 16;
constexpr std::size_t kJsonMaxMembers = 256;

// Reads a whole JSON text (RFC 8259: one value, whitespace around it, nothing else). Every
// byte is untrusted: nesting deeper than kJsonMaxDepth, bad escapes, unpaired surrogates,
// control characters in strings, duplicate keys and trailing bytes are refused, with `why`.
std::optional<JsonValue> ParseJson(std::string_view text, std::string& why);

}  // namespace mosaikon
