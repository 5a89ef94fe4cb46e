/*
 * Carries the values of three small dialogs between the quilt state and their text. Status and
 * view period make the full round of load, format, read and apply, while the colour number is only
 * formatted and read. The apply steps check nothing, so values must come from a successful read.
 */
#include "commands/small_forms.h"

namespace mosaikon {

StatusFormValues LoadStatusForm(const QuiltState& s) {
    StatusFormValues v;
    // A negative counter wraps: -1 loads as 4294967295, which the read then refuses.
    v.m_count = static_cast<std::uint32_t>(s.m_lIteration);
    v.m_maxIterations = static_cast<std::uint32_t>(s.m_lMaxIterations);
    return v;
}

StatusFormText FormatStatusForm(const StatusFormValues& v) {
    return StatusFormText{FormatWhole(v.m_maxIterations), FormatWhole(v.m_count)};
}

std::optional<FieldFailure> ReadStatusForm(const StatusFormText& text, StatusFormValues& values) {
    // Filled apart from `values`, so a refused counter cannot leave a new maximum behind.
    StatusFormValues v;
    if (auto f = ReadUInt32Field(kIdcMaxIterations, text.maxIterations, kMaxIterationsMin,
                                 kMaxIterationsMax, v.m_maxIterations)) {
        return f;
    }
    if (auto f = ReadUInt32Field(kIdcIterationCount, text.count, kCountMin, kCountMax, v.m_count)) {
        return f;
    }
    values = v;
    return std::nullopt;
}

void ApplyStatusForm(const StatusFormValues& v, QuiltState& s) {
    // The check caps the maximum at 1000000000, so it fits the signed field.
    s.m_lMaxIterations = static_cast<std::int32_t>(v.m_maxIterations);
}

std::uint16_t LoadViewPeriod(const QuiltState& s) {
    return static_cast<std::uint16_t>(s.m_nViewPeriod);
}

std::string FormatViewPeriod(std::uint16_t period) {
    return FormatWhole(period);
}

std::optional<FieldFailure> ReadViewPeriod(std::string_view text, std::uint16_t& period) {
    return ReadUInt16Field(kIdcViewPeriod, text, 0, 65535, period);
}

void ApplyViewPeriod(std::uint16_t period, QuiltState& s) {
    // 40000 is stored as -25536, and LoadViewPeriod turns it back into 40000.
    s.m_nViewPeriod = static_cast<std::int16_t>(period);
}

std::string FormatColorNumber(std::uint16_t number) {
    return FormatWhole(number);
}

std::optional<FieldFailure> ReadColorNumber(std::string_view text, std::uint16_t& number) {
    return ReadUInt16Field(kIdcColorNumber, text, kColorNumberMin, kColorNumberMax, number);
}

}  // namespace mosaikon
