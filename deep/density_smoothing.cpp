/*
 * Turns a grid of visit counts into fixed-point densities, spreading the thin cells and copying
 * the dense ones. SmoothCounts builds one kernel for each count below keep, then cuts the output
 * rows into bands, and SpreadIntoRows fills a band from the source rows that can reach it. The
 * bands share the counts and kernels read-only and write separate rows, so they need no lock.
 * CheckSmoothing is not called on this path, so settings must have passed it beforehand.
 */
#include "deep/density_smoothing.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace mosaikon {

// Both limits are inclusive, and the radius is tested first, so settings wrong in both ways report
// only the radius. The lower limit on keep matters to SpreadIntoRows, which reads kernels[1].
std::string CheckSmoothing(const SmoothingSettings& s) {
    if (s.radius < kMinSmoothRadius || s.radius > kMaxSmoothRadius) {
        return "the smoothing radius must be from " + std::to_string(kMinSmoothRadius) + " to " +
               std::to_string(kMaxSmoothRadius) + " cells";
    }
    if (s.keep < kMinSmoothKeep || s.keep > kMaxSmoothKeep) {
        return "the count from which cells are kept as they are must be from " +
               std::to_string(kMinSmoothKeep) + " to " + std::to_string(kMaxSmoothKeep);
    }
    return {};
}

SpreadKernel SpreadKernelOf(std::uint64_t count, const SmoothingSettings& s) {
    // sqrt is correctly rounded everywhere, as are the other operations here.
    const double r = static_cast<double>(s.radius) / std::sqrt(static_cast<double>(count));
    SpreadKernel kernel;
    // Below a radius of 1 the reach is 0 and the kernel is the single middle cell, which then gets
    // all of kDensityOne.
    kernel.reach = static_cast<std::int32_t>(std::floor(r));
    const std::int32_t reach = kernel.reach;
    const std::size_t side = static_cast<std::size_t>(2 * reach + 1);
    std::vector<double> shape(side * side, 0.0);
    double total = 0.0;
    for (std::int32_t dx = -reach; dx <= reach; ++dx) {
        for (std::int32_t dy = -reach; dy <= reach; ++dy) {
            const double q = static_cast<double>(dx * dx + dy * dy) / (r * r);
            // The square window's corners lie outside the disc and get 0. The middle cell always
            // weighs 1, so total is never zero in the division below.
            const double w = q < 1.0 ? (1.0 - q) * (1.0 - q) : 0.0;
            shape[static_cast<std::size_t>(dx + reach) * side +
                  static_cast<std::size_t>(dy + reach)] = w;
            total += w;
        }
    }
    kernel.weights.assign(side * side, 0);
    std::uint64_t given = 0;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        // With radius 6 and count 9, r is 2 and total is 4.25: the middle gets 15420, its four
        // side neighbours 8673 each and the four diagonal ones 3855 each. That makes 65532, and
        // the missing 4 go to the middle.
        const auto w = static_cast<std::uint32_t>(
            std::floor(shape[k] / total * static_cast<double>(kDensityOne)));
        kernel.weights[k] = w;
        given += w;
    }
    // What the rounding down left goes to the cell itself, so that no visit is lost.
    kernel.weights[side * side / 2] += static_cast<std::uint32_t>(kDensityOne - given);
    return kernel;
}

namespace {

// Adds into the rows [first, last) of `out` what every sparse cell within reach of them
// spreads; only these rows are written, so threads on other rows never meet.
void SpreadIntoRows(const DeepCounts& counts, const std::vector<SpreadKernel>& kernels,
                    std::uint64_t keep, std::uint32_t first, std::uint32_t last, DensityGrid& out) {
    const std::uint32_t n = counts.cells();
    // The radius shrinks as the count grows, so the kernel of count 1 reaches furthest and bounds
    // the source rows to visit.
    const auto reachMost = static_cast<std::int64_t>(kernels.empty() ? 0 : kernels[1].reach);
    const std::int64_t from = static_cast<std::int64_t>(first) - reachMost;
    const std::int64_t to = static_cast<std::int64_t>(last) + reachMost;
    const auto wrap = [n](std::int64_t v) {
        const auto m = static_cast<std::int64_t>(n);
        // The remainder of a negative value is negative in C++, hence the added m: for n = 100, -1
        // becomes 99.
        return static_cast<std::uint32_t>(((v % m) + m) % m);
    };
    // The source row stays unwrapped so that its distance to the band is plain: row n - 1 is also
    // visited as -1 when it spreads into row 0. Only the look-up in the counts wraps.
    for (std::int64_t sxUnwrapped = from; sxUnwrapped < to; ++sxUnwrapped) {
        const std::uint32_t sx = wrap(sxUnwrapped);
        const std::uint64_t* source = counts.data() + std::uint64_t{sx} * n;
        for (std::uint32_t sy = 0; sy < n; ++sy) {
            const std::uint64_t c = source[sy];
            if (c == 0 || c >= keep) {
                continue;
            }
            const SpreadKernel& k = kernels[c];
            const std::int64_t side = 2 * k.reach + 1;
            for (std::int64_t dx = -k.reach; dx <= k.reach; ++dx) {
                const std::int64_t ox = sxUnwrapped + dx;
                if (ox < first || ox >= last) {
                    continue;
                }
                std::uint64_t* row = out.data() + static_cast<std::uint64_t>(ox) * n;
                const std::uint32_t* w = k.weights.data() + (dx + k.reach) * side;
                for (std::int64_t dy = -k.reach; dy <= k.reach; ++dy) {
                    // The count is 64 bits wide, so the product is too. Columns wrap here because
                    // a band always spans whole rows.
                    row[wrap(static_cast<std::int64_t>(sy) + dy)] += c * w[dy + k.reach];
                }
            }
        }
    }
    // The dense cells hold their own count, whatever landed on them.
    for (std::uint32_t x = first; x < last; ++x) {
        const std::uint64_t* source = counts.data() + std::uint64_t{x} * n;
        std::uint64_t* row = out.data() + std::uint64_t{x} * n;
        for (std::uint32_t y = 0; y < n; ++y) {
            if (source[y] >= keep) {
                // This must follow the spreading, since it overwrites what neighbours added. Their
                // share that fell on a dense cell is dropped, so the grid's total can shrink.
                row[y] = source[y] << kDensityFractionBits;
            }
        }
    }
}

}  // namespace

DensityGrid SmoothCounts(const DeepCounts& counts, const SmoothingSettings& s, unsigned threads) {
    const std::uint32_t n = counts.cells();
    DensityGrid out(n);
    // One kernel a sparse count; kernels[0] is never used.
    std::vector<SpreadKernel> kernels(static_cast<std::size_t>(s.keep));
    for (std::uint64_t c = 1; c < s.keep; ++c) {
        kernels[c] = SpreadKernelOf(c, s);
    }
    // A band has at least 8 rows unless the whole grid is smaller: 100 rows and 16 threads give 12
    // bands. A thread count of 0 works as 1.
    const unsigned bands = std::clamp(threads, 1u, std::max(1u, n / 8));
    const auto rowsOf = [n, bands](unsigned b) {
        // Each band ends where the next begins, and the last ends at n, so no row is skipped or
        // shared. The product is taken in 64 bits so that it cannot overflow.
        return static_cast<std::uint32_t>(std::uint64_t{n} * b / bands);
    };
    if (bands == 1) {
        SpreadIntoRows(counts, kernels, s.keep, 0, n, out);
        return out;
    }
    std::vector<std::jthread> pool;
    pool.reserve(bands - 1);
    for (unsigned b = 1; b < bands; ++b) {
        pool.emplace_back(
            [&, b] { SpreadIntoRows(counts, kernels, s.keep, rowsOf(b), rowsOf(b + 1), out); });
    }
    // The calling thread works the first band itself, which is why the pool holds one thread fewer
    // than there are bands.
    SpreadIntoRows(counts, kernels, s.keep, rowsOf(0), rowsOf(1), out);
    return out;
}

}  // namespace mosaikon
