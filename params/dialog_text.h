// Dialog text exchange: parsing and formatting of numbers, the field checks and their messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mosaikon {

// Caption of every message box that refuses a dialog field.
inline constexpr const char* kMessageCaption = "MOSAIKON Windows Application";

inline constexpr const char* kMsgNotNumber = "Please enter a number.";
inline constexpr const char* kMsgNotInteger = "Please enter an integer.";

// Why a field refused its text. A range failure is shown with the exclamation icon, the
// other two without an icon.
enum class FieldFailureKind {
    kNotNumber,   // "Please enter a number."
    kNotInteger,  // "Please enter an integer."
    kRange,       // "Please enter a number/an integer between %1 and %2."
};

// The first field of a form that failed: the dialog shows `message` in a message box captioned
// kMessageCaption, then gives control `nControlId` the focus with its whole text selected and
// stays open.
struct FieldFailure {
    int nControlId = 0;
    FieldFailureKind kind = FieldFailureKind::kNotNumber;
    std::string message;

    bool IsRange() const { return kind == FieldFailureKind::kRange; }
};

// A real as the controls and the range messages show it: 15 significant digits, trailing zeros
// removed but the decimal point kept ("0.4", "20.", "0."); magnitudes below 0.1 and from 1e15 up
// in exponent form with a sign and at least three exponent digits ("-5.e-002", "7.9252e-003",
// "1.e+015"). Infinities and NaN come out as "inf", "-inf", "nan" (the field then refuses them).
// The text always reads back with ParseReal to the value rounded to 15 significant digits.
std::string FormatReal(double value);

// A real as a person writes it, for fields and messages of this program's own that need not
// look like the controls above: up to 15 significant digits, no trailing zeros and no lone
// decimal point ("1", "2.2", "0.1", "10", "0.05"), the exponent form only for magnitudes below
// 1e-4 or from 1e15 up ("1e-05"). Reads back with ParseReal.
std::string FormatPlainReal(double value);

// A whole number in decimal, with a minus sign when negative.
std::string FormatWhole(std::int64_t value);

// Reads a real: optional blanks, an optional sign, digits with an optional decimal point (at
// least one digit), an optional exponent (e or E, optional sign, digits), optional blanks; the
// whole text must be used. "inf", "nan", hexadecimal forms and an empty text are refused.
// A magnitude too large for a double gives +-infinity (so the range check refuses it), one too
// small gives +-0. Independent of the process locale.
std::optional<double> ParseReal(std::string_view text);

// A whole number as typed: its sign and its value, the value saturated to the int64 range
// (far beyond any field's type, so the checks below still see it as out of range).
struct WholeText {
    bool bMinus = false;  // a minus sign was typed (also for "-0")
    std::int64_t value = 0;
};

// Reads a whole number: optional blanks, an optional sign, decimal digits, optional blanks; the
// whole text must be used.
std::optional<WholeText> ParseWhole(std::string_view text);

// "Please enter a number between %1 and %2." with both bounds as FormatReal writes them.
std::string RealRangeMessage(double dMin, double dMax);
// "Please enter an integer between %1 and %2." with both bounds in decimal.
std::string WholeRangeMessage(std::int64_t nMin, std::int64_t nMax);

// The field checks: each reads one control's text, checks it against the inclusive bounds and
// either stores the value and returns nothing, or returns the failure for control nControlId and
// leaves `value` unchanged.

// A double field: not a number -> kMsgNotNumber; outside [dMin, dMax] -> RealRangeMessage.
std::optional<FieldFailure> ReadRealField(int nControlId, std::string_view text, double dMin,
                                          double dMax, double& value);

// A signed 16-bit field: not a whole number in -32768..32767 -> kMsgNotInteger; outside
// [nMin, nMax] -> WholeRangeMessage.
std::optional<FieldFailure> ReadInt16Field(int nControlId, std::string_view text, std::int16_t nMin,
                                           std::int16_t nMax, std::int16_t& value);

// An unsigned 16-bit field: not a whole number in 0..65535, or one typed with a minus sign ->
// kMsgNotInteger; outside [nMin, nMax] -> WholeRangeMessage. Bounds 0 and 65535 make a field
// without a range check.
std::optional<FieldFailure> ReadUInt16Field(int nControlId, std::string_view text,
                                            std::uint16_t nMin, std::uint16_t nMax,
                                            std::uint16_t& value);

// An unsigned 32-bit field: not a whole number -> kMsgNotInteger; any whole number outside
// [nMin, nMax], negative or beyond 32 bits included -> WholeRangeMessage.
std::optional<FieldFailure> ReadUInt32Field(int nControlId, std::string_view text,
                                            std::uint32_t nMin, std::uint32_t nMax,
                                            std::uint32_t& value);

// The same for a field of up to 63 bits (nMax at most INT64_MAX).
std::optional<FieldFailure> ReadUInt64Field(int nControlId, std::string_view text,
                                            std::uint64_t nMin, std::uint64_t nMax,
                                            std::uint64_t& value);

}  // namespace mosaikon
