// The deep job written the plain way, as a peer to hold the renderer against: OpenMP threads
// over blocks of eight trajectories, SLEEF's 512-bit sine and cosine (the faster ones, within
// 3.5 ulp), each thread counting into a grid of its own, the grids summed at the end. Its points
// differ from the renderer's in the last bits (the library's functions, fused multiply-adds,
// another fold): it measures speed only.
//
//     OMP_NUM_THREADS=T mosaikon_sleef_peer CELLS STEPS [TRAJECTORIES]
//
// grows the quilt of seed 0 with STEPS recorded steps shared among TRAJECTORIES (1024), each
// after a warm-up of 3000, and prints the cells counted.
#include <immintrin.h>
#include <sleef.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kLanes = 8;
constexpr int kWarmup = 3000;
// Every lane; the masked forms of the intrinsics leave nothing undefined for the compiler to
// warn about.
constexpr __mmask8 kAll = 0xFF;

// The random quilt of seed 0.
constexpr double kLambda = -0.15952, kAlpha = 0.072408000000000139, kBeta = -0.46367999999999993,
                 kGamma = -0.029431444999999997, kOmega = 0.0079252000000000055, kEmm = 0.0,
                 kShift = 0.5, kTwoPi = 6.283185307;

struct Trig {
    __m512d sin1, cos1, sin2, cos2, sin3;
};

Trig TrigOf(__m512d v) {
    const __m512d a1 = _mm512_mul_pd(v, _mm512_set1_pd(kTwoPi));
    const __m512d a2 = _mm512_add_pd(a1, a1);
    const Sleef___m512d_2 sc1 = Sleef_sincosd8_u35(a1);
    const Sleef___m512d_2 sc2 = Sleef_sincosd8_u35(a2);
    return {sc1.x, sc1.y, sc2.x, sc2.y, Sleef_sind8_u35(_mm512_add_pd(a1, a2))};
}

__m512d Sum(__m512d c, const Trig& t, const Trig& o) {
    __m512d s = _mm512_mul_pd(_mm512_mul_pd(o.cos1, t.sin1), _mm512_set1_pd(kAlpha));
    s = _mm512_fmadd_pd(_mm512_mul_pd(o.cos2, t.sin3), _mm512_set1_pd(kGamma), s);
    s = _mm512_fnmadd_pd(o.sin1, _mm512_set1_pd(kOmega), s);
    s = _mm512_fmadd_pd(c, _mm512_set1_pd(kEmm), s);
    s = _mm512_fmadd_pd(t.sin1, _mm512_set1_pd(kLambda), s);
    s = _mm512_fmadd_pd(t.sin2, _mm512_set1_pd(kBeta), s);
    s = _mm512_add_pd(s, _mm512_set1_pd(kShift));
    return _mm512_sub_pd(
        s, _mm512_maskz_roundscale_pd(kAll, s, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

void Step(__m512d& x, __m512d& y) {
    const Trig tx = TrigOf(x), ty = TrigOf(y);
    const __m512d nx = Sum(x, tx, ty);
    y = Sum(y, ty, tx);
    x = nx;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mosaikon_sleef_peer CELLS STEPS [TRAJECTORIES]\n");
        return 2;
    }
    const std::uint32_t cells = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const std::uint64_t steps = std::strtoull(argv[2], nullptr, 10);
    const std::int64_t trajectories = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 1024;
    const std::uint64_t counters = std::uint64_t{cells} * cells;
    std::vector<std::uint64_t> grid(counters, 0);
    const std::uint64_t share = steps / static_cast<std::uint64_t>(trajectories);
    const __m512d scale = _mm512_set1_pd(static_cast<double>(cells));
#pragma omp parallel
    {
        std::vector<std::uint32_t> mine(counters, 0);
#pragma omp for schedule(dynamic, 1) nowait
        for (std::int64_t block = 0; block < trajectories / kLanes; ++block) {
            alignas(64) double sx[kLanes], sy[kLanes];
            for (int l = 0; l < kLanes; ++l) {
                const double k = static_cast<double>(block * kLanes + l + 1);
                sx[l] = k * 0.6180339887498949 -
                        static_cast<double>(static_cast<long>(k * 0.6180339887498949));
                sy[l] = k * 0.4142135623730950 -
                        static_cast<double>(static_cast<long>(k * 0.4142135623730950));
            }
            __m512d x = _mm512_load_pd(sx), y = _mm512_load_pd(sy);
            for (int s = 0; s < kWarmup; ++s) {
                Step(x, y);
            }
            alignas(32) std::uint32_t at[kLanes];
            for (std::uint64_t s = 0; s < share; ++s) {
                Step(x, y);
                const __m256i cx = _mm512_maskz_cvttpd_epi32(kAll, _mm512_mul_pd(x, scale));
                const __m256i cy = _mm512_maskz_cvttpd_epi32(kAll, _mm512_mul_pd(y, scale));
                _mm256_store_si256(
                    reinterpret_cast<__m256i*>(at),
                    _mm256_add_epi32(
                        _mm256_mullo_epi32(cx, _mm256_set1_epi32(static_cast<int>(cells))), cy));
                for (int l = 0; l < kLanes; ++l) {
                    if (at[l] < counters) {
                        ++mine[at[l]];
                    }
                }
            }
        }
#pragma omp critical
        for (std::uint64_t c = 0; c < counters; ++c) {
            grid[c] += mine[c];
        }
    }
    std::uint64_t total = 0;
    for (const std::uint64_t c : grid) {
        total += c;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(total));
    return 0;
}
