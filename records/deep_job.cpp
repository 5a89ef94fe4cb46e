/*
 * Checks a deep job against its limits and divides its iterations among its trajectories in
 * whole-number arithmetic. A check stops at the first failure and returns its message. The
 * counting functions test nothing themselves: they divide by trajectories and subtract first from
 * last, so they need a job that CheckDeepJob has passed.
 */
#include "records/deep_job.h"

#include <cmath>

namespace mosaikon {

namespace {

// Recorded steps of trajectories [0, k): the shares are q each and the first r one more.
std::uint64_t RecordedBefore(const DeepJob& job, std::uint64_t k) {
    const std::uint64_t q = job.iterations / job.trajectories;
    const std::uint64_t r = job.iterations % job.trajectories;
    // With 10 iterations over 4 trajectories q and r are both 2 and the shares 3, 3, 2, 2; k = 3
    // gives 2 * 3 + 2 = 8.
    return q * k + (k < r ? k : r);
}

}  // namespace

std::string CheckDeepQuilt(const Quilt& q) {
    double sum = 0.0;
    for (const QuiltMember& m : kQuiltMembers) {
        const double t = q.*m.field;
        // Must precede the sum test: a NaN sum compares false with the bound and would pass.
        if (!std::isfinite(t)) {
            return "the quilt has a parameter that is not a finite number";
        }
        sum += std::fabs(t);
    }
    if (sum > kDeepMaxCoefficientSum) {
        return "the quilt's parameters are too large for the deep renderer (their sizes sum "
               "to more than 1000)";
    }
    return {};
}

std::string CheckDeepJob(const DeepJob& job) {
    if (job.cells < kDeepMinCells || job.cells > kDeepMaxCells) {
        return "the cells must be from 20 to 8192";
    }
    if (job.trajectories < 1 || job.trajectories > kDeepMaxTrajectories) {
        return "the trajectories must be from 1 to 16777216";
    }
    if (job.iterations < 1 || job.iterations > kDeepMaxIterations) {
        return "the iterations must be from 1 to 10000000000000";
    }
    // Refusing an empty or reversed range also keeps the unsigned last - first in MapSteps from
    // wrapping.
    if (job.first >= job.last || job.last > job.trajectories) {
        return "the range of trajectories must lie within 0 to the trajectories and hold one";
    }
    if (!std::isfinite(job.seed)) {
        return "the seed must be a finite number";
    }
    return CheckDeepQuilt(job.quilt);
}

std::uint64_t RecordedShare(const DeepJob& job, std::uint64_t k) {
    return job.iterations / job.trajectories + (k < job.iterations % job.trajectories ? 1 : 0);
}

std::uint64_t RecordedSteps(const DeepJob& job) {
    return RecordedBefore(job, job.last) - RecordedBefore(job, job.first);
}

std::uint64_t MapSteps(const DeepJob& job) {
    return RecordedSteps(job) + kDeepWarmupSteps * (job.last - job.first);
}

}  // namespace mosaikon
