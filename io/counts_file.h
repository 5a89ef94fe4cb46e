// Counts files on disk: writing a deep picture's counts with their sidecar, reading and merging
// them.
#pragma once

#include <atomic>
#include <string>
#include <vector>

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

    bool ok() const { return io.ok() && refusal.empty() && !cancelled; }
};

std::string SidecarPathOf(const std::string& npyPath);

// Writes `path` (the counts) and then its sidecar beside it, each through ReplaceFile, so a
// failed or cancelled write leaves no partial file; when the sidecar fails, the new counts
// file is removed too, as counts without their sidecar cannot be merged.
CountsFileOutcome WriteCountsFiles(const std::string& path, const DeepCounts& counts,
                                   const DeepJob& job, const std::atomic<bool>* cancel = nullptr);

// One counts file of a merge and the job its sidecar describes.
struct CountsPart {
    std::string path;
    DeepJob job;
};

// Reads the sidecar of the counts file `path`.
CountsFileOutcome ReadCountsSidecarFile(const std::string& path, DeepJob& job);

// Empty when the parts are one whole job: the same quilt, seed, cells, trajectories and
// iterations, and ranges that cover every trajectory exactly once. Sorts them by range.
std::string CheckCountsParts(std::vector<CountsPart>& parts);

// Adds the cells of the part's counts file to `counts`, checking its header against its
// sidecar's cells and its cells against its recorded steps.
CountsFileOutcome AddCountsFile(const CountsPart& part, DeepCounts& counts,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace mosaikon
