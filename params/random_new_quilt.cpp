#include "params/random_new_quilt.h"

#include <cstdio>
#include <cstring>

#include "records/crt_rand.h"

namespace mosaikon {

namespace {

// unit x scale - offset with a 64-bit significand, rounded to double when stored.
double Spread(long double unit, long double scale, long double offset) {
    return static_cast<double>(unit * scale - offset);
}

}  // namespace

void RandomNewQuilt(QuiltState& s) {
    // The literals are the double constants, widened: the products run in extended precision.
    s.m_dLambda = Spread(s.m_random.DrawUnit(), 0.4, 0.2);
    s.m_dAlpha = Spread(s.m_random.DrawUnit(), 0.8, 0.4);
    s.m_dBeta = Spread(s.m_random.DrawUnit(), 0.8, 0.6);
    s.m_dGamma = Spread(s.m_random.DrawUnit(), 0.161, 0.05);
    s.m_dOmega = Spread(s.m_random.DrawUnit(), 0.02, 0.01);
    const int a = crt::rand();
    const int b = crt::rand();
    s.m_dEmm = static_cast<double>(a % 3 - b % 3);
    s.m_random.DrawUnit();
    s.m_random.DrawUnit();
    const int p = crt::rand();
    const double shift = p % 2 == 0 ? 0.5 : 0.0;
    s.m_dShiftX = shift;
    s.m_dShiftY = shift;
    ResetRun(s);
    NameQuilt(s);
}

void NameQuilt(QuiltState& s) {
    const double u = static_cast<double>(s.m_random.DrawUnit());
    s.m_lQuiltNumber = static_cast<std::int32_t>(999999.0 * u);
    char name[16];
    std::snprintf(name, sizeof name, "Qs%06li", static_cast<long>(s.m_lQuiltNumber));
    // Only the name and its zero are written; older bytes after it stay.
    std::memcpy(s.m_szQuiltName, name, std::strlen(name) + 1);
}

}  // namespace mosaikon
