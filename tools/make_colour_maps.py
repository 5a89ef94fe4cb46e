#!/usr/bin/env python3
"""Writes display/colour_map_table.cpp: the deep pictures' built-in colour maps, 256 colours each.

Needs Debian's python3-matplotlib and python3-colorcet (the program, its build and its tests do
not). Run from anywhere:  /usr/bin/python3 tools/make_colour_maps.py
The maps are sampled at 256 evenly spaced positions from 0 to 1 and each channel rounded to the
nearest of 0..255, so a map with 256 entries comes out entry for entry.
"""
import os
import sys

import colorcet
import numpy
from matplotlib import colormaps

# (name in the program, source, the source's own name), in the order the program lists them.
MAPS = [
    ("viridis", "matplotlib", "viridis"),
    ("magma", "matplotlib", "magma"),
    ("inferno", "matplotlib", "inferno"),
    ("plasma", "matplotlib", "plasma"),
    ("cividis", "matplotlib", "cividis"),
    ("twilight", "matplotlib", "twilight"),
    ("fire", "colorcet", "linear_kryw_0_100_c71"),
    ("bmy", "colorcet", "linear_bmy_10_95_c78"),
    ("bmw", "colorcet", "linear_bmw_5_95_c89"),
    ("bgyw", "colorcet", "linear_bgyw_15_100_c68"),
    ("kbc", "colorcet", "linear_blue_5_95_c73"),
    ("kgy", "colorcet", "linear_green_5_95_c69"),
    ("gray", "colorcet", "linear_grey_0_100_c0"),
]


def colours(source, name):
    cmap = colormaps[name] if source == "matplotlib" else colorcet.cm[name]
    rgba = cmap(numpy.linspace(0.0, 1.0, 256))
    return [tuple(int(round(255.0 * c)) for c in entry[:3]) for entry in rgba]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "display", "colour_map_table.cpp")
    lines = [
        "// The built-in colour maps' colours, written by tools/make_colour_maps.py: do not edit.",
        '#include "display/colour_maps.h"',
        "",
        "namespace mosaikon {",
        "",
        "namespace {",
        "",
        "// clang-format off",
        "constexpr BuiltInColourMap kMaps[] = {",
    ]
    for program_name, source, name in MAPS:
        values = colours(source, name)
        lines.append('    {"%s",' % program_name)
        lines.append("     {{")
        for row in range(0, 256, 6):
            cells = ", ".join("{%d, %d, %d}" % c for c in values[row:row + 6])
            lines.append("         " + cells + ",")
        lines.append("     }}},")
    lines += [
        "};",
        "// clang-format on",
        "",
        "}  // namespace",
        "",
        "std::span<const BuiltInColourMap> BuiltInColourMaps() {",
        "    return kMaps;",
        "}",
        "",
        "}  // namespace mosaikon",
        "",
    ]
    with open(out, "w") as f:
        f.write("\n".join(lines))
    print("wrote", out, file=sys.stderr)


if __name__ == "__main__":
    main()
