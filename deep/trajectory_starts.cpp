/*
 * Reaches a trajectory by drawing and dropping the starts before it, through Next itself.
 */
#include "deep/trajectory_starts.h"

namespace mosaikon {

TrajectoryStarts::TrajectoryStarts(double seed, std::uint64_t first) : m_source(seed) {
    Skip(first);
}

void TrajectoryStarts::Skip(std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) {
        Next();
    }
}

DeepPoint TrajectoryStarts::Next() {
    DeepPoint p;
    // Separate statements fix the order of the draws, x before y.
    p.x = static_cast<double>(m_source.DrawUnit());
    p.y = static_cast<double>(m_source.DrawUnit());
    ++m_next;
    return p;
}

DeepPoint StartOfTrajectory(double seed, std::uint64_t k) {
    // For k = 3, six draws are dropped and the seventh and eighth returned.
    TrajectoryStarts starts(seed, k);
    return starts.Next();
}

}  // namespace mosaikon
