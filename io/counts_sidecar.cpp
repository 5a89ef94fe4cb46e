/*
 * Turns a counts file's job and identity into JSON text and reads such text back under strict
 * rules. ReadCountsSidecar bounds the length, ReadJson parses with StrictReading watching, small
 * helpers pick out members by type, and the values are then checked against each other. The
 * helpers treat a missing member and a wrongly typed one alike, so one test covers both. The
 * writer builds its text by hand, so its keys must stay those the reader looks up.
 */
#include "io/counts_sidecar.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/quilt_json.h"
#include "params/shortest_real.h"

namespace mosaikon {

namespace {

using Json = nlohmann::json;

// The version FormatCountsSidecar writes; the reader takes this one and the one below.
constexpr std::uint64_t kVersion = 2;
// Sidecars written before they held their counts' identity.
constexpr std::uint64_t kVersionWithoutIdentity = 1;
// The library skips a leading UTF-8 mark without complaint, so ReadJson looks for it before
// parsing.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Why the reader stopped: thrown from the parser's callback, which has no other way to end it.
struct Refusal {
    // Not owned: it is given string literals, which outlive the throw.
    const char* why;
};

// Watches the parse as it goes and stops it at what a strict reader of small texts must refuse
// and the library would take: nesting deeper than kCountsSidecarMaxDepth (bounding the memory
// and the work on any text), a key given twice (the library keeps the last), and objects of
// more than kCountsSidecarMaxMembers members.
class StrictReading {
  public:
    // Returns true throughout because false would not stop the parse, only drop the value. `depth`
    // counts from 0 at the outermost value, so a key of the outermost object is at 1 and the two
    // numbers of the range are at 2.
    bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                CheckDepth(depth);
                // An open object gets a set of its own, since the same key may stand in two
                // different objects.
                m_keys.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                m_keys.pop_back();
                break;
            case Json::parse_event_t::key:
                CheckDepth(depth);
                TakeKey(parsed.get_ref<const std::string&>());
                break;
            case Json::parse_event_t::array_start:
            case Json::parse_event_t::value:
                CheckDepth(depth);
                break;
            case Json::parse_event_t::array_end:
                break;
        }
        return true;
    }

  private:
    static void CheckDepth(int depth) {
        if (depth > kCountsSidecarMaxDepth) {
            throw Refusal{"it nests too deep"};
        }
    }
    void TakeKey(const std::string& key) {
        std::set<std::string>& keys = m_keys.back();
        // Tested before the insertion: 256 keys pass and the 257th is refused, whether new or
        // repeated.
        if (keys.size() == kCountsSidecarMaxMembers) {
            throw Refusal{"an object holds too many members"};
        }
        if (!keys.insert(key).second) {
            throw Refusal{"an object holds a key twice"};
        }
    }

    std::vector<std::set<std::string>> m_keys;  // of each object open, outermost first
};

// The whole text as one JSON value (RFC 8259: whitespace around it and nothing else).
std::optional<Json> ReadJson(std::string_view text, std::string& why) {
    // Catches an empty text as well as a blank one; these four characters are all that JSON counts
    // as whitespace.
    if (text.find_first_not_of(" \t\n\r") == std::string_view::npos) {
        why = "it is not JSON: it holds no value";
        return std::nullopt;
    }
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        why = "it is not JSON: it starts with a byte order mark";
        return std::nullopt;
    }
    try {
        // The last two arguments make the library throw on bad text and refuse comments. The fresh
        // StrictReading starts with no object open.
        return Json::parse(text.begin(), text.end(), StrictReading(), true, false);
    } catch (const Refusal& r) {
        why = r.why;
    } catch (const Json::parse_error& e) {
        why = "it is not JSON: it goes wrong at byte " + std::to_string(e.byte);
    } catch (const Json::out_of_range&) {
        // A literal such as 1e999 ends here.
        why = "it holds a number too large for a double";
    } catch (const Json::exception&) {
        why = "it is not JSON";
    }
    return std::nullopt;
}

// The pointer goes into `object`, so the document must outlive it. When the outermost value is an
// array or a number, every lookup gives nullptr, as if the member were missing.
const Json* Member(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found != object.end() ? &*found : nullptr;
}

// A whole non-negative integer of at most 2^64 - 1, written without a fraction or exponent.
std::optional<std::uint64_t> Unsigned(const Json* v) {
    // The library stores 5 as unsigned, -5 as signed, and 5.0 or 2^64 as a double, so this one
    // test refuses the last three.
    return v != nullptr && v->is_number_unsigned()
               ? std::optional<std::uint64_t>(v->get<std::uint64_t>())
               : std::nullopt;
}

std::optional<Quilt> QuiltIn(const Json& doc) {
    const Json* q = Member(doc, "quilt");
    return q != nullptr ? ReadQuiltJson(*q) : std::nullopt;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> RangeOf(const Json& doc) {
    const Json* r = Member(doc, "range");
    // The size is tested before indexing, because [] past the end of a const array is undefined.
    // Whether the two numbers are in order is not judged here.
    if (r == nullptr || !r->is_array() || r->size() != 2) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> first = Unsigned(&(*r)[0]);
    const std::optional<std::uint64_t> last = Unsigned(&(*r)[1]);
    if (!first || !last) {
        return std::nullopt;
    }
    return std::pair{*first, *last};
}

std::optional<CountsIdentity> IdentityOf(const Json& doc) {
    const std::optional<std::uint64_t> sum = Unsigned(Member(doc, "sum"));
    const std::optional<std::uint64_t> crc = Unsigned(Member(doc, "crc32"));
    // A wider value is refused, not cut: 4294967296 would become 0 in the cast below.
    if (!sum || !crc || *crc > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return CountsIdentity{*sum, static_cast<std::uint32_t>(*crc)};
}

}  // namespace

// Integers are written as plain digits, the form Unsigned demands on reading. The recorded steps
// follow from the job and are recomputed by the reader; the dtype is not read back.
std::string FormatCountsSidecar(const DeepJob& job, const CountsIdentity& identity) {
    std::string text = "{\n";
    text += "  \"format\": \"" + std::string(kCountsSidecarFormat) + "\",\n";
    text += "  \"version\": " + std::to_string(kVersion) + ",\n";
    text += "  \"quilt\": " + QuiltJson(job.quilt) + ",\n";
    text += "  \"seed\": " + ShortestReal(job.seed) + ",\n";
    text += "  \"cells\": " + std::to_string(job.cells) + ",\n";
    text += "  \"trajectories\": " + std::to_string(job.trajectories) + ",\n";
    text += "  \"iterations\": " + std::to_string(job.iterations) + ",\n";
    text += "  \"range\": [" + std::to_string(job.first) + ", " + std::to_string(job.last) + "],\n";
    text += "  \"recorded\": " + std::to_string(RecordedSteps(job)) + ",\n";
    text += "  \"sum\": " + std::to_string(identity.sum) + ",\n";
    text += "  \"crc32\": " + std::to_string(identity.crc32) + ",\n";
    text += "  \"dtype\": \"<u8\"\n";
    text += "}\n";
    return text;
}

std::optional<CountsSidecar> ReadCountsSidecar(std::string_view text, std::string& why) {
    if (text.size() > kCountsSidecarMaxBytes) {
        why = "it is too long for a counts sidecar";
        return std::nullopt;
    }
    const std::optional<Json> doc = ReadJson(text, why);
    if (!doc) {
        return std::nullopt;
    }
    const Json* format = Member(*doc, "format");
    const std::optional<std::uint64_t> version = Unsigned(Member(*doc, "version"));
    // An absent version is an empty optional, unequal to both constants, so it is refused here
    // too.
    if (format == nullptr || !format->is_string() ||
        format->get_ref<const std::string&>() != kCountsSidecarFormat ||
        (version != kVersion && version != kVersionWithoutIdentity)) {
        why = "it is not a counts sidecar of this version";
        return std::nullopt;
    }
    CountsSidecar sidecar;
    // In a version 1 text the sum and checksum are not looked at even when present, and the
    // identity stays empty.
    if (version == kVersion && !(sidecar.identity = IdentityOf(*doc))) {
        why = "it lacks its counts' sum or checksum, or holds them wrongly";
        return std::nullopt;
    }
    const std::optional<Quilt> quilt = QuiltIn(*doc);
    const std::optional<double> seed = JsonReal(Member(*doc, "seed"));
    const std::optional<std::uint64_t> cells = Unsigned(Member(*doc, "cells"));
    const std::optional<std::uint64_t> trajectories = Unsigned(Member(*doc, "trajectories"));
    const std::optional<std::uint64_t> iterations = Unsigned(Member(*doc, "iterations"));
    const std::optional<std::uint64_t> recorded = Unsigned(Member(*doc, "recorded"));
    const auto range = RangeOf(*doc);
    // The limit on cells has to be tested before the cast to 32 bits, where 4294967316 would turn
    // into 20.
    if (!quilt || !seed || !cells || !trajectories || !iterations || !recorded || !range ||
        *cells > kDeepMaxCells) {
        why = "it lacks the quilt, the seed, the sizes or the range, or holds them wrongly";
        return std::nullopt;
    }
    DeepJob& job = sidecar.job;
    job.quilt = *quilt;
    job.seed = *seed;
    job.cells = static_cast<std::uint32_t>(*cells);
    job.trajectories = *trajectories;
    job.iterations = *iterations;
    job.first = range->first;
    job.last = range->second;
    // Comes before the comparisons below, so RecordedSteps is taken only of a job that has passed.
    if (std::string problem = CheckDeepJob(job); !problem.empty()) {
        why = problem;
        return std::nullopt;
    }
    // The number is redundant on purpose: a range changed without its step count shows up here.
    if (*recorded != RecordedSteps(job)) {
        why = "its recorded steps are not those of its range";
        return std::nullopt;
    }
    // AddCountsFile refuses cells that sum past the recorded steps, so no counts file could ever
    // match such a sum.
    if (sidecar.identity && sidecar.identity->sum > *recorded) {
        why = "its counts' sum passes its recorded steps";
        return std::nullopt;
    }
    return sidecar;
}

std::optional<DeepJob> ParseCountsSidecar(std::string_view text, std::string& why) {
    // The identity is dropped here, so a merge that is to check the counts needs ReadCountsSidecar
    // itself.
    std::optional<CountsSidecar> sidecar = ReadCountsSidecar(text, why);
    return sidecar ? std::optional<DeepJob>(sidecar->job) : std::nullopt;
}

}  // namespace mosaikon
