// SeriesQuilt: history entries of a series of distinct quilts, for the history's tests.
#pragma once

#include <string>

#include "history/quilt_history.h"

namespace mosaikon::testing {

// Quilt k of a series: every k gives other parameters, all within Set Quilt's bounds.
inline HistoryEntry SeriesQuilt(int k, bool favourite = false) {
    HistoryEntry e;
    e.quilt.alpha = 0.001 * (k % 400) - 0.2;
    e.quilt.beta = -0.5 + 0.0001 * (k / 400);
    e.quilt.gamma = 0.01;
    e.quilt.lambda = 0.1;
    e.quilt.omega = 0.001;
    e.quilt.shift = k % 2 != 0 ? kQuiltOffset : 0.0;
    e.size = 100;
    e.quilt.emm = k % 5 - 2;
    e.name = "Qs" + std::to_string(100000 + k);
    e.number = 100000 + k;
    e.when = 1700000000 + k;
    e.favourite = favourite;
    return e;
}

}  // namespace mosaikon::testing
