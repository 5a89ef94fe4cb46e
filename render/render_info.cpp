/*
 * Builds the text that --info prints, from a quilt's state and from the thread count. Both
 * formatters gather key and value pairs and pass them to InfoText, which alone sets the line
 * format; the quilt's own lines come from QuiltText.
 */
#include "render/render_info.h"

#include <cstring>

namespace mosaikon {

std::string InfoText(std::span<const InfoLine> lines) {
    std::string text;
    for (const auto& [key, value] : lines) {
        text += key;
        text += ": ";
        text += value;
        text += '\n';
    }
    return text;
}

std::string FormatRenderInfo(const QuiltState& s) {
    // The length stops at the field's size, so a name that fills the field with no terminating
    // zero is not read past its end.
    const std::size_t nameLength = strnlen(s.m_szQuiltName, sizeof s.m_szQuiltName);
    const InfoLine name[] = {{"name", std::string(s.m_szQuiltName, nameLength)}};
    const InfoLine lines[] = {
        {"size", std::to_string(s.m_nGridSize)},
        {"x", QuiltRealText(s.m_dX)},
        {"y", QuiltRealText(s.m_dY)},
        {"iteration", std::to_string(s.m_lIteration)},
        {"max_iterations", std::to_string(s.m_lMaxIterations)},
        {"hit_cells", std::to_string(s.m_lHitCells)},
        {"max_hits", std::to_string(s.m_nMaxHits)},
    };
    // The name stands in an array of its own because QuiltText's lines go between it and the size.
    return InfoText(name) + QuiltText(QuiltOf(s)) + InfoText(lines);
}

std::string FormatThreadsInfo(unsigned used, unsigned asked, const CpuBudget& cpus) {
    const std::string n = std::to_string(used);
    std::string why;
    // With 8 asked and 3 used: "threads: 3 (--threads asks for 8; the work keeps no more than 3
    // busy)".
    if (asked > 0) {
        why = used == asked ? "as --threads asks"
                            : "--threads asks for " + std::to_string(asked) +
                                  "; the work keeps no more than " + n + " busy";
    } else if (used < cpus.cpus) {
        why = "of the " + std::to_string(cpus.cpus) +
              " CPUs this process may use; the work keeps no more busy";
    } else {
        why = cpus.ByQuota() ? "the CPUs this process may use, by its control group's CPU quota"
                             : "the CPUs this process may use";
    }
    const InfoLine line[] = {{"threads", n + " (" + why + ")"}};
    return InfoText(line);
}

}  // namespace mosaikon
