#include "explore/explore_draw.h"

#include <algorithm>

#include "records/deep_job.h"
#include "records/random_source.h"

namespace mosaikon {

namespace {

double Moved(double value, double low, double high, double spread, RandomSource& random) {
    const double unit = static_cast<double>(random.DrawUnit());
    const double moved = value + spread * (high - low) / 2.0 * (2.0 * unit - 1.0);
    return std::clamp(moved, low, high);
}

QuiltFormValues Varied(const ExploreBase& base, double seed) {
    RandomSource random(seed);
    QuiltFormValues v = FormOfQuilt(base.quilt);
    const double spread = std::clamp(base.spread, kExploreMinSpread, kExploreMaxSpread);
    v.m_alpha = Moved(v.m_alpha, kAlphaMin, kAlphaMax, spread, random);
    v.m_beta = Moved(v.m_beta, kBetaMin, kBetaMax, spread, random);
    v.m_gamma = Moved(v.m_gamma, kGammaMin, kGammaMax, spread, random);
    v.m_lambda = Moved(v.m_lambda, kLambdaMin, kLambdaMax, spread, random);
    v.m_omega = Moved(v.m_omega, kOmegaMin, kOmegaMax, spread, random);
    v.m_emm = std::clamp(v.m_emm, kEmmMin, kEmmMax);
    v.m_offset = v.m_offset != 0 ? 1 : 0;
    return v;
}

}  // namespace

ExploreQuilt DrawExploreQuilt(double seed, const std::optional<ExploreBase>& base) {
    std::optional<Quilt> typed;
    if (base) {
        typed = QuiltOfForm(Varied(*base, seed));
    }
    const NamedQuilt drawn = StartingQuilt(seed, typed);
    ExploreQuilt q;
    q.seed = seed;
    q.quilt = drawn.quilt;
    q.name = drawn.name;
    q.varied = base.has_value();
    return q;
}

std::string ExploreRenderArguments(const ExploreQuilt& q) {
    std::string args = "--deep --seed " + QuiltRealText(q.seed);
    if (q.varied) {
        const QuiltFormValues v = FormOfQuilt(q.quilt);
        args += " --alpha " + QuiltRealText(v.m_alpha) + " --beta " + QuiltRealText(v.m_beta) +
                " --gamma " + QuiltRealText(v.m_gamma) + " --lambda " + QuiltRealText(v.m_lambda) +
                " --omega " + QuiltRealText(v.m_omega) + " --emm " + std::to_string(v.m_emm) +
                " --offset " + std::to_string(v.m_offset);
    }
    return args;
}

}  // namespace mosaikon
