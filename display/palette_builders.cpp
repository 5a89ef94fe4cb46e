/*
 * Fills the 256-entry palette with random colours, either as chained ramps or as cycles between
 * ten anchors. RandomPalette picks the kind; the cycle builders choose their colours and hand them
 * to BuildAnchorCycle, which places the anchors and blends between them with FillSegment.
 * Everything draws from the one shared rand sequence, so the number and order of draws decide
 * which palette a seed gives.
 */
#include "display/palette_builders.h"

#include <algorithm>
#include <cmath>

#include "engine/quilt_state.h"
#include "records/crt_rand.h"

namespace mosaikon {

namespace {

constexpr int kEntries = 256;

// One draw of rand reduced to 0..m-1.
int Draw(int m) {
    return crt::rand() % m;
}

std::uint8_t DrawChannel() {
    // Channels run from 55 to 254, so no channel drawn here is very dark.
    return static_cast<std::uint8_t>(Draw(200) + 55);
}

std::uint8_t AddWrapped(std::uint8_t value, int offset) {
    // Wraps rather than saturates: 250 + 20 gives 14.
    return static_cast<std::uint8_t>((value + offset) % 256);
}

Rgb Shifted(Rgb c, int offset) {
    return Rgb{AddWrapped(c.red, offset), AddWrapped(c.green, offset), AddWrapped(c.blue, offset)};
}

// Three draws; the second lands in blue and the third in green.
Rgb DrawCycleColour() {
    const auto u1 = static_cast<std::uint8_t>(Draw(256));
    const auto u2 = static_cast<std::uint8_t>(Draw(256));
    const auto u3 = static_cast<std::uint8_t>(Draw(256));
    return Rgb{u1, u3, u2};
}

// Steps from the first anchor's channel value toward the last one's; the offset never
// passes the difference, so the result stays between the two values.
std::uint8_t Lead(std::uint8_t from, std::uint8_t to, int n, int k) {
    // The difference is signed, so a rising ramp gets a negative offset: from 100 to 200 with n =
    // 4, k = 1 takes away -25 and gives 125.
    const auto d = static_cast<std::int16_t>(from - to);
    const double slope = static_cast<double>(d) / n;
    const auto offset = static_cast<int>(std::trunc(static_cast<long double>(k) * slope));
    return static_cast<std::uint8_t>(from - offset);
}

}  // namespace

PaletteTable& CopyPaletteTable(PaletteTable& destination, const PaletteTable& source) {
    for (int k = 0; k < kEntries; ++k) {
        SetEntryColour(destination.entries[k], EntryColour(source.entries[k]));
        destination.entries[k].flags = PC_RESERVED;
    }
    destination.reserved = source.reserved;
    return destination;
}

void RandomPalette(PaletteTable& table, int count) {
    switch (Draw(6)) {
        case 0:
            // RandomRampPalette overwrites these colours, but the pass's 32 draws at a count of
            // 256 move rand on, so dropping it would change the result.
            RampPass(table, count);
            RandomRampPalette(table);
            break;
        case 1:
        case 2:
            RandomRampPalette(table);
            break;
        case 3:
            ComplementCycle(table);
            break;
        case 4:
            BlackCycle(table);
            break;
        default:
            ShiftCycle(table);
            break;
    }
}

void RandomRampPalette(PaletteTable& table) {
    // The pass below recolours every entry after the first, so only entry 0's draws show in the
    // result; the others still advance rand.
    for (PaletteEntry& e : table.entries) {
        e.red = DrawChannel();
        e.green = DrawChannel();
        e.blue = DrawChannel();
    }
    RampPass(table, kEntries);
}

void RampPass(PaletteTable& table, int count) {
    // A count below 16 gives a step of 0 or 1 and returns without drawing; a step of 0 would never
    // end the loop.
    const int step = count / 8;
    if (step <= 1) {
        return;
    }
    // Every caller passes 256; a larger count stops at the last entry rather than leave it.
    for (int i = 0; i < count && i < kEntries; i += step) {
        // One channel, chosen by `wide`, moves by 30 to 79 and the other two by 0 to 29. Each
        // segment starts from the colour the previous one ended on, which chains the ramps.
        const int a = Draw(50) + 30;
        const int b = Draw(30);
        // With a count of 256 the last segment starts at 224 and ends at 255, not 256.
        const int j = std::min(i + step, kEntries - 1);
        const int wide = Draw(3);
        const PaletteEntry& from = table.entries[i];
        PaletteEntry& to = table.entries[j];
        to.red = AddWrapped(from.red, wide == 0 ? a : b);
        to.green = AddWrapped(from.green, wide == 1 ? a : b);
        to.blue = AddWrapped(from.blue, wide == 2 ? a : b);
        if (j != i) {
            FillSegment(table, i, j);
        }
    }
}

void FillSegment(PaletteTable& table, int first, int last) {
    // Neighbouring or equal anchors have nothing between them; returning here also keeps Lead from
    // dividing by zero.
    if (first < 0 || last >= kEntries || last - first < 2) {
        return;
    }
    const int n = last - first;
    const PaletteEntry& a = table.entries[first];
    const PaletteEntry& z = table.entries[last];
    for (int k = 1; k < n; ++k) {
        PaletteEntry& e = table.entries[first + k];
        e.red = Lead(a.red, z.red, n, k);
        e.green = Lead(a.green, z.green, n, k);
        e.blue = Lead(a.blue, z.blue, n, k);
    }
}

std::array<std::int16_t, 10> PlaceAnchors() {
    std::array<std::int16_t, 10> p{};
    for (std::size_t k = 1; k < 10; ++k) {
        p[k] = static_cast<std::int16_t>(Draw(256));
    }
    // Only neighbours in draw order are compared, and 255 moves on to 0, so equal positions can
    // remain after the sort. BuildAnchorCycle then keeps the later colour there, and FillSegment
    // skips the empty span.
    for (std::size_t k = 0; k < 9; ++k) {
        if (p[k + 1] == p[k]) {
            p[k + 1] = static_cast<std::int16_t>((p[k + 1] + 1) % 256);
        }
    }
    for (std::size_t a = 0; a < 9; ++a) {
        for (std::size_t b = a + 1; b < 10; ++b) {
            if (p[b] < p[a]) {
                std::swap(p[a], p[b]);
            }
        }
    }
    return p;
}

void BuildAnchorCycle(PaletteTable& table, const std::array<Rgb, 10>& colourAt) {
    const std::array<std::int16_t, 10> p = PlaceAnchors();
    // All anchors are coloured before any filling, since FillSegment reads both ends. Entries
    // above the last anchor keep the colours they had.
    for (std::size_t k = 0; k < 10; ++k) {
        SetEntryColour(table.entries[static_cast<std::size_t>(p[k])], colourAt[k]);
    }
    for (std::size_t k = 0; k < 9; ++k) {
        FillSegment(table, p[k], p[k + 1]);
    }
}

std::array<Rgb, 10> AlternatingColours(Rgb even, Rgb odd) {
    std::array<Rgb, 10> colours;
    for (std::size_t k = 0; k < 10; ++k) {
        colours[k] = k % 2 == 0 ? even : odd;
    }
    return colours;
}

void ComplementCycle(PaletteTable& table) {
    const Rgb p = DrawCycleColour();
    // Half a turn of 256 in each channel: 200 becomes 72.
    BuildAnchorCycle(table, AlternatingColours(p, Shifted(p, 128)));
}

void BlackCycle(PaletteTable& table) {
    const Rgb p = DrawCycleColour();
    BuildAnchorCycle(table, AlternatingColours(p, Rgb{0, 0, 0}));
}

void ShiftCycle(PaletteTable& table) {
    const Rgb p = DrawCycleColour();
    const Rgb q = Shifted(p, 82);
    std::array<Rgb, 10> colours;
    for (std::size_t k = 0; k < 10; ++k) {
        // Positions 0, 3, 6 and 9 take the drawn colour, and the pairs between them the shifted
        // one.
        colours[k] = k % 3 == 0 ? p : q;
    }
    BuildAnchorCycle(table, colours);
}

void RandomResetPalette(QuiltState& s) {
    // Draw gives a whole number from 0 up to below the largest modulus, well inside 64 bits.
    const double v = std::trunc(s.m_random.Draw());
    // The remainder keeps the sign of v, so a negative one is lifted by 20000: -5 becomes 19995.
    // The seed thus stays within 0 to 19999 and fits 16 bits.
    const auto seed = static_cast<std::int64_t>(v) % 20000;
    crt::srand(static_cast<std::uint16_t>(seed < 0 ? seed + 20000 : seed));
    RandomPalette(s.m_palette, kEntries);
}

}  // namespace mosaikon
