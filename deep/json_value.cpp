/*
 * Parses JSON text into a tree of JsonValue by recursive descent, and looks values up in that
 * tree. ParseJson hands the text to a JsonReader, whose Value chooses a method by the next
 * character; Object and Array call Value again for what they hold. The methods share one position,
 * which moves only forward, and one failure reason; each returns false on failure, and that ends
 * the whole parse. Numbers stay as text in the tree until Unsigned or Real converts them.
 */
#include "deep/json_value.h"

#include <charconv>

namespace mosaikon {

namespace {

// Serves one text: the position and the reason are never reset. It only views the text, which must
// outlive the reader.
class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    std::optional<JsonValue> Document(std::string& why) {
        JsonValue v;
        SkipSpace();
        if (!Value(v, 0)) {
            why = m_why.empty() ? "it is not JSON" : m_why;
            return std::nullopt;
        }
        SkipSpace();
        // Only white space may follow the value, so "1 2" is refused here after the 1 has been
        // read.
        if (m_at != m_text.size()) {
            why = "it has bytes after its JSON value";
            return std::nullopt;
        }
        return v;
    }

  private:
    // Keeps the first reason, which is the innermost one: when a key's string is not closed,
    // Object's own message about the key does not replace it. The constant false lets callers fail
    // and return in one statement.
    bool Fail(const char* why) {
        if (m_why.empty()) {
            m_why = why;
        }
        return false;
    }
    bool AtEnd() const { return m_at >= m_text.size(); }
    // The '\0' at the end matches no token, so callers can compare without a bounds check. A NUL
    // byte in the text looks the same, which is why String and Escape ask AtEnd instead.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_at]; }
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++m_at;
        }
    }
    // Compares just the word's own length, so "truex" passes here and the x left over is refused
    // by the caller.
    bool Word(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word) {
            return Fail("it holds an unknown word");
        }
        m_at += word.size();
        return true;
    }

    // Expects white space to be skipped already and `v` to be new, since some cases set only part
    // of it. The depth limit bounds the recursion, and with it the stack a text can use.
    bool Value(JsonValue& v, int depth) {
        if (depth > kJsonMaxDepth) {
            return Fail("it nests too deep");
        }
        switch (Peek()) {
            case '{':
                return Object(v, depth);
            case '[':
                return Array(v, depth);
            case '"':
                v.kind = JsonValue::Kind::String;
                return String(v.text);
            case 't':
                v.kind = JsonValue::Kind::Bool;
                v.boolean = true;
                return Word("true");
            case 'f':
                v.kind = JsonValue::Kind::Bool;
                return Word("false");
            case 'n':
                // The kind is not set, so null keeps the one a new JsonValue starts with.
                return Word("null");
            default:
                // Whatever starts no other value comes here, the end of the text included; Number
                // refuses it if it is no number.
                v.kind = JsonValue::Kind::Number;
                return Number(v.text);
        }
    }

    bool Object(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Object;
        ++m_at;
        SkipSpace();
        if (Peek() == '}') {
            ++m_at;
            return true;
        }
        while (true) {
            std::string key;
            // The quote is checked first because String skips one character without looking at it.
            // After a comma this also refuses "{"a":1,}", where a brace stands in the key's place.
            if (Peek() != '"' || !String(key)) {
                return Fail("an object's key is not a string");
            }
            // Tested before the member is added, so exactly kJsonMaxMembers are accepted. The
            // limit also bounds the linear search for a repeated key that follows.
            if (v.members.size() == kJsonMaxMembers) {
                return Fail("an object holds too many members");
            }
            if (v.Member(key) != nullptr) {
                return Fail("an object holds a key twice");
            }
            SkipSpace();
            if (Peek() != ':') {
                return Fail("an object's key has no value");
            }
            ++m_at;
            SkipSpace();
            JsonValue member;
            if (!Value(member, depth + 1)) {
                return false;
            }
            v.members.push_back(JsonMember{std::move(key), std::move(member)});
            SkipSpace();
            if (Peek() == ',') {
                ++m_at;
                SkipSpace();
                continue;
            }
            if (Peek() == '}') {
                ++m_at;
                return true;
            }
            return Fail("an object is not closed");
        }
    }

    bool Array(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Array;
        ++m_at;
        SkipSpace();
        if (Peek() == ']') {
            ++m_at;
            return true;
        }
        while (true) {
            JsonValue item;
            // After a comma a value must follow: in "[1,]" the bracket reaches Number, which
            // refuses it.
            if (!Value(item, depth + 1)) {
                return false;
            }
            v.items.push_back(std::move(item));
            SkipSpace();
            if (Peek() == ',') {
                ++m_at;
                SkipSpace();
                continue;
            }
            if (Peek() == ']') {
                ++m_at;
                return true;
            }
            return Fail("an array is not closed");
        }
    }

    bool Digits() {
        const std::size_t start = m_at;
        while (Peek() >= '0' && Peek() <= '9') {
            ++m_at;
        }
        return m_at > start;
    }

    // Checks the form and keeps the digits as written, so a large integer loses no precision by
    // passing through a double.
    bool Number(std::string& text) {
        const std::size_t start = m_at;
        if (Peek() == '-') {
            ++m_at;
        }
        // A leading zero stands alone: "012" ends after the 0, and the caller then refuses the
        // "12" that is left.
        if (Peek() == '0') {
            ++m_at;
        } else if (!Digits()) {
            return Fail("it holds something that is no JSON value");
        }
        if (Peek() == '.') {
            ++m_at;
            if (!Digits()) {
                return Fail("a number has no digits after its point");
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_at;
            if (Peek() == '+' || Peek() == '-') {
                ++m_at;
            }
            if (!Digits()) {
                return Fail("a number has no digits in its exponent");
            }
        }
        text.assign(m_text.substr(start, m_at - start));
        return true;
    }

    bool Hex4(std::uint32_t& v) {
        // The position never passes the end of the text, so this subtraction cannot wrap.
        if (m_text.size() - m_at < 4) {
            return Fail("a string's escape is cut short");
        }
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_at++];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) {
                return Fail("a string's escape is not hexadecimal");
            }
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    }

    // Writes one to four bytes, six bits in each byte after the first: 0xE9 becomes C3 A9.
    // UnicodeEscape passes no surrogates and nothing above 0x10FFFF.
    static void PutUtf8(std::uint32_t cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool UnicodeEscape(std::string& out) {
        std::uint32_t cp = 0;
        if (!Hex4(cp)) {
            return false;
        }
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return Fail("a string holds an unpaired surrogate");
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (m_text.substr(m_at, 2) != "\\u" || (m_at += 2, !Hex4(low)) || low < 0xDC00 ||
                low > 0xDFFF) {
                return Fail("a string holds an unpaired surrogate");
            }
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        PutUtf8(cp, out);
        return true;
    }

    bool Escape(std::string& out) {
        if (AtEnd()) {
            return Fail("a string is not closed");
        }
        const char c = m_text[m_at++];
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out += c;
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                return UnicodeEscape(out);
            default:
                return Fail("a string holds an unknown escape");
        }
    }

    // Appends to `out`, so callers pass an empty string. The position must be on the opening
    // quote.
    bool String(std::string& out) {
        ++m_at;  // the opening quote
        while (true) {
            if (AtEnd()) {
                return Fail("a string is not closed");
            }
            const char c = m_text[m_at++];
            if (c == '"') {
                return true;
            }
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return Fail("a string holds a control character");
            }
            if (c == '\\') {
                if (!Escape(out)) {
                    return false;
                }
            } else {
                out += c;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::string m_why;
};

}  // namespace

// Gives nullptr both for a missing key and for a value that is no object. The pointer leads into
// `members` and holds until that vector changes.
const JsonValue* JsonValue::Member(std::string_view key) const {
    if (kind != Kind::Object) {
        return nullptr;
    }
    for (const JsonMember& m : members) {
        if (m.key == key) {
            return &m.value;
        }
    }
    return nullptr;
}

// Takes plain digits only, so "-1", "1.0" and "1e3" give nullopt although they are valid numbers.
// So does 18446744073709551616, one more than 64 bits hold.
std::optional<std::uint64_t> JsonValue::Unsigned() const {
    if (kind != Kind::Number || text.empty() ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    std::uint64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

// A number outside the range of double, such as 1e999, gives nullopt rather than infinity.
std::optional<double> JsonValue::Real() const {
    if (kind != Kind::Number) {
        return std::nullopt;
    }
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

// `why` is written only on failure. The tree owns copies of its strings, so the text need not
// outlive the call.
std::optional<JsonValue> ParseJson(std::string_view text, std::string& why) {
    return JsonReader(text).Document(why);
}

}  // namespace mosaikon
