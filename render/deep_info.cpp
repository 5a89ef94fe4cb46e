#include "render/deep_info.h"

#include <cstdio>
#include <utility>

namespace mosaikon {

namespace {

std::string Real(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

std::string FormatDeepInfo(const DeepJob& job, const DeepCounts& counts) {
    const DeepQuilt& q = job.quilt;
    const std::pair<const char*, std::string> lines[] = {
        {"lambda", Real(q.lambda)},
        {"alpha", Real(q.alpha)},
        {"beta", Real(q.beta)},
        {"gamma", Real(q.gamma)},
        {"omega", Real(q.omega)},
        {"emm", Real(q.emm)},
        {"shift", Real(q.shift)},
        {"seed", Real(job.seed)},
        {"cells", std::to_string(job.cells)},
        {"trajectories", std::to_string(job.trajectories)},
        {"iterations", std::to_string(job.iterations)},
        {"range", std::to_string(job.first) + ":" + std::to_string(job.last)},
        {"recorded_steps", std::to_string(RecordedSteps(job))},
        {"highest_count", std::to_string(counts.Highest())},
        {"nonzero_cells", std::to_string(counts.NonZero())},
    };
    std::string text;
    for (const auto& [key, value] : lines) {
        text += key;
        text += ": ";
        text += value;
        text += '\n';
    }
    return text;
}

}  // namespace mosaikon
