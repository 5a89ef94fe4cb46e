// RandomSource: the program's composite of ten linear congruential generators.
#pragma once

#include <cstdint>
#include <ctime>

namespace mosaikon {

class RandomSource {
  public:
    // Seeds from the local clock (ClockSeedNow).
    RandomSource();
    // Seeds with the given value instead of the clock.
    explicit RandomSource(double seed);

    // month x weekday (Sunday = 1) x minute x hour x second of a local time.
    static double ClockSeed(const std::tm& local);
    // ClockSeed of the local time now, as the constructor without a seed reads it.
    static double ClockSeedNow();

    void Seed(double value);
    // Next raw value: a whole number below the modulus of the generator picked last.
    double Draw();
    // Draw scaled by powers of ten into [0, 1]. The scaling runs with a 64-bit significand
    // and the result keeps it: a caller that stores it into a double rounds it there, a
    // caller that computes on (the random new quilt's parameters) uses the wider value.
    long double DrawUnit();
    // The scaling of DrawUnit: multiplies by 0.1 while above 1.
    static long double ScaleToUnit(double raw);

    double m_dState[3] = {};
    double m_dLast = 0.0;
    double m_dModulus[10];
    double m_dIncrement[10];
    double m_dMultiplier[10];
    double m_dGeneratorCount = 10.0;
    std::int16_t m_nPick[3] = {};

  private:
    void LoadTables();
    int PickOf(double v) const;
    double Step(int k, double x) const;
};

}  // namespace mosaikon
