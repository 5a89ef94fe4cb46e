/*
 * Writes numbers as the text of dialog fields and reads typed text back into checked numbers. For
 * reals, ScanReal and ScanExponent check the grammar first, then ParseReal lets from_chars compute
 * the value; whole numbers are built digit by digit in ParseWhole. The field functions put
 * parsing, type limits and bounds together: the integer ones share ReadWholeField, which works in
 * 64 bits, and narrow the result afterwards. A caller's value is written only when no failure is
 * returned.
 */
#include "params/dialog_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace mosaikon {

namespace {

// A decimal of up to 15 significant digits survives the trip through a double, so 0.1 shows as
// 0.1; 17 digits would show 0.10000000000000001.
constexpr int kSignificantDigits = 15;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Drops the zeros after the last significant fraction digit; the decimal point stays.
std::string StripFractionZeros(std::string_view digits) {
    std::string out(digits);
    if (out.find('.') == std::string::npos) {
        // FixedForm gets text without a point when it asks for 0 decimals, at exponent 14; the
        // point is added here.
        return out + '.';
    }
    // The point itself stops the loop, so zeros before it stay: "20.000" becomes "20." and the
    // string never runs empty.
    while (out.back() == '0') {
        out.pop_back();
    }
    return out;
}

// `mantissa` is the part before the 'e' of the scientific text. With "5.00000000000000" and -5 the
// result is "5.e-005".
std::string ExponentForm(std::string_view mantissa, int exponent) {
    std::string out = StripFractionZeros(mantissa);
    out += exponent < 0 ? "e-" : "e+";
    std::string digits = std::to_string(std::abs(exponent));
    // Pads to three digits, 15 to "015". The size is unsigned, so the comparison must come before
    // the subtraction, which could otherwise wrap.
    out.append(digits.size() < 3 ? 3 - digits.size() : 0, '0');
    return out + digits;
}

std::string FixedForm(double value, int exponent) {
    char buf[64];
    // The exponent + 1 digits before the point count towards the 15: 20 has exponent 1 and gets 13
    // decimals, 0.4 has exponent -1 and gets 15. FormatReal sends only exponents -1 to 14 here, so
    // the count is never negative and the buffer is ample.
    const int decimals = kSignificantDigits - 1 - exponent;
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return StripFractionZeros(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// Typed exponents are capped here so that an absurd one cannot overflow; anything this far out
// is infinity or zero for a double anyway.
constexpr long long kExponentCap = 1000000000000LL;

// A real's text checked against the accepted grammar; `order` is the decimal exponent of its
// first significant digit, used only when the value is beyond what a double holds.
struct RealScan {
    // from_chars accepts no leading plus, so the sign is kept apart and put back by ParseReal.
    bool bMinus = false;
    std::string_view number;  // without the sign, as from_chars takes it
    long long order = 0;
};

// Takes an exponent off the front of `rest`. No 'e' at all is exponent 0; an 'e' without a digit
// after it, as in "1e" or "1e+", is a failure.
std::optional<long long> ScanExponent(std::string_view& rest) {
    if (rest.empty() || (rest.front() != 'e' && rest.front() != 'E')) {
        return 0;
    }
    rest.remove_prefix(1);
    bool minus = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        minus = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty() || !IsDigit(rest.front())) {
        return std::nullopt;
    }
    long long value = 0;
    for (; !rest.empty() && IsDigit(rest.front()); rest.remove_prefix(1)) {
        // Capped at each digit, so the product stays near 10^13 at most, while the loop still
        // consumes every digit typed.
        value = std::min(value * 10 + (rest.front() - '0'), kExponentCap);
    }
    return minus ? -value : value;
}

std::optional<RealScan> ScanReal(std::string_view text) {
    RealScan scan;
    text = TrimBlanks(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        scan.bMinus = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string_view rest = text;
    bool bAnyDigit = false;
    long long leading = -1;  // index of the first non-zero digit before the point, once seen
    long long position = 0;  // digits before the point so far
    for (; !rest.empty() && IsDigit(rest.front()); rest.remove_prefix(1), bAnyDigit = true) {
        if (leading < 0 && rest.front() != '0') {
            leading = position;
        }
        ++position;
    }
    // For "0012" the first non-zero digit is at index 2 of 4, so the order is 4 - 1 - 2 = 1, as in
    // 1.2e1.
    long long order = leading >= 0 ? position - 1 - leading : 0;
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        for (long long k = 1; !rest.empty() && IsDigit(rest.front()); rest.remove_prefix(1)) {
            if (leading < 0 && rest.front() != '0') {
                // Any value from 0 up marks the first non-zero digit as found, so later digits
                // leave the order alone. In "0.005" it is the third after the point, giving order
                // -3.
                leading = 0;
                order = -k;
            }
            bAnyDigit = true;
            ++k;
        }
    }
    const auto exponent = ScanExponent(rest);
    // Refuses text without a digit, such as "." or "e5", and text with something left over, such
    // as "12abc".
    if (!bAnyDigit || !exponent || !rest.empty()) {
        return std::nullopt;
    }
    // A view into the caller's text, blanks and sign removed, so the scan must not outlive that
    // text.
    scan.number = text;
    // Both parts count: "0.005e400" has order -3 + 400 = 397.
    scan.order = order + *exponent;
    return scan;
}

std::optional<FieldFailure> Failure(int nControlId, FieldFailureKind kind, std::string message) {
    return FieldFailure{nControlId, kind, std::move(message)};
}

// Reads a whole-number field whose type holds [typeMin, typeMax]; a minus sign fails it when
// the type is unsigned and narrow (bMinusFails).
std::optional<FieldFailure> ReadWholeField(int nControlId, std::string_view text,
                                           std::int64_t typeMin, std::int64_t typeMax,
                                           bool bMinusFails, std::int64_t nMin, std::int64_t nMax,
                                           std::int64_t& value) {
    const auto whole = ParseWhole(text);
    // The type is tested before the bounds, which decides the message: 40000 in a signed 16-bit
    // field is "not an integer", not out of range. The sign has its own test because "-0" has the
    // value 0 and would pass the others.
    if (!whole || (bMinusFails && whole->bMinus) || whole->value < typeMin ||
        whole->value > typeMax) {
        return Failure(nControlId, FieldFailureKind::kNotInteger, kMsgNotInteger);
    }
    if (whole->value < nMin || whole->value > nMax) {
        return Failure(nControlId, FieldFailureKind::kRange, WholeRangeMessage(nMin, nMax));
    }
    value = whole->value;
    return std::nullopt;
}

}  // namespace

std::string FormatPlainReal(double value) {
    char buf[64];
    // The general format with a precision works like printf's "%.15g", which drops trailing zeros
    // and a lone point by itself.
    const auto r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, kSignificantDigits);
    return std::string(buf, r.ptr);
}

std::string FormatReal(double value) {
    // NaN and infinities have no exponent part for the search below to find, so they leave first.
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The exponent after rounding to 15 digits decides the form, so 0.0999999999999999999
    // becomes "0.1" rather than "1.e-001".
    char buf[64];
    // The precision counts digits after the point; with the one before it there are 15.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                                 kSignificantDigits - 1);
    const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    const auto e = sci.find('e');
    // atoi needs a zero-terminated string, hence the copy; it takes the sign along, so "-02" gives
    // -2.
    const int exponent = value == 0.0 ? 0 : std::atoi(std::string(sci.substr(e + 1)).c_str());
    // 999999999999999.9 rounds at 15 digits to 1.00000000000000e+15, so its exponent is 15 and it
    // takes the exponent form.
    if (exponent < -1 || exponent >= kSignificantDigits) {
        return ExponentForm(sci.substr(0, e), exponent);
    }
    return FixedForm(value, exponent);
}

std::string FormatWhole(std::int64_t value) {
    return std::to_string(value);
}

// from_chars by itself would accept "inf" and "nan"; scanning first keeps them out.
std::optional<double> ParseReal(std::string_view text) {
    const auto scan = ScanReal(text);
    if (!scan) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* end = scan->number.data() + scan->number.size();
    const auto r = std::from_chars(scan->number.data(), end, value, std::chars_format::general);
    // from_chars reports too large and too small alike and leaves `value` alone, so the order
    // decides: "1e400" has order 400 and becomes infinity, "1e-400" has order -400 and becomes 0.
    if (r.ec == std::errc::result_out_of_range) {
        value = scan->order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc() || r.ptr != end) {
        return std::nullopt;
    }
    // Negating at the end also keeps the sign of a typed "-0".
    return scan->bMinus ? -value : value;
}

std::optional<WholeText> ParseWhole(std::string_view text) {
    text = TrimBlanks(text);
    WholeText whole;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        whole.bMinus = text.front() == '-';
        text.remove_prefix(1);
    }
    // Refuses an empty or blank text and a sign alone. Blanks between sign and digits, as in "-
    // 5", fail the digit test below.
    if (text.empty()) {
        return std::nullopt;
    }
    // 2^63 is the magnitude of the lowest int64 and one more than the highest, so one cap serves
    // both signs.
    constexpr std::uint64_t kCap = std::uint64_t{1} << 63;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Saturate before the product could pass the cap and wrap around 64 bits.
        magnitude = magnitude > (kCap - digit) / 10 ? kCap : magnitude * 10 + digit;
    }
    magnitude = magnitude > kCap ? kCap : magnitude;
    if (whole.bMinus) {
        // 2^63 does not fit an int64, so the lowest value is given directly instead of by negating
        // a cast.
        whole.value = magnitude == kCap ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
    } else {
        whole.value = magnitude >= kCap ? std::numeric_limits<std::int64_t>::max()
                                        : static_cast<std::int64_t>(magnitude);
    }
    return whole;
}

std::string RealRangeMessage(double dMin, double dMax) {
    return "Please enter a number between " + FormatReal(dMin) + " and " + FormatReal(dMax) + ".";
}

std::string WholeRangeMessage(std::int64_t nMin, std::int64_t nMax) {
    return "Please enter an integer between " + FormatWhole(nMin) + " and " + FormatWhole(nMax) +
           ".";
}

std::optional<FieldFailure> ReadRealField(int nControlId, std::string_view text, double dMin,
                                          double dMax, double& value) {
    const auto parsed = ParseReal(text);
    if (!parsed) {
        return Failure(nControlId, FieldFailureKind::kNotNumber, kMsgNotNumber);
    }
    // Written as a negated "inside", so a NaN would fail it too. An infinity from an overlong
    // number fails any finite bound.
    if (!(*parsed >= dMin && *parsed <= dMax)) {
        return Failure(nControlId, FieldFailureKind::kRange, RealRangeMessage(dMin, dMax));
    }
    value = *parsed;
    return std::nullopt;
}

std::optional<FieldFailure> ReadInt16Field(int nControlId, std::string_view text, std::int16_t nMin,
                                           std::int16_t nMax, std::int16_t& value) {
    std::int64_t read = 0;
    auto failure =
        ReadWholeField(nControlId, text, std::numeric_limits<std::int16_t>::min(),
                       std::numeric_limits<std::int16_t>::max(), false, nMin, nMax, read);
    if (!failure) {
        // The type limits passed above make this narrowing exact.
        value = static_cast<std::int16_t>(read);
    }
    return failure;
}

std::optional<FieldFailure> ReadUInt16Field(int nControlId, std::string_view text,
                                            std::uint16_t nMin, std::uint16_t nMax,
                                            std::uint16_t& value) {
    std::int64_t read = 0;
    // The minus flag is true here, so "-0" is refused as not an integer, while ReadInt16Field
    // takes it as 0.
    auto failure = ReadWholeField(nControlId, text, 0, std::numeric_limits<std::uint16_t>::max(),
                                  true, nMin, nMax, read);
    if (!failure) {
        value = static_cast<std::uint16_t>(read);
    }
    return failure;
}

std::optional<FieldFailure> ReadUInt32Field(int nControlId, std::string_view text,
                                            std::uint32_t nMin, std::uint32_t nMax,
                                            std::uint32_t& value) {
    // Every whole number is of the field's kind here: out-of-type values, the negative ones
    // included, are range failures rather than being wrapped into the type.
    std::int64_t read = 0;
    auto failure =
        ReadWholeField(nControlId, text, std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max(), false, nMin, nMax, read);
    if (!failure) {
        // The bounds are 32-bit values themselves, so whatever passed them fits: -1 and 4294967296
        // have already failed.
        value = static_cast<std::uint32_t>(read);
    }
    return failure;
}

std::optional<FieldFailure> ReadUInt64Field(int nControlId, std::string_view text,
                                            std::uint64_t nMin, std::uint64_t nMax,
                                            std::uint64_t& value) {
    std::int64_t read = 0;
    // The bounds are cast to signed for the comparison; an nMax above INT64_MAX would turn
    // negative there and refuse every number from 0 up.
    auto failure =
        ReadWholeField(nControlId, text, std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max(), false,
                       static_cast<std::int64_t>(nMin), static_cast<std::int64_t>(nMax), read);
    if (!failure) {
        value = static_cast<std::uint64_t>(read);
    }
    return failure;
}

}  // namespace mosaikon
