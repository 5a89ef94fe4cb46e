// The small dialogs' forms: iteration status, view period and colour number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/quilt_state.h"
#include "params/dialog_text.h"

namespace mosaikon {

// Status dialog: the iteration counter and the maximum.
inline constexpr int kIdcIterationCount = 101;  // read-only, yet checked on OK
inline constexpr int kIdcMaxIterations = 102;
inline constexpr std::uint32_t kMaxIterationsMin = 100000, kMaxIterationsMax = 1000000000;
inline constexpr std::uint32_t kCountMin = 0, kCountMax = 1000000000;

// The members of CStatusDlg.
struct StatusFormValues {
    std::uint32_t m_maxIterations = 0;
    std::uint32_t m_count = 0;
};

struct StatusFormText {
    std::string maxIterations;
    std::string count;
};

// m_count from m_lIteration, m_maxIterations from m_lMaxIterations, both as unsigned 32-bit.
StatusFormValues LoadStatusForm(const QuiltState& s);
StatusFormText FormatStatusForm(const StatusFormValues& v);
// Maximum first, then the counter; the first failure is returned and `values` left untouched.
// A counter beyond 1000000000 always fails: then only Cancel closes the dialog.
std::optional<FieldFailure> ReadStatusForm(const StatusFormText& text, StatusFormValues& values);
// Writes only m_lMaxIterations; the counter is never written back.
void ApplyStatusForm(const StatusFormValues& v, QuiltState& s);

// Set View Quilt Periods dialog: any whole number 0..65535, no range check.
inline constexpr int kIdcViewPeriod = 126;

// m_period from m_nViewPeriod, reinterpreted as unsigned 16-bit.
std::uint16_t LoadViewPeriod(const QuiltState& s);
std::string FormatViewPeriod(std::uint16_t period);
std::optional<FieldFailure> ReadViewPeriod(std::string_view text, std::uint16_t& period);
// Stores the bits into the signed 16-bit m_nViewPeriod: above 32767 reads back negative, which
// the view and the writers treat as one period.
void ApplyViewPeriod(std::uint16_t period, QuiltState& s);

// Select Color To Set dialog: numbers 1..256, entry = number - 1. It opens with 0,
// which OK refuses with "Please enter an integer between 1 and 256.".
inline constexpr int kIdcColorNumber = 127;
inline constexpr std::uint16_t kColorNumberMin = 1, kColorNumberMax = 256;

std::string FormatColorNumber(std::uint16_t number);
std::optional<FieldFailure> ReadColorNumber(std::string_view text, std::uint16_t& number);

}  // namespace mosaikon
