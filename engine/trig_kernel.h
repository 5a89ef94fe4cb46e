// The trigonometry of one map step: six sines and four cosines of the step's angles.
#pragma once

#include <cmath>

namespace mosaikon {

struct StepTrig {
    double sinX, sin2X, sin3X, cosX, cos2X;
    double sinY, sin2Y, sin3Y, cosY, cos2Y;
};

// Angles X, 2X, 3X, Y, 2Y, 3Y as the step forms them (each within 0 to 6 pi).
inline StepTrig StepSinCos(double x1, double x2, double x3, double y1, double y2, double y3) {
    return StepTrig{std::sin(x1), std::sin(x2), std::sin(x3), std::cos(x1), std::cos(x2),
                    std::sin(y1), std::sin(y2), std::sin(y3), std::cos(y1), std::cos(y2)};
}

}  // namespace mosaikon
