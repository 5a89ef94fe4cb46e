// Quilts and jobs shared by the deep renderer's tests.
#pragma once

#include "records/deep_job.h"

namespace mosaikon::testing {

// The reference quilt of the map step's own checks, and a few of the program's random ones.
inline Quilt ReferenceQuilt() {
    return Quilt{0.1, 0.2, -0.3, 0.05, 0.005, 1.0, 0.5};
}
inline Quilt WrappingQuilt() {
    return Quilt{0.1, 0.2, -0.3, 0.05, 0.005, -2.0, 0.0};
}
// The quilt of seed 0 (Qs121828).
inline Quilt SeedZeroQuilt() {
    return Quilt{-0.15952, 0.072408, -0.46368, -0.029431445, 0.0079252, 0.0, 0.5};
}

inline DeepJob SmallJob(Quilt quilt, std::uint32_t cells, std::uint64_t trajectories,
                        std::uint64_t iterations, double seed = 7.0) {
    DeepJob job;
    job.quilt = quilt;
    job.seed = seed;
    job.cells = cells;
    job.trajectories = trajectories;
    job.iterations = iterations;
    job.first = 0;
    job.last = trajectories;
    return job;
}

}  // namespace mosaikon::testing
