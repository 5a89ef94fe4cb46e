// Colour map files from outside: GIMP gradients (.ggr) and 256-line .map files, read as
// untrusted text into the 256 colours of a deep picture's map.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "display/rgb.h"
#include "io/io_status.h"

namespace mosaikon {

using MapColours = std::array<Rgb, 256>;

// Larger files are refused before they are parsed: no map needs more.
inline constexpr std::size_t kColourMapFileMaxBytes = 1 << 20;
inline constexpr int kGradientMaxSegments = 4096;

struct ColourMapRead {
    std::optional<MapColours> colours;
    std::string error;  // what is wrong with the text ("line 3: ..."), when refused
};

// A GIMP gradient: a "GIMP Gradient" line, an optional "Name:" line, the number of segments,
// then a line a segment: left, middle and right positions, the left and right colours as RGBA
// in 0..1, the blending (linear, curved, sinusoidal, spherical increasing or decreasing,
// step) and the colouring (RGB, HSV counter-clockwise or clockwise), and in newer files the
// two endpoints' colour kinds, whose stored colours are taken as they are. The segments must
// cover 0 to 1 in order. Entry k is the gradient at k/255; alpha is not used.
ColourMapRead ReadGimpGradient(std::string_view text);

// A .map file: 256 lines of "red green blue" (0 to 255, blanks between), each line's colour
// being one entry; what follows the three numbers on a line is a comment. Blank lines at the
// end are allowed.
ColourMapRead ReadMapColours(std::string_view text);

struct ColourMapFileRead {
    IoStatus io;         // the file could not be read
    ColourMapRead read;  // what its text gave, once read
};

// Reads the file at `path` as a gradient when its name ends in .ggr, else as a .map file.
ColourMapFileRead ReadColourMapFile(const std::string& path);

}  // namespace mosaikon
