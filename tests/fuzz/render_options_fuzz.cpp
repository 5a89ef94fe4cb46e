// Fuzz target: any command line for mosaikon-render (arguments separated by zero bytes, as no
// argument can hold one), read by its option parser, and the values it keeps as text read by
// the same forms the renderer hands them to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/hit_grid.h"
#include "fuzz_check.h"
#include "commands/quilt_form.h"
#include "params/random_new_quilt.h"
#include "commands/small_forms.h"
#include "records/crt_rand.h"
#include "render/render_options.h"

namespace mosaikon {
namespace {

using fuzz::FuzzCheck;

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

bool SameOptions(const RenderOptions& a, const RenderOptions& b) {
    const auto samePaths = [](const std::vector<RenderOutput>& x,
                              const std::vector<RenderOutput>& y) {
        if (x.size() != y.size()) {
            return false;
        }
        for (std::size_t k = 0; k < x.size(); ++k) {
            if (x[k].path != y[k].path || x[k].kind != y[k].kind) {
                return false;
            }
        }
        return true;
    };
    return a.seed == b.seed && a.lambda == b.lambda && a.alpha == b.alpha && a.beta == b.beta &&
           a.gamma == b.gamma && a.omega == b.omega && a.emm == b.emm && a.size == b.size &&
           a.offset == b.offset && a.iterations == b.iterations && a.useRandom == b.useRandom &&
           a.session == b.session && a.steps == b.steps && a.period == b.period &&
           a.paletteSeed == b.paletteSeed && samePaths(a.outputs, b.outputs) &&
           a.saveSession == b.saveSession && a.info == b.info && a.progress == b.progress &&
           a.help == b.help && a.version == b.version;
}

// The texts the renderer types into the Set Quilt form, the Iteration Status form and the
// period dialog, on a started quilt as the renderer has it.
void ApplyTexts(const RenderOptions& o) {
    crt::srand(1);
    QuiltState s(o.seed.value_or(0.5));
    AllocGrid(s, kGridCapacity);
    RandomNewQuilt(s);
    QuiltFormText text = FormatQuiltForm(LoadQuiltForm(s));
    for (const auto& [option, field] :
         {std::pair{&o.lambda, &text.lambda}, std::pair{&o.alpha, &text.alpha},
          std::pair{&o.beta, &text.beta}, std::pair{&o.gamma, &text.gamma},
          std::pair{&o.omega, &text.omega}, std::pair{&o.emm, &text.emm},
          std::pair{&o.size, &text.size}}) {
        if (*option) {
            *field = **option;
        }
    }
    if (!SubmitQuiltForm(text, s)) {
        FuzzCheck(s.m_nGridSize >= kSizeMin && s.m_nGridSize <= kSizeMax,
                  "an accepted form sets a grid size inside its bounds");
    }
    if (o.iterations) {
        std::uint32_t maximum = 0;
        if (!ReadUInt32Field(kIdcMaxIterations, *o.iterations, kMaxIterationsMin, kMaxIterationsMax,
                             maximum)) {
            FuzzCheck(maximum >= kMaxIterationsMin && maximum <= kMaxIterationsMax,
                      "an accepted maximum lies inside its bounds");
        }
    }
    if (o.period) {
        std::uint16_t period = 0;
        if (!ReadViewPeriod(*o.period, period)) {
            ApplyViewPeriod(period, s);
        }
    }
}

}  // namespace
}  // namespace mosaikon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    const std::vector<std::string> args = SplitArguments(data, size);
    const ParsedOptions parsed = ParseRenderOptions(args);
    const ParsedOptions again = ParseRenderOptions(args);
    FuzzCheck(parsed.error == again.error && SameOptions(parsed.options, again.options),
              "the parser reads a command line the same way every time");
    if (parsed.error.empty()) {
        ApplyTexts(parsed.options);
    }
    return 0;
}
