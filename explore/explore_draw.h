// The quilts an Explore sheet draws, one per draw number: the renderer's random quilts of
// consecutive seeds, or a quilt's variations, each with the name the renderer gives it.
#pragma once

#include <optional>
#include <string>

#include "commands/quilt_form.h"
#include "records/deep_job.h"

namespace mosaikon {

// How far variations move a quilt's five reals: each by up to spread x half its Set Quilt
// range, either way. A user halves or doubles it between these bounds.
inline constexpr double kExploreMinSpread = 0.001;
inline constexpr double kExploreMaxSpread = 1.0;
inline constexpr double kExploreDefaultSpread = 0.05;

// The quilt a sheet varies and by how much.
struct ExploreBase {
    Quilt quilt;
    double spread = kExploreDefaultSpread;
};

// One drawn quilt, and what renders it again.
struct ExploreQuilt {
    Quilt quilt;
    std::string name;   // the renderer's name of it
    double seed = 0.0;  // the renderer's --seed of it
    // Whether the renderer needs the parameters on its command line besides the seed.
    bool varied = false;
};

// Without a base: the quilt mosaikon-render starts with for `--seed seed` (rand as at program
// start, the random source seeded, Random New Quilt). With one: the base's five reals, each
// moved by spread x (its range / 2) x (2u - 1), u the next DrawUnit of a random source seeded
// with `seed` (alpha, beta, gamma, lambda, omega in that order), kept within the Set Quilt
// bounds; Emm and the offset stay as Set Quilt shows them (FormOfQuilt). Its name is the renderer's
// for `--seed seed` and those values as options. The program's rand sequence is left as it was
// found, but it is one process-wide state: call this on one thread only.
ExploreQuilt DrawExploreQuilt(double seed, const std::optional<ExploreBase>& base);

// The arguments of mosaikon-render that grow the quilt as a deep picture: --deep, --seed and,
// for a variation, its parameters written so that they read back to the same bits.
std::string ExploreRenderArguments(const ExploreQuilt& q);

}  // namespace mosaikon
