/*
 * Writes a deep picture's counts together with a sidecar that describes them, and adds such files
 * back into one grid. For a merge, ReadCountsPart turns a sidecar into a CountsPart,
 * CheckCountsParts decides from the parts alone whether they make up one job, and AddCountsFile
 * streams a part's grid into the shared DeepCounts. AddCountsFile relies on the job and identity
 * in its part, so the sidecar has to be read first.
 */
#include "io/counts_file.h"

#include <algorithm>

#include "io/counts_npy.h"
#include "io/counts_sidecar.h"
#include "io/file_replacement.h"
#include "io/file_sink.h"

namespace mosaikon {

namespace {

// The size of the buffer AddCountsFile reuses for a whole file. It must be at least
// kCountsNpyMaxHeader + 12 = 4108 bytes, since the header is read into it too.
constexpr std::size_t kReadSlice = std::size_t{1} << 20;

// Written first:last with last exclusive, so 0:400 and 400:1000 meet without overlapping.
std::string Range(const DeepJob& job) {
    return std::to_string(job.first) + ":" + std::to_string(job.last);
}

std::string Refuse(const std::string& path, const std::string& why) {
    return path + ": " + why;
}

// Names only the first difference found. The ranges are left out because parts of one job differ
// there; CheckCountsParts compares those.
std::string SameJobProblem(const CountsPart& a, const CountsPart& b) {
    const char* what = !a.job.quilt.SameAs(b.job.quilt)           ? "another quilt"
                       : a.job.seed != b.job.seed                 ? "another seed"
                       : a.job.cells != b.job.cells               ? "another number of cells"
                       : a.job.trajectories != b.job.trajectories ? "another number of trajectories"
                       : a.job.iterations != b.job.iterations     ? "another number of iterations"
                                                                  : nullptr;
    if (what == nullptr) {
        return {};
    }
    return b.path + ": it was grown with " + what + " than " + a.path;
}

// Reads into `bytes` (which holds `have` bytes already) until it holds `want`, or the file ends.
IoStatus Fill(FileSource& source, std::vector<std::uint8_t>& bytes, std::size_t want,
              std::size_t& have) {
    std::size_t got = 0;
    // ReadFull writes straight into the vector's storage, so `want` must not pass bytes.size().
    // With enough bytes already there, nothing is read and the status is ok.
    const IoStatus status =
        have < want ? ReadFull(source, bytes.data() + have, want - have, got) : IoStatus{};
    have += got;
    return status;
}

// A recorded step visits at most one cell (a point on a coordinate of exactly 1 is counted
// nowhere), so a part's counts sum to at most its recorded steps, which the reading checks; the
// sidecar's sum and checksum tell its own counts from any others.
std::string IdentityProblem(const CountsPart& part, std::uint64_t sum, std::uint32_t crc) {
    // A part without an identity passes. The checksum is named only when the sums agree, as can
    // happen when two cells trade places.
    if (part.identity && *part.identity != CountsIdentity{sum, crc}) {
        return Refuse(part.path,
                      "its counts are not the ones its sidecar was written with (their " +
                          std::string(part.identity->sum != sum ? "sum" : "checksum") +
                          " differs)");
    }
    return {};
}

}  // namespace

std::string SidecarPathOf(const std::string& npyPath) {
    return npyPath + ".json";
}

CountsFileOutcome WriteCountsFiles(const std::string& path, const DeepCounts& counts,
                                   const DeepJob& job, const std::atomic<bool>* cancel) {
    // Formatted before a file is touched: the total and checksum come from the grid in memory, so
    // `counts` must not change until the write is over.
    const std::string sidecar =
        FormatCountsSidecar(job, CountsIdentity{counts.Total(), CountsDataCrc(counts)});
    // ReplaceFiles reports a failure as an index into this list, which is how outcome.path gets
    // its file: 0 is the counts, 1 the sidecar.
    const std::vector<FileReplacement> pair = {
        {path, [&](ByteSink& sink) { return WriteCountsNpy(sink, counts, cancel); }},
        {SidecarPathOf(path),
         [&](ByteSink& sink) { return sink.Write(sidecar.data(), sidecar.size()); }},
    };
    CountsFileOutcome outcome;
    std::size_t failed = 0;
    outcome.io = ReplaceFiles(pair, &failed);
    if (!outcome.io.ok()) {
        outcome.path = pair[failed].path;
    }
    // WriteCountsNpy ends a cancelled write as a failure of cause Other; this flag lets a caller
    // tell that from a disk error.
    if (cancel != nullptr && cancel->load()) {
        outcome.cancelled = true;
    }
    return outcome;
}

// `job` is left as it was unless the whole sidecar was accepted.
CountsFileOutcome ReadCountsSidecarFile(const std::string& path, DeepJob& job) {
    CountsPart part;
    const CountsFileOutcome outcome = ReadCountsPart(path, part);
    if (outcome.ok()) {
        job = part.job;
    }
    return outcome;
}

CountsFileOutcome ReadCountsPart(const std::string& path, CountsPart& part) {
    CountsFileOutcome outcome;
    const std::string sidecarPath = SidecarPathOf(path);
    FileSource source(sidecarPath);
    if (!source.openStatus().ok()) {
        outcome.io = source.openStatus();
        return outcome;
    }
    std::vector<std::uint8_t> bytes;
    // One byte past the limit is asked for, so a file that is too long arrives as 65537 bytes and
    // ReadCountsSidecar refuses it by its size, instead of a cut text being parsed.
    if ((outcome.io = ReadAtMost(source, kCountsSidecarMaxBytes + 1, bytes)); !outcome.io.ok()) {
        return outcome;
    }
    std::string why;
    const std::optional<CountsSidecar> read = ReadCountsSidecar(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
    if (!read) {
        outcome.refusal = Refuse(sidecarPath, why);
        return outcome;
    }
    // The part keeps the path of the counts file, not the sidecar's, because AddCountsFile opens
    // it.
    part = CountsPart{path, read->job, read->identity};
    return outcome;
}

std::string CheckCountsParts(std::vector<CountsPart>& parts) {
    if (parts.empty()) {
        return "there are no counts files to merge";
    }
    // Sorted by their starts, the ranges can be checked in one sweep, each against the end of the
    // one before.
    std::sort(parts.begin(), parts.end(),
              [](const CountsPart& a, const CountsPart& b) { return a.job.first < b.job.first; });
    for (std::size_t k = 1; k < parts.size(); ++k) {
        if (std::string problem = SameJobProblem(parts[0], parts[k]); !problem.empty()) {
            return problem;
        }
    }
    // Trajectories below `covered` are accounted for. With 1000 trajectories, 0:400 and 400:1000
    // move it to 400 and then 1000; had the second range begun at 500, the refusal would name 400
    // to 499, and at 300 an overlap.
    std::uint64_t covered = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const DeepJob& job = parts[k].job;
        // Cannot hold for k = 0, since no unsigned value is below 0, so parts[k - 1] exists.
        if (job.first < covered) {
            return parts[k - 1].path + " and " + parts[k].path + ": their ranges " +
                   Range(parts[k - 1].job) + " and " + Range(job) + " overlap";
        }
        if (job.first > covered) {
            return "no file holds trajectories " + std::to_string(covered) + " to " +
                   std::to_string(job.first - 1);
        }
        covered = job.last;
    }
    if (covered < parts[0].job.trajectories) {
        return "no file holds trajectories " + std::to_string(covered) + " to " +
               std::to_string(parts[0].job.trajectories - 1);
    }
    return {};
}

// Cells are added as they are read, before the file's size and identity can be judged. After a
// refusal, a failure or a cancel, `counts` may therefore hold part of this file and must not be
// taken for a merge.
CountsFileOutcome AddCountsFile(const CountsPart& part, DeepCounts& counts,
                                const std::atomic<bool>* cancel) {
    CountsFileOutcome outcome;
    FileSource source(part.path);
    if (!(outcome.io = source.openStatus()).ok()) {
        return outcome;
    }
    std::vector<std::uint8_t> bytes(kReadSlice);
    std::size_t have = 0;
    if (!(outcome.io = Fill(source, bytes, kCountsNpyMaxHeader + 12, have)).ok()) {
        return outcome;
    }
    std::string why;
    const std::optional<CountsNpyLayout> layout = ParseCountsNpyHeader(bytes.data(), have, why);
    if (!layout || layout->cells != part.job.cells || layout->cells != counts.cells()) {
        outcome.refusal = Refuse(part.path, layout ? "its grid is not that of its sidecar" : why);
        return outcome;
    }
    // Shrinks as cells are added; what has been taken off it by the end is the file's sum.
    std::uint64_t budget = RecordedSteps(part.job);
    std::uint32_t crc = 0;
    std::uint64_t added = 0;  // cells
    std::size_t at = layout->dataOffset;
    while (true) {
        // Whole cells only, and no more than the grid still has room for. With a 128-byte header
        // and 4108 bytes read, (4108 - 128) / 8 gives 497 cells, and 4 bytes wait for the next
        // slice.
        const std::size_t cells = static_cast<std::size_t>(
            std::min<std::uint64_t>((have - at) / 8, counts.size() - added));
        crc = CarryCountsCrc(crc, bytes.data() + at, cells * 8);
        if (!AddCountsCells(bytes.data() + at, cells, counts.data() + added, budget)) {
            outcome.refusal = Refuse(part.path, "its counts sum past its recorded steps");
            return outcome;
        }
        added += cells;
        at += cells * 8;
        // Keep the bytes of a cell cut by the slice; once the grid is full, any byte left or
        // still to come makes the file too long.
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(have), bytes.begin());
        have -= at;
        at = 0;
        const std::size_t before = have;
        // A full grid asks for just one byte more, to learn whether the file goes on.
        const std::size_t want = added == counts.size() ? have + 1 : bytes.size();
        if (!(outcome.io = Fill(source, bytes, want, have)).ok()) {
            return outcome;
        }
        if (cancel != nullptr && cancel->load()) {
            outcome.cancelled = true;
            return outcome;
        }
        if (have == before || added == counts.size()) {
            break;
        }
    }
    // Too few cells mean the file ended early; bytes left in `have` are a cut cell or data after a
    // full grid.
    if (added != counts.size() || have != 0) {
        outcome.refusal = Refuse(part.path, "its size is not that of its header's grid");
        return outcome;
    }
    outcome.refusal = IdentityProblem(part, RecordedSteps(part.job) - budget, crc);
    return outcome;
}

}  // namespace mosaikon
