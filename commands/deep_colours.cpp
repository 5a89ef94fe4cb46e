/*
 * Turns the names a user gives for colours and background into values, and those values into tone
 * settings. DeepColoursNamed sorts a text into quilt, map or file without opening anything; a
 * file's ramp is loaded separately by ReadDeepColoursFile and passed to DeepToneIn. DeepToneIn
 * then chooses the ramp and the default background by kind. The remaining functions word the
 * refusals and the messages shown to the user.
 */
#include "commands/deep_colours.h"

#include <cstdio>

#include "display/colour_maps.h"
#include "io/colour_map_file.h"
#include "io/io_status.h"

namespace mosaikon {

std::optional<DeepColours> DeepColoursNamed(const std::string& text) {
    // The strict size test asks for something before the ending: "a.map" is a file, ".map" alone
    // is not.
    const auto endsIn = [&text](std::string_view ending) {
        return text.size() > ending.size() && text.ends_with(ending);
    };
    if (text == "quilt") {
        return DeepColours{DeepColours::Kind::Quilt, text};
    }
    if (FindColourMap(text) != nullptr) {
        return DeepColours{DeepColours::Kind::Map, text};
    }
    if (endsIn(".ggr") || endsIn(".map")) {
        return DeepColours{DeepColours::Kind::File, text};
    }
    return std::nullopt;
}

std::string DeepColoursChoices() {
    std::string names;
    for (const BuiltInColourMap& map : BuiltInColourMaps()) {
        names += std::string(map.name) + ", ";
    }
    // Each name was added with ", " after it, so cutting two characters turns "a, b, " into "a,
    // b".
    return "the colours are quilt (the quilt's palette), a map (" +
           names.substr(0, names.size() - 2) + ") or a file ending in .ggr or .map";
}

std::string BackgroundText(const Background& background) {
    switch (background.kind) {
        case Background::Kind::Transparent:
            return "transparent";
        case Background::Kind::Colour: {
            // Seven characters, as in "#0a141e" for 10, 20, 30, and the terminating null fill the
            // eight bytes.
            char text[8];
            std::snprintf(text, sizeof text, "#%02x%02x%02x", background.colour.red,
                          background.colour.green, background.colour.blue);
            return text;
        }
        case Background::Kind::FirstEntry:
            break;
    }
    return {};
}

std::string ReadColours(const std::string& text, DeepColours& value) {
    const std::optional<DeepColours> colours = DeepColoursNamed(text);
    if (!colours) {
        return DeepColoursChoices();
    }
    value = *colours;
    return {};
}

std::string ReadBackground(const std::string& text, Background& value) {
    const std::optional<Background> background = BackgroundNamed(text);
    if (!background) {
        std::string names;
        for (std::string_view name : BackgroundColourNames()) {
            names += std::string(name) + ", ";
        }
        return "the background is a colour's name (" + names.substr(0, names.size() - 2) +
               "), #rrggbb in hexadecimal, or transparent";
    }
    value = *background;
    return {};
}

DeepColoursFile ReadDeepColoursFile(const std::string& path) {
    const ColourMapFileRead file = ReadColourMapFile(path);
    DeepColoursFile read;
    // A failed read is tested before the parse result, and it alone sets `unreadable`; a file that
    // was read but holds no map gives its parse error with the flag left false.
    if (!file.io.ok()) {
        read.why = "cannot read " + path + ": " + DescribeStatus(file.io);
        read.unreadable = true;
    } else if (!file.read.colours) {
        read.why = path + ": " + file.read.error;
    } else {
        read.colours = *file.read.colours;
    }
    return read;
}

std::string LostDeepColoursMessage(const std::string& why) {
    return "The colours last chosen for Deep Picture cannot be used: " + why +
           ".\nDeep Picture starts with the map " + kDefaultDeepColours + " instead.";
}

ToneSettings DeepToneIn(Tone tone, double gamma, const DeepColours& colours,
                        const std::optional<ToneRamp>& fileColours,
                        const std::optional<Background>& background) {
    ToneSettings settings{tone, gamma};
    // Leaving here keeps the ramp and background at their defaults whatever colours were passed.
    if (tone == Tone::ProgramRule) {
        return settings;
    }
    switch (colours.kind) {
        case DeepColours::Kind::Quilt:
            settings.background = background.value_or(Background{});
            return settings;
        case DeepColours::Kind::Map:
            // The result is dereferenced unchecked, so a Map kind must carry a built-in map's
            // name, as DeepColoursNamed makes sure.
            settings.ramp = FindColourMap(colours.name)->colours;
            break;
        case DeepColours::Kind::File:
            settings.ramp = fileColours;
            break;
    }
    settings.background = background.value_or(Background{Background::Kind::Colour, Rgb{0, 0, 0}});
    return settings;
}

std::string ProgramToneColoursReason() {
    return "the program tone takes the quilt's own palette (its pictures hold the palette's "
           "indices)";
}

std::string ProgramToneBackgroundReason() {
    return "the program tone gives the empty cells their palette index as the program's own "
           "picture does";
}

}  // namespace mosaikon
