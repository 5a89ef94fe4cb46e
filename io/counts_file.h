// Counts files on disk: writing a deep picture's counts with their sidecar, reading and merging
// them.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/counts_sidecar.h"
#include "io/io_status.h"
#include "records/deep_counts.h"
#include "records/deep_job.h"

namespace mosaikon {

// The outcome of a counts file operation: a failure of the file itself (io), or a file that
// was read but is not what it must be (refusal, a sentence about the file), or a cancel.
struct CountsFileOutcome {
    IoStatus io;
    std::string refusal;
    bool cancelled = false;
    std::string path;  // the file a failure of io is of: the counts file or its sidecar

    bool ok() const { return io.ok() && refusal.empty() && !cancelled; }
};

std::string SidecarPathOf(const std::string& npyPath);

// Writes `path` (the counts) and its sidecar beside it as one unit (ReplaceFiles): both are
// written completely before either takes its place, so whatever fails or stops the write,
// the old pair stays as it was or the new pair is whole. The sidecar records the counts'
// sum and checksum, which a merge checks.
CountsFileOutcome WriteCountsFiles(const std::string& path, const DeepCounts& counts,
                                   const DeepJob& job, const std::atomic<bool>* cancel = nullptr);

// One counts file of a merge, the job its sidecar describes and the identity it records (none
// in a sidecar written before sidecars held one).
struct CountsPart {
    CountsPart() = default;
    CountsPart(std::string path_, DeepJob job_, std::optional<CountsIdentity> identity_ = {})
        : path(std::move(path_)), job(job_), identity(identity_) {}

    std::string path;
    DeepJob job;
    std::optional<CountsIdentity> identity;
};

// Reads the sidecar of the counts file `path` into `part`.
CountsFileOutcome ReadCountsPart(const std::string& path, CountsPart& part);
// The same, for the job alone.
CountsFileOutcome ReadCountsSidecarFile(const std::string& path, DeepJob& job);

// Empty when the parts are one whole job: the same quilt, seed, cells, trajectories and
// iterations, and ranges that cover every trajectory exactly once. Sorts them by range.
std::string CheckCountsParts(std::vector<CountsPart>& parts);

// Adds the cells of the part's counts file to `counts`, checking its header against its
// sidecar's cells, that its cells sum to no more than its recorded steps and, when the sidecar
// records them, its sum and checksum against the sidecar's.
CountsFileOutcome AddCountsFile(const CountsPart& part, DeepCounts& counts,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace mosaikon
