// Fuzz target: any command line for mosaikon-render (arguments separated by zero bytes, as no
// argument can hold one), read by its option model; what it accepts lies inside each check's
// bounds, and the quilt and the limits apply to a started quilt as the renderer applies them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/quilt_form.h"
#include "commands/small_forms.h"
#include "deep/deep_grow.h"
#include "deep/deep_picture_rows.h"
#include "display/colour_maps.h"
#include "fuzz_check.h"
#include "fuzz_state.h"
#include "records/deep_job.h"
#include "render/render_options.h"

namespace mosaikon {
namespace {

using fuzz::FuzzCheck;

// Zero bytes separate arguments rather than end them, so n of them give n + 1 arguments: the bytes
// a, 0, 0, b give "a", "" and "b". An empty input gives one empty argument, not an empty list.
std::vector<std::string> SplitArguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[k]));
        }
    }
    return args;
}

// One input in this many (every one in the corpus replay) is read by a new reader too, which
// costs as much as reading a few dozen command lines with the one kept.
constexpr std::size_t kNewReaderOneIn = 32;

bool SameReading(const ParsedOptions& a, const ParsedOptions& b) {
    return a.error == b.error && a.suggestHelp == b.suggestHelp && a.options == b.options;
}

// An option that was not given passes, and both bounds belong to the range. A floating-point NaN
// fails, since each comparison with it is false.
template <typename T>
bool Within(const std::optional<T>& value, T low, T high) {
    return !value || (*value >= low && *value <= high);
}

void CheckBounds(const RenderOptions& o) {
    FuzzCheck(Within(o.lambda, kLambdaMin, kLambdaMax) && Within(o.alpha, kAlphaMin, kAlphaMax) &&
                  Within(o.beta, kBetaMin, kBetaMax) && Within(o.gamma, kGammaMin, kGammaMax) &&
                  Within(o.omega, kOmegaMin, kOmegaMax) && Within(o.emm, kEmmMin, kEmmMax) &&
                  Within(o.size, kSizeMin, kSizeMax),
              "an accepted quilt value lies inside its form's bounds");
    FuzzCheck(Within(o.maxIterations, kMaxIterationsMin, kMaxIterationsMax) &&
                  Within<std::uint64_t>(o.deepIterations, 1, kDeepMaxIterations) &&
                  Within<std::uint32_t>(o.deepPeriod, 1, kDeepMaxPictureSide),
              "an accepted limit lies inside its bounds");
    FuzzCheck(Within(o.cells, kDeepMinCells, kDeepMaxCells) &&
                  Within<std::uint64_t>(o.trajectories, 1, kDeepMaxTrajectories) &&
                  Within<unsigned>(o.threads, 1, kDeepMaxThreads),
              "an accepted deep size lies inside its bounds");
    FuzzCheck(
        (!o.depth || *o.depth == 8 || *o.depth == 16) && Within<std::uint32_t>(o.supersample, 1, 4),
        "an accepted depth is 8 or 16 bits, a supersampling 1 to 4");
    if (!o.help && !o.version) {
        FuzzCheck((!o.maxIterations && !o.viewPeriod) || !o.deep,
                  "a run's limits are read only without --deep");
        FuzzCheck((!o.deepIterations && !o.deepPeriod) || o.deep,
                  "a deep picture's limits are read only with --deep");
        FuzzCheck(!o.colours ||
                      (o.colours->kind == DeepColours::Kind::Quilt) == (o.colours->name == "quilt"),
                  "only --colours quilt takes the quilt's palette");
        FuzzCheck(!o.colours || o.colours->kind != DeepColours::Kind::Map ||
                      FindColourMap(o.colours->name) != nullptr,
                  "an accepted map is a built-in one");
        FuzzCheck(
            o.tone != Tone::ProgramRule ||
                (!o.background && (!o.colours || o.colours->kind == DeepColours::Kind::Quilt)),
            "the program tone takes neither a map nor a background");
        FuzzCheck(!o.trajectoriesRange ||
                      o.trajectoriesRange->second <= o.trajectories.value_or(kDefaultTrajectories),
                  "an accepted range lies within the trajectories");
    }
}

// The quilt values applied as the Set Quilt form's OK applies them, on a started quilt (in the
// memory of `s`, kept from input to input).
void ApplyQuilt(const RenderOptions& o, QuiltState& s) {
    fuzz::StartQuilt(s, {.seed = o.seed.value_or(0.5), .pictureBlock = false});
    QuiltFormValues v = LoadQuiltForm(s);
    v.m_lambda = o.lambda.value_or(v.m_lambda);
    v.m_alpha = o.alpha.value_or(v.m_alpha);
    v.m_beta = o.beta.value_or(v.m_beta);
    v.m_gamma = o.gamma.value_or(v.m_gamma);
    v.m_omega = o.omega.value_or(v.m_omega);
    v.m_emm = o.emm.value_or(v.m_emm);
    v.m_size = o.size.value_or(v.m_size);
    ApplyQuiltForm(v, s);
    FuzzCheck(s.m_nGridSize >= kSizeMin && s.m_nGridSize <= kSizeMax,
              "an accepted quilt sets a grid size inside its bounds");
    if (o.viewPeriod) {
        ApplyViewPeriod(*o.viewPeriod, s);
    }
}

}  // namespace
}  // namespace mosaikon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    // Building the option model costs more than reading a command line with it: one reader
    // reads every input, and must read each as a new one does.
    static RenderOptionsReader reader;
    static QuiltState s;
    const std::vector<std::string> args = SplitArguments(data, size);
    const ParsedOptions parsed = reader.Read(args);
    const std::size_t draw =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size));
    if (fuzz::kEveryCheck || draw % kNewReaderOneIn == 0) {
        FuzzCheck(SameReading(ParseRenderOptions(args), parsed),
                  "the parser reads a command line the same way every time, whatever it read "
                  "before");
    }
    if (parsed.error.empty()) {
        CheckBounds(parsed.options);
        ApplyQuilt(parsed.options, s);
    }
    return 0;
}
