#include "explore/explore_draw.h"

#include <algorithm>

#include "params/random_new_quilt.h"
#include "records/crt_rand.h"
#include "records/deep_job.h"
#include "records/random_source.h"

namespace mosaikon {

namespace {

// Puts the program's rand back as it was, however the draw ends.
class RandKept {
  public:
    RandKept() : m_state(crt::state()) {}
    ~RandKept() { crt::set_state(m_state); }
    RandKept(const RandKept&) = delete;
    RandKept& operator=(const RandKept&) = delete;

  private:
    std::uint32_t m_state;
};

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

std::string Exact(double value) {
    return QuiltRealText(value);
}

}  // namespace

ExploreQuilt DrawExploreQuilt(double seed, const std::optional<ExploreBase>& base) {
    const RandKept kept;
    // As the renderer starts: rand as at program start, then the state, whose palette table
    // draws from rand, then the first random quilt.
    crt::srand(1);
    QuiltState s(seed);
    RandomNewQuilt(s);
    ExploreQuilt q;
    q.seed = seed;
    if (base) {
        QuiltFormValues v = Varied(*base, seed);
        v.m_size = s.m_nGridSize;
        v.m_useRandom = 0;
        ApplyQuiltForm(v, s);
        q.varied = true;
    }
    q.quilt = QuiltOf(s);
    q.name = s.m_szQuiltName;
    return q;
}

std::string ExploreRenderArguments(const ExploreQuilt& q) {
    std::string args = "--deep --seed " + Exact(q.seed);
    if (q.varied) {
        const QuiltFormValues v = FormOfQuilt(q.quilt);
        args += " --alpha " + Exact(v.m_alpha) + " --beta " + Exact(v.m_beta) + " --gamma " +
                Exact(v.m_gamma) + " --lambda " + Exact(v.m_lambda) + " --omega " +
                Exact(v.m_omega) + " --emm " + std::to_string(v.m_emm) + " --offset " +
                std::to_string(v.m_offset);
    }
    return args;
}

}  // namespace mosaikon
