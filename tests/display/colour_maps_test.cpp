#include "display/colour_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace mosaikon {
namespace {

// CIE lightness of an sRGB colour, 0 (black) to 100 (white).
double Lightness(Rgb c) {
    const auto linear = [](std::uint8_t v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    const double y = 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    const double f = y > 0.008856 ? std::cbrt(y) : 7.787 * y + 16.0 / 116.0;
    return 116.0 * f - 16.0;
}

TEST(ColourMapsTest, EveryMapIsFoundByItsNameAndNoOtherNameIs) {
    std::set<std::string> names;
    for (const BuiltInColourMap& map : BuiltInColourMaps()) {
        EXPECT_TRUE(names.insert(map.name).second) << map.name;
        EXPECT_EQ(FindColourMap(map.name), &map);
    }
    for (const char* name :
         {"viridis", "magma", "inferno", "plasma", "cividis", "twilight", "fire"}) {
        EXPECT_TRUE(names.count(name)) << name;
    }
    for (const char* name : {"", "quilt", "Viridis", "viridis ", "viridis_r"}) {
        EXPECT_EQ(FindColourMap(name), nullptr) << name;
    }
}

// The ends of the published maps, as plotting libraries give them.
TEST(ColourMapsTest, TheMapsEndWhereThePublishedOnesDo) {
    const struct {
        const char* name;
        Rgb first, last;
    } cases[] = {
        {"viridis", {68, 1, 84}, {253, 231, 37}}, {"magma", {0, 0, 4}, {252, 253, 191}},
        {"inferno", {0, 0, 4}, {252, 255, 164}},  {"plasma", {13, 8, 135}, {240, 249, 33}},
        {"cividis", {0, 34, 78}, {254, 232, 56}}, {"fire", {0, 0, 0}, {255, 255, 255}},
        {"gray", {0, 0, 0}, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        const BuiltInColourMap* map = FindColourMap(c.name);
        ASSERT_NE(map, nullptr) << c.name;
        EXPECT_EQ(map->colours.front(), c.first) << c.name;
        EXPECT_EQ(map->colours.back(), c.last) << c.name;
    }
}

// An ordered map shows a higher density lighter: a table that is reversed, shuffled or cut
// short breaks this. The cyclic map comes back to its start, darkest half-way.
TEST(ColourMapsTest, DensityRisesInLightnessAndTheCyclicMapComesBack) {
    for (const BuiltInColourMap& map : BuiltInColourMaps()) {
        const std::string name = map.name;
        if (name == "twilight") {
            EXPECT_EQ(map.colours.front(), map.colours.back());
            EXPECT_LT(Lightness(map.colours[128]), Lightness(map.colours.front()) - 50.0);
            continue;
        }
        EXPECT_GT(Lightness(map.colours.back()) - Lightness(map.colours.front()), 75.0) << name;
        for (std::size_t k = 1; k < map.colours.size(); ++k) {
            // Rounding to whole channel values leaves steps of a few hundredths back.
            EXPECT_GT(Lightness(map.colours[k]), Lightness(map.colours[k - 1]) - 0.1)
                << name << " at " << k;
        }
    }
}

}  // namespace
}  // namespace mosaikon
