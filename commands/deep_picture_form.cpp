/*
 * Converts between the Deep Picture dialog's texts and its typed values, and turns those values
 * into a job and a tone. ReadDeepPictureForm checks the fields in order and stops at the first
 * refusal, which names the field to correct. CheckDeepPictureFile and CheckDeepPictureFolder then
 * ask the file system about the target, which the form reader does not do. DeepPictureSizeText
 * works on the raw texts, so it can describe a form that is still incomplete. Regions are worked
 * out in the picture's own pixels first and scaled for supersampling afterwards, in the checks as
 * in the size text.
 */
#include "commands/deep_picture_form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "commands/deep_colours.h"
#include "commands/deep_picture_task.h"
#include "deep/deep_picture_rows.h"
#include "deep/deep_png.h"
#include "deep/print_rows.h"
#include "engine/quilt_state.h"
#include "io/file_replacement.h"
#include "io/io_status.h"

namespace mosaikon {

namespace {

namespace fs = std::filesystem;

FieldFailure Refusal(int id, FieldFailureKind kind, std::string message) {
    return FieldFailure{id, kind, std::move(message)};
}

// A whole number in [low, high] or nothing, for the size text, which never complains.
std::optional<std::uint64_t> WholeIn(const std::string& text, std::uint64_t low,
                                     std::uint64_t high) {
    std::uint64_t value = 0;
    // A returned failure means the text did not read. Its message is dropped, so the field id 0 is
    // never shown.
    if (ReadUInt64Field(0, text, low, high, value)) {
        return std::nullopt;
    }
    return value;
}

bool UsesGamma(Tone tone) {
    return tone != Tone::ProgramRule;
}

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

std::string MemorySize(std::uint64_t bytes) {
    char text[48];
    // 131072 bytes print as "128 kB" and 33554432 as "32 MB". The switch comes at 1048576 bytes,
    // and one byte less still prints as "1024 kB".
    if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    }
    return text;
}

}  // namespace

DeepPictureText FormatDeepPictureForm(const DeepPictureValues& v) {
    DeepPictureText t;
    t.cells = FormatWhole(v.cells);
    t.iterations = FormatWhole(static_cast<std::int64_t>(v.iterations));
    t.period = FormatWhole(v.period);
    t.tone = v.tone;
    t.gamma = FormatPlainReal(v.gamma);
    t.range = NameOfToneRange(v.range);
    t.dpi = FormatWhole(v.dpi);
    t.file = v.file;
    t.colour = v.colour;
    t.region = v.region;
    t.depth = v.depth;
    t.supersample = v.supersample;
    t.smooth = v.smooth;
    return t;
}

std::uint32_t MaxDeepPeriod(std::uint32_t cells) {
    // The largest period is the side limit divided by one tile's side, rounded down: with a limit
    // of 65535 and a tile of 2000 pixels it is 32. A side of 0 is caught before the division, and
    // the result is at least 1 so that the period field's range from 1 is not empty.
    const std::uint64_t tile = DeepPictureSide(cells, 1);
    return tile == 0
               ? 1
               : static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kDeepMaxPictureSide / tile));
}

std::optional<FieldFailure> ReadDeepPictureForm(const DeepPictureText& text,
                                                DeepPictureValues& values) {
    // Work goes into a copy that is stored back at the very end, so a refusal at any field leaves
    // `values` untouched. Fields that the chosen tone or region does not use keep their earlier
    // values in the copy.
    DeepPictureValues v = values;
    std::uint64_t n = 0;
    if (auto f = ReadUInt64Field(kIdcDeepCells, text.cells, kDeepMinCells, kDeepMaxCells, n)) {
        return f;
    }
    v.cells = static_cast<std::uint32_t>(n);
    // The program's tone writes palette indices, which take neither.
    v.depth = text.tone == Tone::ProgramRule ? 8 : text.depth;
    v.supersample = text.tone == Tone::ProgramRule ? 1 : text.supersample;
    // Smoothing is switched off without a refusal for the program tone and for a shown region.
    v.smooth = text.smooth && text.tone != Tone::ProgramRule && !text.region;
    // The field's own range covers the cells alone, so the product needs this second check, made
    // in 64 bits. With 4096 cells and 4 samples the counts would be 16384 a side, over 8192, and
    // the message offers 8192 / 4 = 2048.
    if (std::uint64_t{v.cells} * v.supersample > kDeepMaxCells) {
        return Refusal(kIdcDeepCells, FieldFailureKind::kRange,
                       "With " + std::to_string(v.supersample) + " x " +
                           std::to_string(v.supersample) + " samples a pixel the counts grow in " +
                           std::to_string(std::uint64_t{v.cells} * v.supersample) +
                           " cells a side, more than 8192. Please enter at most " +
                           std::to_string(kDeepMaxCells / v.supersample) + " cells.");
    }
    if (auto f =
            ReadUInt64Field(kIdcDeepSteps, text.iterations, 1, kDeepMaxIterations, v.iterations)) {
        return f;
    }
    // With a region the period text is not read at all, so a bad entry there cannot block the
    // form. The region is checked at its supersampled size, the one its counts grow in.
    if (text.region) {
        if (const std::string why = CheckDeepRegion(
                SupersampledRegion(DeepPictureRegion(*text.region, v.cells), v.supersample));
            !why.empty()) {
            return Refusal(kIdcDeepCells, FieldFailureKind::kRange,
                           "The shown region cannot be grown at " + text.cells + " cells: " + why +
                               ". Please enter fewer cells.");
        }
    } else if (auto f =
                   ReadUInt64Field(kIdcDeepPeriod, text.period, 1, MaxDeepPeriod(v.cells), n)) {
        return f;
    } else {
        v.period = static_cast<std::uint32_t>(n);
    }
    v.region = text.region;
    v.tone = text.tone;
    if (UsesGamma(v.tone)) {
        if (auto f =
                ReadRealField(kIdcDeepGamma, text.gamma, kMinToneGamma, kMaxToneGamma, v.gamma)) {
            // Only the out-of-range message is replaced; other failures keep the field reader's
            // own words.
            if (f->kind == FieldFailureKind::kRange) {
                f->message = ToneGammaRangeMessage();
            }
            return f;
        }
    }
    // Other tones skip the range text, so whatever stands in that field is not refused and the
    // earlier range is kept.
    if (v.tone == Tone::Log || v.tone == Tone::Linear) {
        const std::optional<ToneRange> range = ToneRangeNamed(text.range);
        if (!range) {
            return Refusal(kIdcDeepRange, FieldFailureKind::kRange,
                           "Please enter auto, max, or two percentiles LO:HI from 0 to 100, LO "
                           "below HI (as 0.5:99.5).");
        }
        v.range = *range;
    }
    if (v.tone == Tone::ProgramRule) {
        // Makes a sentence of a reason by raising its first letter and adding a full stop, so the
        // reason must not be empty. The cast to unsigned char is needed because std::toupper is
        // undefined for negative values other than EOF.
        const auto sentence = [](std::string reason) {
            reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
            return reason + ".";
        };
        // Unlike depth, supersampling and smoothing, which are adjusted silently, colours or a
        // background that the program tone cannot take are refused.
        if (text.colour.colours.kind != DeepColours::Kind::Quilt) {
            return Refusal(kIdcDeepColours, FieldFailureKind::kRange,
                           sentence(ProgramToneColoursReason()));
        }
        if (text.colour.background.kind != Background::Kind::FirstEntry) {
            return Refusal(kIdcDeepBackground, FieldFailureKind::kRange,
                           sentence(ProgramToneBackgroundReason()));
        }
    }
    v.colour = text.colour;
    if (auto f = ReadUInt64Field(kIdcDeepDpi, text.dpi, kDeepMinDpi, kDeepMaxDpi, n)) {
        return f;
    }
    v.dpi = static_cast<std::uint32_t>(n);
    if (IsBlank(text.file)) {
        // Shown with the exclamation icon, as a value the field cannot take.
        return Refusal(kIdcDeepFile, FieldFailureKind::kRange,
                       "Please enter the name of the picture's file.");
    }
    v.file = DeepPictureFilePath(text.file);
    // The only write to the caller's values, made once every check has passed.
    values = v;
    return std::nullopt;
}

std::string DeepPictureFilePath(const std::string& text) {
    // Anything after the last dot counts as an extension: "Star" becomes "Star.png", but "Star
    // 1.5" already has the extension ".5" and stays as it is.
    return fs::path(text).has_extension() ? text : text + ".png";
}

std::string ToneGammaRangeMessage() {
    return "Please enter a number between " + FormatPlainReal(kMinToneGamma) + " and " +
           FormatPlainReal(kMaxToneGamma) + ".";
}

std::optional<FieldFailure> CheckDeepPictureFolder(const std::string& path) {
    std::error_code error;
    // A bare name such as "Star.png" has an empty parent path; making it absolute first gives the
    // folder checks below a real folder to probe. The error code overload reports a failure
    // without throwing a filesystem error.
    const fs::path file = fs::absolute(fs::path(path), error);
    if (ProbeTarget(file.string()).folder) {
        return Refusal(kIdcDeepFile, FieldFailureKind::kRange,
                       file.string() + " is a folder. Please enter the name of a file.");
    }
    const fs::path folder = file.parent_path();
    const WriteTarget place = ProbeTarget(folder.string());
    if (!place.folder) {
        return Refusal(kIdcDeepFile, FieldFailureKind::kRange,
                       "The folder " + folder.string() + " does not exist.");
    }
    // Asked after the folder is known to exist, so that a missing folder gets its own message.
    if (!place.takesNewFiles) {
        return Refusal(kIdcDeepFile, FieldFailureKind::kRange,
                       "No file can be written in the folder " + folder.string() + ".");
    }
    return std::nullopt;
}

std::optional<FieldFailure> CheckDeepPictureFile(const std::string& path) {
    // A file that can be replaced needs no further checks. The probes below find the reason when
    // it cannot.
    if (CanReplaceFile(path)) {
        return std::nullopt;
    }
    // The folder's troubles are told before the file's, since they would explain the file's as
    // well.
    if (std::optional<FieldFailure> folder = CheckDeepPictureFolder(path)) {
        return folder;
    }
    const WriteTarget target = ProbeTarget(path);
    if (!target.status.ok()) {
        return Refusal(kIdcDeepFile, FieldFailureKind::kRange,
                       path + " cannot be replaced: " + DescribeStatus(target.status) + ".");
    }
    if (target.exists) {
        return Refusal(kIdcDeepFile, FieldFailureKind::kRange,
                       target.special
                           ? path + " cannot be written: access denied."
                           : path +
                                 " cannot be replaced: its folder does not let this user "
                                 "replace it.");
    }
    // Reached when nothing stands at the path yet and its folder takes new files.
    return std::nullopt;
}

DeepRegion DeepPictureRegion(const TileRegion& tile, std::uint32_t cells) {
    // The cells are doubled, so 1024 cells pass 2048. Supersampling is left to the callers,
    // because the width and height returned here are also the pixels that the size text shows.
    return DeepRegionOfPicture(tile, 2 * cells);
}

namespace {

// "W x H pixels, a x b cm at D DPI", the print size left out while the DPI is no number.
std::string PixelsAndPrint(std::uint64_t width, std::uint64_t height, const std::string& dpi) {
    std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (const auto d = WholeIn(dpi, kDeepMinDpi, kDeepMaxDpi)) {
        char print[96];
        // Pixels divided by dots per inch give inches, and 2.54 turns those into centimetres: 3000
        // pixels at 300 DPI are 25.4 cm.
        const auto cm = [&](std::uint64_t pixels) {
            return static_cast<double>(pixels) / static_cast<double>(*d) * 2.54;
        };
        std::snprintf(print, sizeof print, ", %.1f x %.1f cm at %llu DPI", cm(width), cm(height),
                      static_cast<unsigned long long>(*d));
        size += print;
    }
    return size;
}

// "", or how a supersampled picture's counts grow.
std::string SamplesText(std::uint32_t supersample) {
    return supersample > 1 ? ", " + std::to_string(supersample) + " x " +
                                 std::to_string(supersample) + " cells a pixel"
                           : std::string();
}

std::string RegionSizeText(const TileRegion& tile, std::uint32_t cells, std::uint32_t supersample,
                           const std::string& dpi) {
    const DeepRegion region = DeepPictureRegion(tile, cells);
    const std::string pixels =
        std::to_string(region.width) + " x " + std::to_string(region.height) + " pixels";
    // The region is checked twice: first at the picture's own size, then at the supersampled one.
    // A refusal in the second check also names the samples, since they are what made the region
    // fail.
    if (const std::string why = CheckDeepRegion(region); !why.empty()) {
        return pixels + ": " + why;
    }
    const DeepRegion fine = SupersampledRegion(region, supersample);
    if (const std::string why = CheckDeepRegion(fine); !why.empty()) {
        return pixels + SamplesText(supersample) + ": " + why;
    }
    const std::uint64_t countBytes = RegionGrid(fine).size() * sizeof(std::uint64_t);
    return PixelsAndPrint(region.width, region.height, dpi) + "\nThe counts take " +
           MemorySize(countBytes) + " of memory" + SamplesText(supersample) + ".";
}

}  // namespace

std::string DeepPictureSizeText(const DeepPictureText& text) {
    const auto cells = WholeIn(text.cells, kDeepMinCells, kDeepMaxCells);
    // The same rule as in ReadDeepPictureForm, so the size shown matches the picture that would be
    // ordered.
    const std::uint32_t supersample = text.tone == Tone::ProgramRule ? 1 : text.supersample;
    if (cells && text.region) {
        return RegionSizeText(*text.region, static_cast<std::uint32_t>(*cells), supersample,
                              text.dpi);
    }
    // The bound is wider than MaxDeepPeriod, so a period too large for these cells still reads and
    // gets the "more than 65535" text below instead of an empty one.
    const auto period = WholeIn(text.period, 1, kDeepMaxPictureSide);
    if (!cells || !period) {
        return {};
    }
    const std::uint64_t side =
        DeepPictureSide(static_cast<std::uint32_t>(*cells), static_cast<std::uint32_t>(*period));
    if (side > kDeepMaxPictureSide) {
        return std::to_string(side) + " x " + std::to_string(side) +
               " pixels: more than 65535 a side";
    }
    // The memory depends on cells and samples, not on the period: 1024 cells at 2 samples make
    // 2048 a side, and 2048 x 2048 counts of 8 bytes take 32 MB.
    const std::uint64_t fine = *cells * supersample;
    const std::uint64_t countBytes = fine * fine * sizeof(std::uint64_t);
    return PixelsAndPrint(side, side, text.dpi) + "\nThe counts take " + MemorySize(countBytes) +
           " of memory" + SamplesText(supersample) + ".";
}

ToneSettings DeepPictureTone(const DeepPictureValues& v) {
    const DeepColourChoice& c = v.colour;
    // The ramp's entry 0 is what the renderer gives the quilt's palette without --background.
    const std::optional<Background> background =
        c.background.kind == Background::Kind::FirstEntry &&
                c.colours.kind == DeepColours::Kind::Quilt
            ? std::nullopt
            : std::optional(c.background);
    // The quilt's first-entry background goes in as nothing and gets DeepToneIn's default. With a
    // map or a file it is passed explicitly, because nothing would be turned into black there.
    ToneSettings settings = DeepToneIn(v.tone, v.gamma, c.colours, c.fileColours, background);
    // DeepToneIn takes neither range nor smoothing, so both are added to its result.
    settings.range = v.range;
    if (v.smooth) {
        settings.smooth = SmoothingSettings{};
    }
    return settings;
}

DeepJob DeepPictureJob(const Quilt& quilt, const DeepPictureValues& v) {
    DeepJob job;
    job.quilt = quilt;
    job.seed = kDeepPictureSeed;
    // ReadDeepPictureForm keeps this product within kDeepMaxCells; values that come another way
    // need the same bound.
    job.cells = v.cells * v.supersample;
    job.trajectories = kDeepPictureTrajectories;
    job.iterations = v.iterations;
    job.first = 0;
    // The range from 0 to the full count gives this one job the whole set of trajectories.
    job.last = job.trajectories;
    return job;
}

std::string DeepQuiltRefusal(const Quilt& quilt) {
    const std::string why = CheckDeepQuilt(quilt);
    // An empty reason is passed on as it is, since callers take an empty text as permission to go
    // on.
    return why.empty() ? why : "This quilt cannot be grown as a deep picture: " + why + ".";
}

}  // namespace mosaikon
