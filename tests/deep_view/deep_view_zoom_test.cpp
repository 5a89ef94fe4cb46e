// Deep View's zoom and pan over one tile: the point under the pointer, the tile's edges, the
// whole period and the limits.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>

#include "deep_view/deep_view_zoom.h"

namespace mosaikon {
namespace {

// The tile's coordinates of a window's device pixel in a zoomed view.
double TileX(const DeepViewZoom& z, double x) {
    return z.left + x / z.scale;
}
double TileY(const DeepViewZoom& z, double y) {
    return z.top + y / z.scale;
}

TEST(DeepViewZoomTest, ZoomingKeepsThePointUnderThePointerInTheTile) {
    const DeviceSize window{400, 300};
    const struct {
        std::uint32_t period;
        double factor;
        double x, y;
        double u, v;  // the tile's point under (x, y) before
    } cases[] = {
        // The whole view at period 1: one tile of 400 pixels.
        {1, 2.0, 100, 80, 0.25, 0.2},
        {1, 1.25, 200, 150, 0.5, 0.375},
        // At period 3 tiles of 134 pixels: the point lies in the first tile's neighbour.
        {3, 4.0, 100 + 134, 50 + 134, 100.0 / 134, 50.0 / 134},
    };
    for (const auto& c : cases) {
        const std::optional<DeepViewZoom> z =
            ZoomAbout(std::nullopt, window, c.period, c.factor, c.x, c.y);
        ASSERT_TRUE(z) << c.period << " " << c.factor;
        EXPECT_NEAR(TileX(*z, c.x), c.u, 1e-12);
        EXPECT_NEAR(TileY(*z, c.y), c.v, 1e-12);
        EXPECT_DOUBLE_EQ(z->scale, 400.0 * c.factor);
        // And again from the zoomed view, at another point.
        const double u = TileX(*z, 300), v = TileY(*z, 60);
        const std::optional<DeepViewZoom> again = ZoomAbout(z, window, c.period, 1.5, 300, 60);
        ASSERT_TRUE(again);
        EXPECT_NEAR(TileX(*again, 300), u, 1e-12);
        EXPECT_NEAR(TileY(*again, 60), v, 1e-12);
        EXPECT_DOUBLE_EQ(again->scale, z->scale * 1.5);
    }
}

TEST(DeepViewZoomTest, TheRegionStaysInsideTheTile) {
    const DeviceSize window{400, 300};
    const DeepViewZoom z{0.5, 0.5, 800.0};  // the region is half the tile wide
    const struct {
        double dx, dy;
        double left, top;
    } pans[] = {
        {0, 0, 0.5, 0.5},     {100, 30, 0.375, 0.4625},
        {1e6, 1e6, 0.0, 0.0}, {-1e6, -1e6, 0.5, 1 - 300.0 / 800},
        {40, 1e6, 0.45, 0.0},
    };
    for (const auto& p : pans) {
        const DeepViewZoom moved = PanBy(z, window, p.dx, p.dy);
        EXPECT_DOUBLE_EQ(moved.left, p.left) << p.dx << ", " << p.dy;
        EXPECT_DOUBLE_EQ(moved.top, p.top) << p.dx << ", " << p.dy;
        EXPECT_EQ(moved.scale, z.scale);
        const TileRegion r = ZoomedRegion(moved, window);
        EXPECT_TRUE(CheckTileRegion(r).empty()) << CheckTileRegion(r);
    }
    // Zoomed out about the window's corner, the tile's right edge stops the region; down it
    // has room, and the point keeps its place.
    const std::optional<DeepViewZoom> corner = ZoomAbout(z, window, 1, 0.8, 0, 0);
    ASSERT_TRUE(corner);
    EXPECT_DOUBLE_EQ(corner->left, 1 - 400 / corner->scale);
    EXPECT_DOUBLE_EQ(corner->top, 0.5);
}

TEST(DeepViewZoomTest, ZoomingOutToTheWholeTileGivesTheWholePeriod) {
    const DeviceSize window{400, 300};
    for (const std::uint32_t period : {1u, 4u}) {
        std::optional<DeepViewZoom> z;
        for (int k = 0; k < 5; ++k) {
            z = ZoomAbout(z, window, period, kDeepViewZoomStep, 123, 45);
            ASSERT_TRUE(z);
        }
        EXPECT_NEAR(z->scale, 400 * std::pow(kDeepViewZoomStep, 5), 1e-6);
        for (int k = 0; k < 4; ++k) {
            z = ZoomAbout(z, window, period, 1 / kDeepViewZoomStep, 300, 200);
            ASSERT_TRUE(z);
        }
        EXPECT_FALSE(ZoomAbout(z, window, period, 1 / kDeepViewZoomStep, 300, 200));
        EXPECT_FALSE(ZoomAbout(z, window, period, 0.01, 0, 0));
    }
    // The whole view zoomed out stays the whole view.
    EXPECT_FALSE(ZoomAbout(std::nullopt, window, 1, 0.5, 10, 10));
    // The first step in at a period of many tiles shows one tile, a step larger than it.
    const std::optional<DeepViewZoom> one = ZoomAbout(std::nullopt, window, 4, 1.25, 0, 0);
    ASSERT_TRUE(one);
    EXPECT_DOUBLE_EQ(one->scale, 500.0);
}

TEST(DeepViewZoomTest, ZoomingInStopsAtTheMostZoomOrTheRegionsGridLimits) {
    const DeviceSize window{400, 300};
    std::optional<DeepViewZoom> z;
    for (int k = 0; k < 40; ++k) {
        z = ZoomAbout(z, window, 1, 2.0, 200, 150);
        ASSERT_TRUE(z);
    }
    EXPECT_DOUBLE_EQ(z->scale, kDeepViewMostZoom * 400);
    const DeepRegion grid = ZoomedGrid(*z, window);
    EXPECT_TRUE(CheckDeepRegion(grid).empty()) << CheckDeepRegion(grid);
    EXPECT_EQ(grid.width, 400u);
    EXPECT_EQ(grid.height, 300u);
    EXPECT_EQ(grid.cells, static_cast<std::uint32_t>(kDeepViewMostZoom * 400 / 2));
    // A window whose region would count more cells than a region may is not zoomed.
    const DeviceSize huge{20000, 20000};
    ASSERT_FALSE(CheckDeepRegion(ZoomedGrid(DeepViewZoom{0.1, 0.1, 25000}, huge)).empty());
    EXPECT_FALSE(ZoomAbout(std::nullopt, huge, 1, 1.25, 10000, 10000));
    EXPECT_FALSE(ZoomAbout(std::nullopt, huge, 1, 1.25, 0, 0));
}

// The zoomed grid's picture lies where the zoom asks within a pixel, one cell per pixel.
TEST(DeepViewZoomTest, TheGridsPictureLiesWhereTheZoomIs) {
    for (const DeviceSize window : {DeviceSize{400, 300}, DeviceSize{301, 499}}) {
        for (const DeepViewZoom z : {DeepViewZoom{0.1, 0.2, 1000.0}, DeepViewZoom{0.7, 0.0, 7777.7},
                                     DeepViewZoom{0.9, 0.9, 9999.0}}) {
            const std::optional<DeepViewZoom> fitted = RefitZoom(z, window);
            ASSERT_TRUE(fitted);
            const DeepRegion grid = ZoomedGrid(*fitted, window);
            ASSERT_TRUE(CheckDeepRegion(grid).empty()) << CheckDeepRegion(grid);
            EXPECT_EQ(grid.width, static_cast<std::uint32_t>(window.width));
            EXPECT_EQ(grid.height, static_cast<std::uint32_t>(window.height));
            const DeepViewZoom place = RegionPlace(grid);
            EXPECT_NEAR(place.scale, fitted->scale, 1.0);
            EXPECT_LT(std::abs(place.left - fitted->left) * place.scale, 1.0);
            EXPECT_LT(std::abs(place.top - fitted->top) * place.scale, 1.0);
        }
    }
}

TEST(DeepViewZoomTest, AWindowAsLargeAsTheTileShowsTheWholePeriod) {
    const DeepViewZoom z{0.8, 0.8, 1000.0};
    const std::optional<DeepViewZoom> smaller = RefitZoom(z, {400, 300});
    ASSERT_TRUE(smaller);
    EXPECT_DOUBLE_EQ(smaller->left, 0.6);
    EXPECT_DOUBLE_EQ(smaller->top, 0.7);
    EXPECT_FALSE(RefitZoom(z, {1000, 300}));
    EXPECT_FALSE(RefitZoom(z, {300, 1200}));
}

// What a regrowth's frame must reach before it replaces the picture shown meanwhile: the
// picture's exposure per new pixel while it covers half the window or more, else the whole
// period's backdrop's, else nothing.
TEST(DeepViewZoomTest, ANewPictureReplacesTheShownOneOnceItIsAsWellExposed) {
    const DeviceSize window{400, 300};
    // The whole view's picture of 200 cells (a 400 pixel tile), exposure 64 a cell.
    const ShownLayer whole{DeepViewZoom{0.0, 0.0, 400.0}, 400, 300, 64.0};
    const ShownLayer backdrop{DeepViewZoom{0.0, 0.0, 400.0}, 400, 400, 64.0};
    const struct {
        const char* what;
        std::optional<ShownLayer> picture;
        std::optional<ShownLayer> backdrop;
        DeepViewZoom to;
        double need;
    } cases[] = {
        {"nothing shown", std::nullopt, std::nullopt, {0.25, 0.25, 800.0}, 0.0},
        // Zoomed in twice: each of its cells now covers four pixels.
        {"zoomed in", whole, backdrop, {0.25, 0.25, 800.0}, 16.0},
        {"zoomed in four times", whole, backdrop, {0.25, 0.25, 1600.0}, 4.0},
        // Moved by a quarter of the window, or by half: it still covers half or more of it.
        {"half a pan",
         ShownLayer{{0.25, 0.25, 800.0}, 400, 300, 9.0},
         backdrop,
         {0.5, 0.25, 800.0},
         9.0},
        {"a pan",
         ShownLayer{{0.25, 0.25, 800.0}, 400, 300, 9.0},
         backdrop,
         {0.375, 0.25, 800.0},
         9.0},
        // Moved by more than half: the backdrop is what shows.
        {"a long pan",
         ShownLayer{{0.25, 0.25, 800.0}, 400, 300, 9.0},
         backdrop,
         {0.55, 0.25, 800.0},
         16.0},
        {"a long pan without a backdrop",
         ShownLayer{{0.25, 0.25, 800.0}, 400, 300, 9.0},
         std::nullopt,
         {0.55, 0.25, 800.0},
         0.0},
        // Back to the whole view from a zoom: the zoomed picture is small, the backdrop shows.
        {"home",
         ShownLayer{{0.25, 0.25, 1600.0}, 400, 300, 2.0},
         backdrop,
         {0.0, 0.0, 400.0},
         64.0},
        // A larger window: the whole picture, scaled up by 1.5, covers it.
        {"a larger window", whole, backdrop, {0.0, 0.0, 600.0}, 64.0 / 2.25},
    };
    for (const auto& c : cases) {
        const DeviceSize size =
            std::string_view(c.what) == "a larger window" ? DeviceSize{600, 450} : window;
        EXPECT_NEAR(ExposureToReplace(c.picture, c.backdrop, c.to, size), c.need, 1e-9) << c.what;
    }
}

}  // namespace
}  // namespace mosaikon
