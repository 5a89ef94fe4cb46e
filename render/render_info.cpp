#include "render/render_info.h"

#include <cstdio>
#include <cstring>

namespace mosaikon {

namespace {

std::string Real(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

std::string FormatRenderInfo(const QuiltState& s) {
    const std::size_t nameLength = strnlen(s.m_szQuiltName, sizeof s.m_szQuiltName);
    const std::pair<const char*, std::string> lines[] = {
        {"name", std::string(s.m_szQuiltName, nameLength)},
        {"lambda", Real(s.m_dLambda)},
        {"alpha", Real(s.m_dAlpha)},
        {"beta", Real(s.m_dBeta)},
        {"gamma", Real(s.m_dGamma)},
        {"omega", Real(s.m_dOmega)},
        {"emm", Real(s.m_dEmm)},
        {"shift", Real(s.m_dShiftX)},
        {"size", std::to_string(s.m_nGridSize)},
        {"x", Real(s.m_dX)},
        {"y", Real(s.m_dY)},
        {"iteration", std::to_string(s.m_lIteration)},
        {"max_iterations", std::to_string(s.m_lMaxIterations)},
        {"hit_cells", std::to_string(s.m_lHitCells)},
        {"max_hits", std::to_string(s.m_nMaxHits)},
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
