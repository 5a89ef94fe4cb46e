/*
 * Chains three generator steps per draw, where each value picks the generator for the next step.
 * Seed fills the three states and m_dLast from one number; Draw advances them, and its result,
 * kept in m_dLast, picks the first generator of the following draw. The tables must be loaded
 * before Seed, which already computes with them.
 */
#include "records/random_source.h"

#include <cmath>

namespace mosaikon {

namespace {

constexpr double kModulus[10] = {259200, 134456, 243000, 139968, 214326,
                                 120050, 145800, 121500, 175000, 510300};
constexpr double kMultiplier[10] = {7141, 8121, 4561, 3877, 3613, 2311, 3661, 4081, 2661, 17221};
constexpr double kIncrement[10] = {54773, 28411, 51349, 29573, 45289,
                                   25367, 30809, 25673, 36979, 107839};

// Every value here is a non-negative whole number below 2^41, so fmod is exact.
double Mod(double a, double b) {
    return std::fmod(a, b);
}

}  // namespace

RandomSource::RandomSource() {
    LoadTables();
    Seed(ClockSeedNow());
}

RandomSource::RandomSource(double seed) {
    LoadTables();
    Seed(seed);
}

void RandomSource::LoadTables() {
    for (int i = 0; i < 10; ++i) {
        m_dModulus[i] = kModulus[i];
        m_dIncrement[i] = kIncrement[i];
        m_dMultiplier[i] = kMultiplier[i];
    }
}

double RandomSource::ClockSeed(const std::tm& local) {
    const double month = local.tm_mon + 1;
    const double weekday = local.tm_wday + 1;
    // One zero factor, such as hour 0 or second 0, makes the whole seed 0.
    return month * weekday * local.tm_min * local.tm_hour * local.tm_sec;
}

double RandomSource::ClockSeedNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ClockSeed(local);
}

int RandomSource::PickOf(double v) const {
    // The remainder by ten, cut to a whole number, is a table index from 0 to 9.
    return static_cast<int>(Mod(v, m_dGeneratorCount));
}

double RandomSource::Step(int k, double x) const {
    return Mod(m_dMultiplier[k] * x + m_dIncrement[k], m_dModulus[k]);
}

void RandomSource::Seed(double value) {
    // Dropping the sign makes a seed and its negative start the same sequence.
    const double s = std::fabs(value);
    const double t = Mod(m_dModulus[4] * s, m_dModulus[5]);
    m_dLast = t;
    const int k1 = PickOf(t);
    double x0 = Mod(t + m_dIncrement[k1], m_dModulus[k1]);
    x0 = Step(k1, x0);
    const int k2 = PickOf(x0);
    const double x1 = Mod(x0, m_dModulus[k2]);
    // Both steps of x0 use k1; k2 and k3 only reduce copies of it. Seed 0 gives k1 = 0 and x0 =
    // 54773, then 55966 (k2 = 6), then 21579 (k3 = 9).
    x0 = Step(k1, x0);
    const int k3 = PickOf(x0);
    const double x2 = Mod(x0, m_dModulus[k3]);
    m_dState[0] = x0;
    m_dState[1] = x1;
    m_dState[2] = x2;
    m_nPick[0] = static_cast<std::int16_t>(k1);
    m_nPick[1] = static_cast<std::int16_t>(k2);
    m_nPick[2] = static_cast<std::int16_t>(k3);
}

double RandomSource::Draw() {
    const int k1 = PickOf(m_dLast);
    // A state belongs to its place in the chain, not to a generator, so it may exceed the modulus
    // now picked; Step reduces it.
    const double x0 = Step(k1, m_dState[0]);
    const int k2 = PickOf(x0);
    const double x1 = Step(k2, m_dState[1]);
    const int k3 = PickOf(x1);
    const double x2 = Step(k3, m_dState[2]);
    const double r = Mod(x0 + x1 * x2, m_dModulus[k3]);
    m_dLast = r;
    m_dState[0] = x0;
    m_dState[1] = x1;
    m_dState[2] = x2;
    m_nPick[0] = static_cast<std::int16_t>(k1);
    m_nPick[1] = static_cast<std::int16_t>(k2);
    m_nPick[2] = static_cast<std::int16_t>(k3);
    return r;
}

long double RandomSource::DrawUnit() {
    return ScaleToUnit(Draw());
}

long double RandomSource::ScaleToUnit(double raw) {
    // Extended precision on purpose: 10 x 0.1 exceeds 1 there, so a power of ten ends just
    // above 0.1 instead of at exactly 1.
    long double u = raw;
    // A raw 250000 takes six rounds to reach about 0.25, while 0 and 1 pass unchanged.
    while (u > 1.0L) {
        u = u * static_cast<long double>(0.1);
    }
    return u;
}

}  // namespace mosaikon
