// The Set Quilt form: its values and texts, loading from the state, validation, and OK's apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/quilt_state.h"
#include "params/dialog_text.h"

namespace mosaikon {

// Control ids of the Set Quilt dialog.
inline constexpr int kIdcAlpha = 118;
inline constexpr int kIdcBeta = 103;
inline constexpr int kIdcGamma = 104;
inline constexpr int kIdcLambda = 117;
inline constexpr int kIdcOmega = 105;
inline constexpr int kIdcOffset = 106;
inline constexpr int kIdcSize = 120;
inline constexpr int kIdcUseRandom = 123;
inline constexpr int kIdcEmm = 124;

// Inclusive bounds checked on OK. The upper bound of gamma is 0.1111 although its label says 0.11.
inline constexpr double kAlphaMin = -0.4, kAlphaMax = 0.4;
inline constexpr double kBetaMin = -0.6, kBetaMax = 0.2;
inline constexpr double kGammaMin = -0.05, kGammaMax = 0.1111;
inline constexpr double kLambdaMin = -0.2, kLambdaMax = 0.2;
inline constexpr double kOmegaMin = -0.01, kOmegaMax = 0.01;
inline constexpr std::uint16_t kSizeMin = 20, kSizeMax = 299;
inline constexpr std::int16_t kEmmMin = -2, kEmmMax = 2;

// The five reals' bounds, on the quilt's members, in the order OK checks them.
struct QuiltRealBounds {
    const char* name;  // the member's name, as kQuiltMembers gives it
    double Quilt::*field;
    double low;
    double high;
};
inline constexpr QuiltRealBounds kQuiltRealBounds[] = {
    {"alpha", &Quilt::alpha, kAlphaMin, kAlphaMax},
    {"beta", &Quilt::beta, kBetaMin, kBetaMax},
    {"gamma", &Quilt::gamma, kGammaMin, kGammaMax},
    {"lambda", &Quilt::lambda, kLambdaMin, kLambdaMax},
    {"omega", &Quilt::omega, kOmegaMin, kOmegaMax},
};

// The members of CSetQuiltDlg, as the dialog holds them between load and apply.
struct QuiltFormValues {
    double m_alpha = 0.0;
    double m_beta = 0.0;
    double m_gamma = 0.0;
    double m_lambda = 0.0;
    double m_omega = 0.0;
    int m_offset = 0;  // check state of "Offset [0.5 , 0.5]"
    std::uint16_t m_size = 0;
    int m_useRandom = 0;  // check state of "Use Random Settings"
    std::int16_t m_emm = 0;
};

// What the controls hold: the edit texts and the two check boxes.
struct QuiltFormText {
    std::string alpha;
    std::string beta;
    std::string gamma;
    std::string lambda;
    std::string omega;
    bool bOffset = false;
    std::string size;
    bool bUseRandom = false;
    std::string emm;
};

// The quilt of the form's values, as OK gives it to the state: Emm as a real, the shift
// kQuiltOffset when the offset box holds 1, else 0.
Quilt QuiltOfForm(const QuiltFormValues& v);
// The form's values of a quilt as the dialog loads them: Emm truncated toward zero (saturated
// to the 16-bit range, NaN as 0), the offset box checked exactly when the shift is not zero,
// the grid size `size` and Use Random off. With QuiltOfForm, the one way between the two.
QuiltFormValues FormOfQuilt(const Quilt& q, std::uint16_t size = 0);

// The dialog's members from the state: the five parameters, the size, the Use Random flag,
// Emm truncated toward zero (saturated to the 16-bit range, NaN as 0) and the offset box
// checked exactly when m_dShiftX is not zero.
QuiltFormValues LoadQuiltForm(const QuiltState& s);

// The texts the dialog writes into its controls when it opens (reals by FormatReal).
QuiltFormText FormatQuiltForm(const QuiltFormValues& v);

// OK's validation, in exchange order: alpha, beta, gamma, lambda, omega, size, emm. The first
// failing field stops it and is returned, and `values` is left untouched; on success `values`
// holds every field read back and nothing is returned. The check boxes never fail.
std::optional<FieldFailure> ReadQuiltForm(const QuiltFormText& text, QuiltFormValues& values);

// OK's apply, in order: the five parameters, Emm, the shifts (0.5 or 0.0), the grid size,
// m_bImageReady = 0; with Use Random: RandomNewQuilt and m_bUseRandom = 1; then ResetRun and
// NameQuilt, so every OK restarts and renames the quilt.
void ApplyQuiltForm(const QuiltFormValues& v, QuiltState& s);

// The bounds OK checks, on values rather than texts.
bool QuiltValuesAccepted(const QuiltFormValues& v);

// Validate and, only when every field passes, apply: what the dialog's OK does to the state.
std::optional<FieldFailure> SubmitQuiltForm(const QuiltFormText& text, QuiltState& s);

// The values an OK of the dialog takes to make the state's quilt again, Use Random off, or
// nothing when no OK could: a parameter out of its bounds, shifts other than both 0 or both
// 0.5, or an Emm that is not one of its whole numbers (a session file may hold any of these).
std::optional<QuiltFormValues> ReopenableForm(const QuiltState& s);
// A quilt made again from the values ReopenableForm gave: the dialog's OK with them, the Use
// Random flag left as the user set it, then the quilt's own name (cut to what the name
// buffer holds) and number in place of the ones the OK drew.
void ReopenQuiltForm(const QuiltFormValues& v, std::string_view name, std::int32_t number,
                     QuiltState& s);

// A quilt as the program names it.
struct NamedQuilt {
    Quilt quilt;
    std::uint16_t size = 0;
    std::string name;
    std::int32_t number = 0;
};
// The quilt a run started with seed `seed` begins with: rand as at program start, then the
// state (whose palette table draws from rand) and its first random quilt; then, when `typed`
// is given, the dialog's OK with that quilt typed over it, Use Random off and the grid size
// kept, which names the quilt anew. The program's rand is left as it was.
NamedQuilt StartingQuilt(double seed, const std::optional<Quilt>& typed = std::nullopt);

}  // namespace mosaikon
