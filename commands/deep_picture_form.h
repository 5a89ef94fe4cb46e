// The Deep Picture dialog's form: its values and texts, their checks, the picture's size as the
// fields change, and the job the values order for the current quilt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/deep_colours.h"
#include "deep/deep_region.h"
#include "deep/deep_tone.h"
#include "engine/quilt_state.h"
#include "params/dialog_text.h"
#include "records/deep_job.h"

namespace mosaikon {

// Control ids of the Deep Picture dialog, in the order its fields are checked.
inline constexpr int kIdcDeepCells = 150;
inline constexpr int kIdcDeepSteps = 151;
inline constexpr int kIdcDeepPeriod = 152;
inline constexpr int kIdcDeepTone = 153;
inline constexpr int kIdcDeepGamma = 154;
inline constexpr int kIdcDeepDpi = 155;
inline constexpr int kIdcDeepFile = 156;
inline constexpr int kIdcDeepColours = 157;
inline constexpr int kIdcDeepBackground = 158;
inline constexpr int kIdcDeepRegion = 159;
inline constexpr int kIdcDeepDepth = 160;
inline constexpr int kIdcDeepSupersample = 161;
// Read after the gamma.
inline constexpr int kIdcDeepRange = 162;
inline constexpr int kIdcDeepSmooth = 163;

// Every deep picture of the program grows the renderer's default number of trajectories from
// seed 0: the same quilt and values always give the same picture, the one that
// `mosaikon-render --deep --session FILE --seed 0` gives with the same values.
inline constexpr std::uint64_t kDeepPictureTrajectories = 1024;
inline constexpr double kDeepPictureSeed = 0.0;

// The colours of a first picture: the renderer's default map on black.
inline const Background kDeepDefaultBackground{Background::Kind::Colour, Rgb{0, 0, 0}};

// The choices of the colours and the background, passed through the form as they are. A
// background of the ramp's entry 0 is the quilt palette's own, as the renderer gives it without
// --background; `fileColours` holds a file's map, read when it was chosen.
struct DeepColourChoice {
    DeepColours colours{DeepColours::Kind::Map, kDefaultDeepColours};
    std::optional<ToneRamp> fileColours;
    Background background = kDeepDefaultBackground;
};

struct DeepPictureValues {
    std::uint32_t cells = 1024;
    std::uint64_t iterations = 1'000'000'000;  // the recorded steps of all trajectories
    std::uint32_t period = 1;
    Tone tone = Tone::Log;
    double gamma = 1.0;
    ToneRange range = kAutoRange;  // the log and linear tones' exposure
    std::uint32_t dpi = 300;
    std::string file;
    DeepColourChoice colour;
    // Only this part of the tile, its picture 2 cells pixels its longer side, at no period.
    std::optional<TileRegion> region;
    // The file's bits a channel, and the cells a side each pixel is averaged from, grown in a
    // grid that many times finer: the log and linear tones' (the program's takes 8 and 1).
    unsigned depth = 8;
    std::uint32_t supersample = 1;
    // The sparse cells' counts spread before they are toned, as the renderer's --smooth spreads
    // them (its default radius and kept count): not for the program's tone or a region.
    bool smooth = false;
};

struct DeepPictureText {
    std::string cells;
    std::string iterations;
    std::string period;
    Tone tone = Tone::Log;
    unsigned depth = 8;  // chosen from lists, passed through
    std::uint32_t supersample = 1;
    bool smooth = false;  // a check box, passed through
    std::string gamma;
    std::string range;  // "auto", "max" or "LO:HI"
    std::string dpi;
    std::string file;
    DeepColourChoice colour;
    std::optional<TileRegion> region;  // the part of the tile chosen, passed through
};

DeepPictureText FormatDeepPictureForm(const DeepPictureValues& v);

// The largest period for a grid of `cells` cells: the picture is at most 65535 pixels a side.
std::uint32_t MaxDeepPeriod(std::uint32_t cells);

// The region of the picture of `tile` that `cells` order: 2 cells pixels its longer side.
DeepRegion DeepPictureRegion(const TileRegion& tile, std::uint32_t cells);

// Reads the fields in the order of their ids: cells (20 to 8192, and few enough for a region's
// grid when a region is chosen), recorded steps (1 to 10^13), period (1 to MaxDeepPeriod of
// the cells; not read for a region, which takes none), gamma (0.1 to 10, read only for the log and
// linear tones, which use it), the exposure ("auto", "max" or LO:HI percentiles, read only for
// the log and linear tones), the colours and background (the program tone takes only the quilt's
// palette and its entry 0), the depth and supersampling (read only for the log and linear tones;
// the cells times the supersampling at most 8192, checked with the cells), DPI (1 to 100000), file
// (not blank; ".png" added to a name without an extension). The first failure is returned and
// `values` left as it was.
std::optional<FieldFailure> ReadDeepPictureForm(const DeepPictureText& text,
                                                DeepPictureValues& values);

// The file as it will be written: a name without an extension gets ".png".
std::string DeepPictureFilePath(const std::string& text);

// The tone gamma's range in the words of the program's range message, each bound written as a
// person writes it ("10", where the Set Quilt form of a real writes "10." and the sentence
// would end twice). The renderer's --tone-gamma says the same.
std::string ToneGammaRangeMessage();

// Whether the file's folder takes a new file: checked before the growing starts, so an hour's
// growing is not lost to a folder that is missing. Empty when it does, else the refusal of the
// file field.
std::optional<FieldFailure> CheckDeepPictureFolder(const std::string& path);

// Whether the file can be written where it is, as its write at the end will find it: its
// folder takes a new file (CheckDeepPictureFolder) and a file already there may be replaced
// (it may be written, a link to it can be followed, its folder lets this user replace it).
// Both the renderer and the Deep Picture dialog ask it before anything grows. Empty when it
// can, else the refusal of the file field.
std::optional<FieldFailure> CheckDeepPictureFile(const std::string& path);

// "2048 x 2048 pixels, 17.3 x 17.3 cm at 300 DPI" and the memory its counts take, on a second
// line, from the texts as they stand; empty while the cells or the period are no valid number,
// the print size left out while the DPI is none. A region's picture is its own width and
// height, its counts its own cells.
std::string DeepPictureSizeText(const DeepPictureText& text);

// The tone the values make the picture in, as the renderer makes it with the same --tone,
// --tone-gamma, --range, --colours and --background.
ToneSettings DeepPictureTone(const DeepPictureValues& v);

// The job that the values order for the quilt: its map, seed 0, all trajectories, in the grid
// of the cells times the supersampling.
DeepJob DeepPictureJob(const Quilt& quilt, const DeepPictureValues& v);

// Why the quilt cannot be grown as a deep picture, as the message says it; empty when it can.
std::string DeepQuiltRefusal(const Quilt& quilt);

}  // namespace mosaikon
