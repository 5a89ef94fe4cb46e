// What mosaikon-render is asked to do, each value typed and checked, and its command line read into
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/deep_colours.h"
#include "deep/deep_region.h"
#include "deep/deep_tone.h"
#include "journey/journey.h"
#include "records/quilt.h"

namespace mosaikon {

// A deep picture's sizes when the options do not set them.
inline constexpr std::uint32_t kDefaultCells = 1024;
inline constexpr std::uint64_t kDefaultTrajectories = 1024;
inline constexpr std::uint64_t kDefaultDeepIterations = 1'000'000'000;

// The largest --seed, and the least: every whole number up to it is a double of its own.
inline constexpr std::int64_t kRenderSeedLimit = std::int64_t{1} << 53;

// Video: a journey's frames as one MP4, WebM or animated WebP file.
enum class OutputKind { Bmp, Pcx, Png, GifLoop, Video };

struct RenderOutput {
    std::string path;
    OutputKind kind = OutputKind::Bmp;

    friend bool operator==(const RenderOutput&, const RenderOutput&) = default;
};

// Every value has passed its check when the command line was read. The quilt's fields passed
// the Set Quilt form's field checks; the whole form is still submitted when they are applied,
// as the other fields come from the quilt they are typed over.
struct RenderOptions {
    std::optional<double> seed;
    std::optional<double> lambda, alpha, beta, gamma, omega;
    std::optional<std::int16_t> emm;
    std::optional<std::uint16_t> size;
    std::optional<bool> offset;
    bool useRandom = false;
    std::optional<std::string> session;
    std::optional<std::int64_t> steps;
    // --iterations and --period of a run: the Iteration Status form's maximum and the view
    // period, as their dialogs take them.
    std::optional<std::uint32_t> maxIterations;
    std::optional<std::uint16_t> viewPeriod;
    std::optional<std::uint16_t> paletteSeed;
    std::vector<RenderOutput> outputs;
    std::optional<std::string> saveSession;
    bool info = false;
    bool progress = false;
    bool help = false;
    bool version = false;

    // The deep renderer's (--deep).
    bool deep = false;
    std::optional<std::uint32_t> cells;
    std::optional<std::uint64_t> trajectories;
    std::optional<unsigned> threads;
    std::optional<Tone> tone;
    std::optional<double> toneGamma;
    std::optional<ToneRange> range;
    std::optional<DeepColours> colours;
    std::optional<Background> background;
    std::optional<std::uint32_t> dpi;
    std::optional<std::string> counts;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> trajectoriesRange;
    std::vector<std::string> merge;
    // --iterations and --period with --deep: the recorded steps in all, and how often the
    // picture repeats the tile each way.
    std::optional<std::uint64_t> deepIterations;
    std::optional<std::uint32_t> deepPeriod;
    // --region: the part of the tile the picture shows, at the size of the whole one.
    std::optional<TileRegion> region;
    // --depth: the bits of a channel of the log and linear tones' PNG, 8 or 16.
    std::optional<unsigned> depth;
    // --supersample S: the counts grown in a grid S times finer each way, and each pixel
    // filtered from its S x S cells.
    std::optional<std::uint32_t> supersample;
    // --smooth, --smooth-radius R and --smooth-keep K: the sparse cells' counts spread into
    // veils before they are toned, the cells counted K times or more left as they are.
    bool smooth = false;
    std::optional<std::uint32_t> smoothRadius;
    std::optional<std::uint64_t> smoothKeep;

    // --loop: the frames of the colour loop that each -o FILE.gif holds.
    std::optional<int> loopFrames;

    // A contact sheet of random quilts (--sheet RxC), each grown as a small deep picture, and
    // its index (--sheet-index FILE.json).
    std::optional<std::pair<std::uint32_t, std::uint32_t>> sheet;
    std::optional<std::string> sheetIndex;
    // --vary: the sheet holds variations of the quilt the quilt options set, by --spread.
    bool vary = false;
    std::optional<double> spread;

    // A journey, with --deep: every frame a deep picture of the journey's quilt at its time,
    // written as the numbered PNG frames -o names (frames/%05d.png). One of --animate (a journey
    // file), --keyframes (pictures or sessions, evenly over --seconds) and --orbit (a loop about
    // the quilt the quilt options set: each listed real and its amplitude).
    std::optional<std::string> animate;
    std::vector<std::string> keyframes;
    std::vector<std::pair<std::string, double>> orbit;
    std::optional<double> seconds;
    std::optional<double> fps;
    std::optional<std::uint32_t> frames;
    std::optional<Easing> easing;
    std::optional<std::uint32_t> motionBlur;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> frameRange;
    // --encode FOLDER: the folder's PNG frames, in the order of their names, joined into the
    // videos -o names, at --fps.
    std::optional<std::string> encode;

    bool Journeys() const { return animate || !keyframes.empty() || !orbit.empty(); }

    bool SetsQuilt() const {
        return lambda || alpha || beta || gamma || omega || emm || size || offset;
    }
    // The quilt options as Set Quilt shows `quilt` (FormOfQuilt): its five reals, Emm and the
    // offset; the size stays.
    void TypeQuilt(const Quilt& quilt);

    friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

struct ParsedOptions {
    RenderOptions options;
    std::string error;  // empty when the command line could be read
    // Whether the message goes on to point at --help: not when it is a check of the quilt,
    // the run or the deep picture that the option's own words already explain.
    bool suggestHelp = false;
};

// Reads the arguments after the program's name. Options take their value as the next
// argument or after "=" (--seed=5); -o takes the next argument only. The first refusal, in
// the order of the arguments, is the one reported; then the rules between options; then
// --iterations and --period, read for a run or for --deep. With --help or --version only the
// values and unknown options are refused.
ParsedOptions ParseRenderOptions(const std::vector<std::string>& args);

class RenderCommandLine;

// Reads command lines one after another with one option model, built once (building it costs
// more than reading a short command line): each is read as ParseRenderOptions reads it.
class RenderOptionsReader {
  public:
    RenderOptionsReader();
    ~RenderOptionsReader();
    RenderOptionsReader(const RenderOptionsReader&) = delete;
    RenderOptionsReader& operator=(const RenderOptionsReader&) = delete;

    ParsedOptions Read(const std::vector<std::string>& args);

  private:
    std::unique_ptr<RenderCommandLine> m_commandLine;
};

// The text of --help, generated from the options.
std::string RenderUsage();

}  // namespace mosaikon
