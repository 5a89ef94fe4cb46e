// Deep View's zoom: which part of one tile the window shows, and how the wheel, the keys and a
// drag move it, in the window's device pixels.
#pragma once

#include <cstdint>
#include <optional>

#include "deep/deep_region.h"
#include "deep_view/deep_view_plan.h"

namespace mosaikon {

// A picture's place over the tile: the tile's point at the window's top-left corner, and the
// tile's side in device pixels. A zoomed view is one; the whole view's picture is one too, its
// first tile at the corner.
struct DeepViewZoom {
    double left = 0.0;
    double top = 0.0;
    double scale = 1.0;

    friend bool operator==(const DeepViewZoom&, const DeepViewZoom&) = default;
};

// The tile's side is at most this many times the window's longer side.
inline constexpr double kDeepViewMostZoom = 64.0;
// One notch of the wheel, or one press of a zoom key, zooms in or out by this much.
inline constexpr double kDeepViewZoomStep = 1.25;

// The least zoomed scale: the whole tile as wide or as high as the window, the larger.
double WholeTileScale(DeviceSize window);
// The place of the whole view's picture at `period`: one grid cell per device pixel.
DeepViewZoom WholeViewPlace(DeviceSize window, std::uint32_t period);

// The place of a region's picture: its first pixel's, in its grid's tile.
DeepViewZoom RegionPlace(const DeepRegion& region);

// The part of the tile a zoom shows in the window.
TileRegion ZoomedRegion(const DeepViewZoom& zoom, DeviceSize window);
// The region's grid for the window: one cell per device pixel.
DeepRegion ZoomedGrid(const DeepViewZoom& zoom, DeviceSize window);

// Zoomed by `factor` about the window's device pixel (x, y), which keeps its place in the tile
// unless the tile's edges stop it. From the whole view (nullopt) it zooms into the tile under
// the point. Zooming out to the whole tile or past it gives the whole view (nullopt); zooming
// in stops at kDeepViewMostZoom, and a zoom whose grid could not be grown is not taken.
std::optional<DeepViewZoom> ZoomAbout(const std::optional<DeepViewZoom>& zoom, DeviceSize window,
                                      std::uint32_t period, double factor, double x, double y);

// Moved with a drag of (dx, dy) device pixels, the picture following the pointer, up to the
// tile's edges.
DeepViewZoom PanBy(const DeepViewZoom& zoom, DeviceSize window, double dx, double dy);

// The zoom kept for a window of another size: the same scale and corner within the tile's
// edges, or the whole view once the window is as large as the tile.
std::optional<DeepViewZoom> RefitZoom(const DeepViewZoom& zoom, DeviceSize window);

// A picture shown in place of the view's own until that is grown: where it lies over the tile,
// the part of it that shows the quilt (in its pixels: a whole period's ends with its tiles),
// and its exposure, the mean count of its cells.
struct ShownLayer {
    DeepViewZoom place;
    double width = 0.0;
    double height = 0.0;
    double exposure = 0.0;
};

// The exposure a new picture placed at `to` in `window` needs before it replaces what shows:
// that of `picture` when it covers at least half the window, else that of `backdrop` (the
// whole period's cells, which cover the tile), else 0. Either is counted per pixel of the new
// picture: a picture scaled up s times spreads each of its cells over s^2 pixels.
double ExposureToReplace(const std::optional<ShownLayer>& picture,
                         const std::optional<ShownLayer>& backdrop, const DeepViewZoom& to,
                         DeviceSize window);

}  // namespace mosaikon
