// The colours of a deep picture, its map and its background, read from names and files the same
// way for the renderer's --colours and --background and for the program's Deep Picture.
#pragma once

#include <optional>
#include <string>

#include "deep/deep_tone.h"

namespace mosaikon {

// The colours of a deep picture when nothing names them: a perceptual map, whose
// neighbouring entries differ little and evenly, so a smooth density prints smooth.
inline constexpr const char* kDefaultDeepColours = "magma";

// The colours of a deep picture: the quilt's own palette, a built-in map, or a colour map file
// (read when it is named).
struct DeepColours {
    enum class Kind { Quilt, Map, File };
    Kind kind = Kind::Quilt;
    std::string name;  // the map's name, or the file's path

    friend bool operator==(const DeepColours&, const DeepColours&) = default;
};

// "quilt", a built-in map's name, or a file's name ending in .ggr or .map; else nothing.
std::optional<DeepColours> DeepColoursNamed(const std::string& text);
// Why a name is none of those, as --colours says it.
std::string DeepColoursChoices();

// Each check returns why the text was refused, in the program's words, and leaves `value`
// alone; or returns an empty text with `value` read.
// "quilt", a built-in map's name, or a file's name ending in .ggr or .map.
std::string ReadColours(const std::string& text, DeepColours& value);
std::string ReadBackground(const std::string& text, Background& value);

// What the renderer's --background takes for the background: "transparent" or "#rrggbb"; empty
// for the ramp's entry 0, which the renderer gives the quilt's palette without --background.
std::string BackgroundText(const Background& background);

// A colour map file read whole, or why not: "cannot read PATH: ..." when the file cannot be
// read, "PATH: ..." when its text is no map.
struct DeepColoursFile {
    std::optional<ToneRamp> colours;
    std::string why;
    bool unreadable = false;
};
DeepColoursFile ReadDeepColoursFile(const std::string& path);

// What a start tells when the colours the profile keeps for Deep Picture cannot be had again
// (`why`: what could not be read, and why): the dialog takes the default map instead.
std::string LostDeepColoursMessage(const std::string& why);

// The tone made in the colours: a map's or a file's ramp (`fileColours`, already read) on the
// background given, black by default; the quilt's palette with its entry 0 by default. The
// program's tone takes neither.
ToneSettings DeepToneIn(Tone tone, double gamma, const DeepColours& colours,
                        const std::optional<ToneRamp>& fileColours,
                        const std::optional<Background>& background);

// Why the program tone takes no map and no background: its pictures hold the palette's indices.
std::string ProgramToneColoursReason();
std::string ProgramToneBackgroundReason();

}  // namespace mosaikon
