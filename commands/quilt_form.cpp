/*
 * Carries a quilt between the program's state, the form's values and the texts in its controls.
 * Opening the form goes from state to values to texts; OK goes back the same way, and the state is
 * touched only once every field has passed. Reopening an earlier quilt and working out a run's
 * starting quilt use the same apply step as OK, so what that step resets or renames has to be put
 * right after it, not before.
 */
#include "commands/quilt_form.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "params/random_new_quilt.h"
#include "records/crt_rand.h"

namespace mosaikon {

namespace {

// A session file may hold any double in m_dEmm; the field shows it saturated so that the
// conversion stays defined and the range check on OK refuses it.
std::int16_t TruncateEmm(double emm) {
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(emm)) {
        return 0;
    }
    const double t = std::trunc(emm);
    // The limits are tested on the truncated value: 40000.7 becomes 40000 and is returned as
    // 32767, while -1.9 becomes -1 and passes through the cast.
    if (t <= std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    if (t >= std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    return static_cast<std::int16_t>(t);
}

// On a failure the fields before the failing one are already written to `v`, so callers pass a
// scratch copy.
std::optional<FieldFailure> ReadParameters(const QuiltFormText& text, QuiltFormValues& v) {
    if (auto f = ReadRealField(kIdcAlpha, text.alpha, kAlphaMin, kAlphaMax, v.m_alpha)) {
        return f;
    }
    if (auto f = ReadRealField(kIdcBeta, text.beta, kBetaMin, kBetaMax, v.m_beta)) {
        return f;
    }
    if (auto f = ReadRealField(kIdcGamma, text.gamma, kGammaMin, kGammaMax, v.m_gamma)) {
        return f;
    }
    if (auto f = ReadRealField(kIdcLambda, text.lambda, kLambdaMin, kLambdaMax, v.m_lambda)) {
        return f;
    }
    return ReadRealField(kIdcOmega, text.omega, kOmegaMin, kOmegaMax, v.m_omega);
}

bool Within(double value, double low, double high) {
    return value >= low && value <= high;  // false for NaN
}

}  // namespace

// The Use Random flag is not looked at, and an offset other than 0 or 1 is refused, although
// FormatQuiltForm would show it as ticked.
bool QuiltValuesAccepted(const QuiltFormValues& v) {
    return Within(v.m_alpha, kAlphaMin, kAlphaMax) && Within(v.m_beta, kBetaMin, kBetaMax) &&
           Within(v.m_gamma, kGammaMin, kGammaMax) && Within(v.m_lambda, kLambdaMin, kLambdaMax) &&
           Within(v.m_omega, kOmegaMin, kOmegaMax) && (v.m_offset == 0 || v.m_offset == 1) &&
           v.m_size >= kSizeMin && v.m_size <= kSizeMax && v.m_emm >= kEmmMin && v.m_emm <= kEmmMax;
}

Quilt QuiltOfForm(const QuiltFormValues& v) {
    // The members are given by position, in the quilt's order and not the form's: lambda comes
    // first. Two swapped doubles would still compile.
    return Quilt{v.m_lambda,
                 v.m_alpha,
                 v.m_beta,
                 v.m_gamma,
                 v.m_omega,
                 static_cast<double>(v.m_emm),
                 v.m_offset == 1 ? kQuiltOffset : 0.0};
}

QuiltFormValues FormOfQuilt(const Quilt& q, std::uint16_t size) {
    QuiltFormValues v;
    v.m_alpha = q.alpha;
    v.m_beta = q.beta;
    v.m_gamma = q.gamma;
    v.m_lambda = q.lambda;
    v.m_omega = q.omega;
    v.m_size = size;
    v.m_emm = TruncateEmm(q.emm);
    // The box keeps only whether there is a shift, not how large: a shift of 0.25 ticks it and
    // comes back from QuiltOfForm as kQuiltOffset.
    v.m_offset = q.HasOffset() ? 1 : 0;
    return v;
}

QuiltFormValues LoadQuiltForm(const QuiltState& s) {
    QuiltFormValues v = FormOfQuilt(QuiltOf(s), s.m_nGridSize);
    v.m_useRandom = s.m_bUseRandom != 0 ? 1 : 0;
    return v;
}

QuiltFormText FormatQuiltForm(const QuiltFormValues& v) {
    QuiltFormText t;
    t.alpha = FormatReal(v.m_alpha);
    t.beta = FormatReal(v.m_beta);
    t.gamma = FormatReal(v.m_gamma);
    t.lambda = FormatReal(v.m_lambda);
    t.omega = FormatReal(v.m_omega);
    t.bOffset = v.m_offset != 0;
    t.size = FormatWhole(v.m_size);
    t.bUseRandom = v.m_useRandom != 0;
    t.emm = FormatWhole(v.m_emm);
    return t;
}

std::optional<FieldFailure> ReadQuiltForm(const QuiltFormText& text, QuiltFormValues& values) {
    // The fields are read into a local copy, so a failure at a late field such as Emm leaves the
    // caller's values whole.
    QuiltFormValues v;
    if (auto f = ReadParameters(text, v)) {
        return f;
    }
    v.m_offset = text.bOffset ? 1 : 0;
    if (auto f = ReadUInt16Field(kIdcSize, text.size, kSizeMin, kSizeMax, v.m_size)) {
        return f;
    }
    v.m_useRandom = text.bUseRandom ? 1 : 0;
    if (auto f = ReadInt16Field(kIdcEmm, text.emm, kEmmMin, kEmmMax, v.m_emm)) {
        return f;
    }
    values = v;
    return std::nullopt;
}

void ApplyQuiltForm(const QuiltFormValues& v, QuiltState& s) {
    // The typed values go in before the random draw, so whatever RandomNewQuilt sets replaces
    // them. The run is reset and the quilt named last, when its values are final.
    ApplyQuilt(s, QuiltOfForm(v));
    s.m_nGridSize = v.m_size;
    s.m_bImageReady = 0;
    // The box is loaded from the flag, so a cleared box clears it: otherwise a user who
    // unticks "Use Random Settings" would find it ticked again the next time.
    if (v.m_useRandom != 0) {
        RandomNewQuilt(s);
        s.m_bUseRandom = 1;
    } else {
        s.m_bUseRandom = 0;
    }
    ResetRun(s);
    NameQuilt(s);
}

std::optional<FieldFailure> SubmitQuiltForm(const QuiltFormText& text, QuiltState& s) {
    QuiltFormValues v;
    if (auto f = ReadQuiltForm(text, v)) {
        return f;
    }
    ApplyQuiltForm(v, s);
    return std::nullopt;
}

std::optional<QuiltFormValues> ReopenableForm(const QuiltState& s) {
    // The shifts and Emm are checked on the state itself, because loading the form hides what it
    // cannot hold: a shift of 0.25 would load as a ticked box and an Emm of 1.5 as 1, and both
    // would then pass QuiltValuesAccepted.
    const bool shiftsKnown =
        s.m_dShiftX == s.m_dShiftY && (s.m_dShiftX == 0.0 || s.m_dShiftX == kQuiltOffset);
    // Written as a negated range test so that a NaN Emm is turned away as well.
    if (!shiftsKnown || !(s.m_dEmm >= kEmmMin && s.m_dEmm <= kEmmMax) ||
        std::trunc(s.m_dEmm) != s.m_dEmm) {
        return std::nullopt;
    }
    QuiltFormValues v = LoadQuiltForm(s);
    v.m_useRandom = 0;
    if (!QuiltValuesAccepted(v)) {
        return std::nullopt;
    }
    return v;
}

void ReopenQuiltForm(const QuiltFormValues& v, std::string_view name, std::int32_t number,
                     QuiltState& s) {
    // Saved here because ApplyQuiltForm overwrites the flag.
    const std::int16_t useRandom = s.m_bUseRandom;
    QuiltFormValues typed = v;
    // With the flag set, the apply would draw a random quilt over the values to be restored.
    typed.m_useRandom = 0;
    ApplyQuiltForm(typed, s);
    s.m_bUseRandom = useRandom;
    // The number and the name are set after the apply, whose NameQuilt would replace them.
    s.m_lQuiltNumber = number;
    // One byte is kept for the closing zero; a longer name loses its end.
    const std::size_t length = std::min(name.size(), sizeof s.m_szQuiltName - 1);
    std::memcpy(s.m_szQuiltName, name.data(), length);
    s.m_szQuiltName[length] = '\0';
}

NamedQuilt StartingQuilt(double seed, const std::optional<Quilt>& typed) {
    // Declared before anything draws from rand, so it is destroyed after the state and puts the
    // caller's sequence back on every way out.
    const crt::StateKept kept;
    crt::srand(1);
    QuiltState s(seed);
    // Made even when a quilt was typed, as at a real start: the typed quilt is then applied over
    // this state and takes the grid size found in it.
    RandomNewQuilt(s);
    if (typed) {
        ApplyQuiltForm(FormOfQuilt(*typed, s.m_nGridSize), s);
    }
    NamedQuilt named;
    named.quilt = QuiltOf(s);
    named.size = s.m_nGridSize;
    // The length is bounded by the buffer, so a name without a closing zero is not read past its
    // end.
    named.name.assign(s.m_szQuiltName, ::strnlen(s.m_szQuiltName, sizeof s.m_szQuiltName));
    named.number = s.m_lQuiltNumber;
    return named;
}

}  // namespace mosaikon
