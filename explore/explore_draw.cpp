/*
 * Turns a seed into a named quilt, and a quilt into the options that render it again. With a base,
 * its reals are first moved by draws from that seed; with or without one, StartingQuilt then gives
 * the quilt and its name.
 */
#include "explore/explore_draw.h"

#include <algorithm>

#include "records/deep_job.h"
#include "records/random_source.h"

namespace mosaikon {

namespace {

double Moved(double value, double low, double high, double spread, RandomSource& random) {
    const double unit = static_cast<double>(random.DrawUnit());
    // 2u - 1 makes the draw signed: with bounds 0 and 4, spread 0.5 and u = 0.75 the value moves
    // by 0.5 * 4 / 2 * 0.5 = 0.5.
    const double moved = value + spread * (high - low) / 2.0 * (2.0 * unit - 1.0);
    return std::clamp(moved, low, high);
}

// The base quilt as Set Quilt takes it (Emm whole, the offset on or off), each real moved.
Quilt Varied(const ExploreBase& base, double seed) {
    RandomSource random(seed);
    Quilt q = QuiltOfForm(FormOfQuilt(base.quilt));
    const double spread = std::clamp(base.spread, kExploreMinSpread, kExploreMaxSpread);
    // One draw per field, so reordering the table would change the variations a seed gives.
    for (const QuiltRealBounds& b : kQuiltRealBounds) {
        q.*b.field = Moved(q.*b.field, b.low, b.high, spread, random);
    }
    q.emm = std::clamp(q.emm, double{kEmmMin}, double{kEmmMax});
    return q;
}

}  // namespace

ExploreQuilt DrawExploreQuilt(double seed, const std::optional<ExploreBase>& base) {
    std::optional<Quilt> typed;
    if (base) {
        typed = Varied(*base, seed);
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
        for (const QuiltRealBounds& b : kQuiltRealBounds) {
            // The reals come from the quilt itself; v supplies only Emm and the offset.
            args += std::string(" --") + b.name + " " + QuiltRealText(q.quilt.*b.field);
        }
        args += " --emm " + std::to_string(v.m_emm) + " --offset " + std::to_string(v.m_offset);
    }
    return args;
}

}  // namespace mosaikon
