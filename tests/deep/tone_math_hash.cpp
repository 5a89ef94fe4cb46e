// Prints a hash of the tone's logarithms and powers over a sweep of its range, so two runs on
// differently dispatched code can be compared: with "library" the C library's log1p and pow
// instead of the tone's own.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "deep/tone_math.h"

namespace {

struct Hash {
    std::uint64_t value = 14695981039346656037ull;
    void Add(double x) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        value = (value ^ bits) * 1099511628211ull;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool library = argc > 1 && std::string_view(argv[1]) == "library";
    const auto log1p = [library](double x) {
        return library ? std::log1p(x) : mosaikon::LogOnePlus(x);
    };
    const auto power = [library](double x, double y) {
        return library ? std::pow(x, y) : mosaikon::PowerOf(x, y);
    };
    Hash logs, powers;
    const double top = log1p(1e13);
    for (double c = 1.0; c <= 1e13; c = std::floor(c * 1.00002) + 1.0) {
        logs.Add(log1p(c));
    }
    for (const double gamma : {0.1, 0.45, 2.2, 10.0}) {
        for (double c = 1.0; c <= 1e13; c = std::floor(c * 1.0002) + 1.0) {
            powers.Add(power(log1p(c) / top, 1.0 / gamma));
            powers.Add(power(c / 1e13, 1.0 / gamma));
        }
    }
    std::printf("log1p %016llx\npow %016llx\n", static_cast<unsigned long long>(logs.value),
                static_cast<unsigned long long>(powers.value));
    return 0;
}
