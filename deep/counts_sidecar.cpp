/*
 * Writes a deep job as a small JSON text and reads such a text back into a job. The formatter
 * builds the text by hand, and the parser narrows down in stages: length, syntax, format and
 * version, members, then the finished job through CheckDeepJob. The recorded step count has no
 * field of its own in the job; it is written from RecordedSteps and compared with it again on
 * reading. A text that fails at any stage gives nullopt, and the job is returned only when all of
 * them pass.
 */
#include "deep/counts_sidecar.h"

#include <charconv>

#include "deep/json_value.h"

namespace mosaikon {

namespace {

constexpr std::uint64_t kVersion = 1;

std::string Shortest(double v) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, v);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// A missing key gives the same nullopt as a value that Real() refuses, so callers need one test
// for both.
std::optional<double> RealMember(const JsonValue& object, std::string_view key) {
    const JsonValue* v = object.Member(key);
    return v != nullptr ? v->Real() : std::nullopt;
}

std::optional<std::uint64_t> UnsignedMember(const JsonValue& object, std::string_view key) {
    const JsonValue* v = object.Member(key);
    return v != nullptr ? v->Unsigned() : std::nullopt;
}

std::optional<DeepQuilt> QuiltOf(const JsonValue& doc) {
    const JsonValue* q = doc.Member("quilt");
    if (q == nullptr || q->kind != JsonValue::Kind::Object) {
        return std::nullopt;
    }
    DeepQuilt quilt;
    // These keys must match the ones FormatCountsSidecar writes: a parameter added on one side
    // only would not survive the round trip.
    const std::pair<const char*, double DeepQuilt::*> named[] = {
        {"lambda", &DeepQuilt::lambda}, {"alpha", &DeepQuilt::alpha}, {"beta", &DeepQuilt::beta},
        {"gamma", &DeepQuilt::gamma},   {"omega", &DeepQuilt::omega}, {"emm", &DeepQuilt::emm},
        {"shift", &DeepQuilt::shift},
    };
    for (const auto& [key, field] : named) {
        const std::optional<double> v = RealMember(*q, key);
        if (!v) {
            return std::nullopt;
        }
        quilt.*field = *v;
    }
    return quilt;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> RangeOf(const JsonValue& doc) {
    const JsonValue* r = doc.Member("range");
    // The size is tested before the two items are indexed. Whether the first number is below the
    // second is not tested here.
    if (r == nullptr || r->kind != JsonValue::Kind::Array || r->items.size() != 2) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> first = r->items[0].Unsigned();
    const std::optional<std::uint64_t> last = r->items[1].Unsigned();
    if (!first || !last) {
        return std::nullopt;
    }
    return std::pair{*first, *last};
}

}  // namespace

std::string FormatCountsSidecar(const DeepJob& job) {
    const DeepQuilt& q = job.quilt;
    std::string text = "{\n";
    text += "  \"format\": \"" + std::string(kCountsSidecarFormat) + "\",\n";
    text += "  \"version\": " + std::to_string(kVersion) + ",\n";
    text += "  \"quilt\": {\"lambda\": " + Shortest(q.lambda) +
            ", \"alpha\": " + Shortest(q.alpha) + ", \"beta\": " + Shortest(q.beta) +
            ", \"gamma\": " + Shortest(q.gamma) + ", \"omega\": " + Shortest(q.omega) +
            ", \"emm\": " + Shortest(q.emm) + ", \"shift\": " + Shortest(q.shift) + "},\n";
    text += "  \"seed\": " + Shortest(job.seed) + ",\n";
    text += "  \"cells\": " + std::to_string(job.cells) + ",\n";
    text += "  \"trajectories\": " + std::to_string(job.trajectories) + ",\n";
    text += "  \"iterations\": " + std::to_string(job.iterations) + ",\n";
    // The second number is one past the end, as in GrowDeep: [0, 100] covers trajectories 0 to 99.
    text += "  \"range\": [" + std::to_string(job.first) + ", " + std::to_string(job.last) + "],\n";
    text += "  \"recorded\": " + std::to_string(RecordedSteps(job)) + ",\n";
    text += "  \"dtype\": \"<u8\"\n";
    text += "}\n";
    return text;
}

std::optional<DeepJob> ParseCountsSidecar(std::string_view text, std::string& why) {
    if (text.size() > kCountsSidecarMaxBytes) {
        why = "it is too long for a counts sidecar";
        return std::nullopt;
    }
    const std::optional<JsonValue> doc = ParseJson(text, why);
    if (!doc) {
        return std::nullopt;
    }
    const JsonValue* format = doc->Member("format");
    // A missing version is an empty optional, which never equals kVersion, so it is refused like a
    // wrong one.
    if (format == nullptr || format->kind != JsonValue::Kind::String ||
        format->text != kCountsSidecarFormat || UnsignedMember(*doc, "version") != kVersion) {
        why = "it is not a counts sidecar of this version";
        return std::nullopt;
    }
    const std::optional<DeepQuilt> quilt = QuiltOf(*doc);
    const std::optional<double> seed = RealMember(*doc, "seed");
    const std::optional<std::uint64_t> cells = UnsignedMember(*doc, "cells");
    const std::optional<std::uint64_t> trajectories = UnsignedMember(*doc, "trajectories");
    const std::optional<std::uint64_t> iterations = UnsignedMember(*doc, "iterations");
    const std::optional<std::uint64_t> recorded = UnsignedMember(*doc, "recorded");
    const auto range = RangeOf(*doc);
    // The bound on cells keeps the later cast to 32 bits exact; without it 4294967297 would turn
    // into 1.
    if (!quilt || !seed || !cells || !trajectories || !iterations || !recorded || !range ||
        *cells > kDeepMaxCells) {
        why = "it lacks the quilt, the seed, the sizes or the range, or holds them wrongly";
        return std::nullopt;
    }
    DeepJob job;
    job.quilt = *quilt;
    job.seed = *seed;
    job.cells = static_cast<std::uint32_t>(*cells);
    job.trajectories = *trajectories;
    job.iterations = *iterations;
    job.first = range->first;
    job.last = range->second;
    if (std::string problem = CheckDeepJob(job); !problem.empty()) {
        why = problem;
        return std::nullopt;
    }
    // The count follows from the other members, so a range changed without it is caught here.
    if (*recorded != RecordedSteps(job)) {
        why = "its recorded steps are not those of its range";
        return std::nullopt;
    }
    return job;
}

}  // namespace mosaikon
