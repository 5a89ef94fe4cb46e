/*
 * Works out which part of a repeating tile a window shows, with corners as fractions of the tile's
 * side and the scale as device pixels per side. Zooming and panning compute a free corner, then
 * clamp it at the tile's edges; zooming and refitting also have the resulting grid checked before
 * accepting it. An empty optional stands for the whole view, where the tile may repeat.
 */
#include "deep_view/deep_view_zoom.h"

#include <algorithm>
#include <cmath>

namespace mosaikon {

namespace {

// Scales this close to the whole tile's count as the whole tile.
constexpr double kSameScale = 1e-9;

// The corner moved in so that the window's span of the tile lies within 0 to 1.
double ClampCorner(double corner, double span) {
    // A span above 1 would put the upper bound below 0, which std::clamp does not allow; the inner
    // max pins the corner to 0 instead.
    return std::clamp(corner, 0.0, std::max(0.0, 1.0 - span));
}

DeepViewZoom Clamped(DeepViewZoom zoom, DeviceSize window) {
    zoom.left = ClampCorner(zoom.left, window.width / zoom.scale);
    zoom.top = ClampCorner(zoom.top, window.height / zoom.scale);
    return zoom;
}

// The tile's coordinate of a window's coordinate: the whole view repeats the tile.
double TileCoordinate(double corner, double at, double scale, bool repeated) {
    // In the whole view a point at 1.3 tiles becomes 0.3, and one at -0.2 becomes 0.8.
    const double t = corner + at / scale;
    return repeated ? t - std::floor(t) : t;
}

}  // namespace

double WholeTileScale(DeviceSize window) {
    // The 1 keeps the scale above zero for an empty window.
    return static_cast<double>(std::max({window.width, window.height, 1}));
}

DeepViewZoom WholeViewPlace(DeviceSize window, std::uint32_t period) {
    return DeepViewZoom{0.0, 0.0, 2.0 * DeepViewCells(window, period)};
}

DeepViewZoom RegionPlace(const DeepRegion& region) {
    const double side = 2.0 * region.cells;
    return DeepViewZoom{region.left / side, region.top / side, side};
}

TileRegion ZoomedRegion(const DeepViewZoom& zoom, DeviceSize window) {
    return TileRegion{zoom.left, zoom.top, std::min(1.0, zoom.left + window.width / zoom.scale),
                      std::min(1.0, zoom.top + window.height / zoom.scale)};
}

DeepRegion ZoomedGrid(const DeepViewZoom& zoom, DeviceSize window) {
    return DeepRegionOfTile(ZoomedRegion(zoom, window), static_cast<std::uint32_t>(window.width),
                            static_cast<std::uint32_t>(window.height));
}

std::optional<DeepViewZoom> ZoomAbout(const std::optional<DeepViewZoom>& zoom, DeviceSize window,
                                      std::uint32_t period, double factor, double x, double y) {
    // Written as a negation so that a NaN factor is turned away too.
    if (window.width < 1 || window.height < 1 || !(factor > 0.0)) {
        return zoom;
    }
    const DeepViewZoom from = zoom ? *zoom : WholeViewPlace(window, period);
    const double whole = WholeTileScale(window);
    const double most = kDeepViewMostZoom * whole;
    // The whole view's scale can be below the whole tile's, so it is raised first: at 500 in a
    // window 1000 wide, a factor of 1.25 gives 1250, not 625, which would fall back to the whole
    // view.
    const double scale = std::min(std::max(from.scale, whole) * factor, most);
    if (scale <= whole * (1.0 + kSameScale)) {
        return std::nullopt;
    }
    const double u = TileCoordinate(from.left, x, from.scale, !zoom);
    const double v = TileCoordinate(from.top, y, from.scale, !zoom);
    // The corner is solved from u = left + x / scale: u = 0.5 under x = 500 at scale 2000 puts the
    // left edge at 0.25.
    const DeepViewZoom to = Clamped(DeepViewZoom{u - x / scale, v - y / scale, scale}, window);
    if (!CheckDeepRegion(ZoomedGrid(to, window)).empty()) {
        return zoom;
    }
    return to;
}

DeepViewZoom PanBy(const DeepViewZoom& zoom, DeviceSize window, double dx, double dy) {
    // Subtracted because a drag to the right uncovers what lies to the left.
    return Clamped(
        DeepViewZoom{zoom.left - dx / zoom.scale, zoom.top - dy / zoom.scale, zoom.scale}, window);
}

std::optional<DeepViewZoom> RefitZoom(const DeepViewZoom& zoom, DeviceSize window) {
    if (zoom.scale <= WholeTileScale(window) * (1.0 + kSameScale) ||
        !CheckDeepRegion(ZoomedGrid(Clamped(zoom, window), window)).empty()) {
        return std::nullopt;
    }
    return Clamped(zoom, window);
}

double ExposureToReplace(const std::optional<ShownLayer>& picture,
                         const std::optional<ShownLayer>& backdrop, const DeepViewZoom& to,
                         DeviceSize window) {
    const auto perPixel = [&to](const ShownLayer& layer) {
        // A picture of exposure 8 enlarged twice counts as 2 per new pixel.
        const double s = to.scale / layer.place.scale;
        return layer.exposure / (s * s);
    };
    const double area = static_cast<double>(std::max(window.width, 0)) * std::max(window.height, 0);
    if (picture && area > 0.0) {
        // The picture's pixels [0, width) x [0, height) in the window's.
        const double s = to.scale / picture->place.scale;
        const double left = (picture->place.left - to.left) * to.scale;
        const double top = (picture->place.top - to.top) * to.scale;
        // Both edges are clamped to the window before subtracting, so a picture wholly outside
        // covers 0, and one from -200 to 800 covers 800.
        const double across = std::clamp(left + picture->width * s, 0.0, double(window.width)) -
                              std::clamp(left, 0.0, double(window.width));
        const double down = std::clamp(top + picture->height * s, 0.0, double(window.height)) -
                            std::clamp(top, 0.0, double(window.height));
        if (2.0 * across * down >= area) {
            return perPixel(*picture);
        }
    }
    return backdrop ? perPixel(*backdrop) : 0.0;
}

}  // namespace mosaikon
