/*
 * Turns the JSON text of a journey into a JourneyFile and back. Reading goes from the outside in:
 * ReadJourneyFile parses the text, ReadTop checks the top object and hands each list element to
 * ReadKeyframe, which ends with ReadSource. These helpers return an empty string for success and
 * otherwise the reason, and the first reason found ends the reading. Paths of sessions and
 * histories are only checked as text and stored; no file is opened here.
 */
#include "journey/journey_file.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "io/quilt_json.h"
#include "params/shortest_real.h"
#include "records/deep_job.h"

namespace mosaikon {

namespace {

using nlohmann::json;

// Messages count keyframes from 1, so index 0 is "keyframe 1".
std::string KeyframeName(std::size_t k) {
    return "keyframe " + std::to_string(k + 1);
}

// Both bounds are inclusive. A number written with a fraction or an exponent, such as 2.0, is a
// float to the JSON library and is refused even when its value is whole.
std::optional<std::uint64_t> WholeNumber(const json& v, std::uint64_t low, std::uint64_t high) {
    if (!v.is_number_integer()) {
        return std::nullopt;
    }
    if (v.is_number_unsigned()) {
        const std::uint64_t n = v.get<std::uint64_t>();
        return n >= low && n <= high ? std::optional<std::uint64_t>(n) : std::nullopt;
    }
    // The sign is tested before the casts: -1 would become 2^64 - 1, which a large enough `high`
    // would let through.
    const std::int64_t n = v.get<std::int64_t>();
    return n >= 0 && static_cast<std::uint64_t>(n) >= low && static_cast<std::uint64_t>(n) <= high
               ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(n))
               : std::nullopt;
}

std::string ReadPath(const json& v, const char* key, std::string& path) {
    if (!v.is_string()) {
        return std::string("its \"") + key + "\" must be a file name in quotes";
    }
    path = v.get<std::string>();
    if (path.empty() || path.size() > kMaxKeyframePathBytes ||
        path.find('\0') != std::string::npos) {
        return std::string("its \"") + key + "\" must name a file (1 to " +
               std::to_string(kMaxKeyframePathBytes) + " bytes, no zero byte)";
    }
    return {};
}

std::string ReadQuiltSource(const json& v, KeyframeSource& source) {
    const std::optional<Quilt> quilt = ReadQuiltJson(v);
    if (!quilt) {
        return "its \"quilt\" must be an object with a number for each of lambda, alpha, beta, "
               "gamma, omega, emm and shift";
    }
    if (std::string why = CheckDeepQuilt(*quilt); !why.empty()) {
        return "its quilt cannot be grown: " + why;
    }
    // The source is written only once both checks have passed.
    source.kind = KeyframeSource::Kind::Quilt;
    source.quilt = *quilt;
    return {};
}

// The one source of a keyframe, from whichever of its keys gives one.
std::string ReadSource(const json& key, KeyframeSource& source) {
    const bool quilt = key.contains("quilt");
    const bool session = key.contains("session");
    const bool history = key.contains("history");
    // The bools add up as integers: no source gives 0 and two give 2, both refused.
    if (quilt + session + history != 1) {
        return "it needs exactly one of \"quilt\", \"session\" and \"history\"";
    }
    // Unequal means one of the two keys stands without the other; `history` then tells which one
    // is missing.
    if (key.contains("entry") != history) {
        return history ? "its \"history\" needs an \"entry\": the entry's number, from 0"
                       : "an \"entry\" belongs with a \"history\"";
    }
    if (quilt) {
        return ReadQuiltSource(key["quilt"], source);
    }
    source.kind = session ? KeyframeSource::Kind::Session : KeyframeSource::Kind::History;
    if (std::string why = ReadPath(key[session ? "session" : "history"],
                                   session ? "session" : "history", source.path);
        !why.empty()) {
        return why;
    }
    if (history) {
        // The limit is 10000 * 100 = 1000000, so the cast to 32 bits below loses nothing.
        const std::optional<std::uint64_t> entry =
            WholeNumber(key["entry"], 0, kMaxKeyframes * 100);
        if (!entry) {
            return "its \"entry\" must be a whole number from 0";
        }
        source.entry = static_cast<std::uint32_t>(*entry);
    }
    return {};
}

std::string ReadKeyframe(const json& key, std::optional<double> previous, KeyframeEntry& entry) {
    if (!key.is_object()) {
        return "it must be an object";
    }
    // Unknown keys are refused before any value is read, so a misspelt "easing" is reported
    // instead of silently leaving the default.
    for (const auto& [name, value] : key.items()) {
        if (name != "time" && name != "easing" && name != "quilt" && name != "session" &&
            name != "history" && name != "entry") {
            return "it has a key \"" + name + "\" that a keyframe does not take";
        }
    }
    // The const operator[] of the JSON library needs the key to exist, so contains() is asked
    // first here and for the other keys.
    const std::optional<double> time = JsonReal(key.contains("time") ? &key["time"] : nullptr);
    if (!time || !(*time >= 0.0 && *time <= kMaxKeyframeTime)) {
        return "its \"time\" must be a number of seconds from 0 to 1000000";
    }
    // Strictly later: after a keyframe at 2 s, another at 2 s is refused. The first keyframe has
    // no previous time and may start anywhere in the range.
    if (previous && !(*time > *previous)) {
        return "its time must come after the keyframe before it (" + ShortestReal(*previous) +
               " s)";
    }
    entry.time = *time;
    if (key.contains("easing")) {
        const json& easing = key["easing"];
        const std::optional<Easing> named =
            easing.is_string() ? EasingNamed(easing.get<std::string>()) : std::nullopt;
        if (!named) {
            return "its \"easing\" must be \"linear\", \"smooth\" or \"spline\"";
        }
        entry.easing = *named;
    }
    return ReadSource(key, entry.source);
}

// Fills `file` as it goes, so after a failure it is partly filled; ReadJourneyFile then drops it.
// Keys left out keep the defaults of JourneyFile.
std::string ReadTop(const json& top, JourneyFile& file) {
    if (!top.is_object()) {
        return "a journey file holds one JSON object";
    }
    for (const auto& [name, value] : top.items()) {
        if (name != "keyframes" && name != "fps" && name != "frames" && name != "loop") {
            return "the key \"" + name +
                   "\" is not one of a journey's (keyframes, fps, frames, loop)";
        }
    }
    if (top.contains("loop")) {
        if (!top["loop"].is_boolean()) {
            return "\"loop\" must be true or false";
        }
        file.loop = top["loop"].get<bool>();
    }
    if (top.contains("fps")) {
        const std::optional<double> fps = JsonReal(&top["fps"]);
        if (!fps || !(*fps >= kMinFps && *fps <= kMaxFps)) {
            return "\"fps\" must be a number of frames a second from 1 to 240";
        }
        file.fps = *fps;
    }
    if (top.contains("frames")) {
        const std::optional<std::uint64_t> frames =
            WholeNumber(top["frames"], 2, kMaxJourneyFrames);
        if (!frames) {
            return "\"frames\" must be a whole number from 2 to " +
                   std::to_string(kMaxJourneyFrames);
        }
        file.frames = static_cast<std::uint32_t>(*frames);
    }
    const auto keys = top.find("keyframes");
    // The end is tested before the iterator is followed, and the size limit before any keyframe is
    // read or stored.
    if (keys == top.end() || !keys->is_array() || keys->size() < 2 ||
        keys->size() > kMaxKeyframes) {
        return "\"keyframes\" must be a list of 2 to " + std::to_string(kMaxKeyframes) +
               " keyframes";
    }
    std::optional<double> previous;
    for (std::size_t k = 0; k < keys->size(); ++k) {
        KeyframeEntry entry;
        if (std::string why = ReadKeyframe((*keys)[k], previous, entry); !why.empty()) {
            return KeyframeName(k) + ": " + why;
        }
        previous = entry.time;
        file.keyframes.push_back(std::move(entry));
    }
    return {};
}

}  // namespace

std::optional<JourneyFile> ReadJourneyFile(std::string_view text, std::string& why) {
    // The last argument turns exceptions off: malformed text gives a discarded value, tested next,
    // instead of a throw.
    const json top = json::parse(text.begin(), text.end(), nullptr, false);
    if (top.is_discarded()) {
        why = "not JSON";
        return std::nullopt;
    }
    JourneyFile file;
    // On success this also empties `why`, whatever the caller had in it.
    why = ReadTop(top, file);
    if (!why.empty()) {
        return std::nullopt;
    }
    return file;
}

// Settings that are unset, or a loop that is false, are left out, since the reader gives a missing
// key just that meaning. Times and fps go through ShortestReal, as numbers in text.
std::string FormatJourneyFile(const JourneyFile& file) {
    std::string text = "{\n";
    if (file.fps) {
        text += "  \"fps\": " + ShortestReal(*file.fps) + ",\n";
    }
    if (file.frames) {
        text += "  \"frames\": " + std::to_string(*file.frames) + ",\n";
    }
    if (file.loop) {
        text += "  \"loop\": true,\n";
    }
    text += "  \"keyframes\": [";
    for (std::size_t k = 0; k < file.keyframes.size(); ++k) {
        const KeyframeEntry& e = file.keyframes[k];
        // The comma goes before every keyframe but the first, as JSON allows none after the last.
        text += k == 0 ? "\n    {" : ",\n    {";
        text += "\"time\": " + ShortestReal(e.time) + ", \"easing\": \"" + NameOfEasing(e.easing) +
                "\", ";
        switch (e.source.kind) {
            case KeyframeSource::Kind::Quilt:
                text += "\"quilt\": " + QuiltJson(e.source.quilt);
                break;
            case KeyframeSource::Kind::Session:
                // dump() adds the quotes and escapes what JSON requires, so a backslash in a path
                // is written as two.
                text += "\"session\": " + json(e.source.path).dump();
                break;
            case KeyframeSource::Kind::History:
                // The entry is written for this kind alone, because ReadSource refuses an "entry"
                // without a "history".
                text += "\"history\": " + json(e.source.path).dump() +
                        ", \"entry\": " + std::to_string(e.source.entry);
                break;
        }
        text += '}';
    }
    text += "\n  ]\n}\n";
    return text;
}

}  // namespace mosaikon
