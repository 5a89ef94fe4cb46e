// The counts file's sidecar (FILE.npy.json): what the counts are of, for merges and for people.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "records/deep_job.h"

namespace mosaikon {

// What ties a sidecar to the counts file beside it: the sum of the counts (at most the part's
// recorded steps: a step onto a coordinate of exactly 1 is counted nowhere) and the CRC-32 of the
// file's data, the cells' bytes after the header (as zlib and Python's zlib.crc32 compute it).
struct CountsIdentity {
    std::uint64_t sum = 0;
    std::uint32_t crc32 = 0;

    friend bool operator==(const CountsIdentity&, const CountsIdentity&) = default;
};

// A sidecar as read: its job, and its counts' identity unless it is of version 1, written
// before sidecars held one.
struct CountsSidecar {
    DeepJob job;
    std::optional<CountsIdentity> identity;
};

constexpr std::string_view kCountsSidecarFormat = "mosaikon deep counts";
constexpr std::size_t kCountsSidecarMaxBytes = 65536;
// The deepest nesting and the most members of one object a sidecar may have: it needs two
// levels and a dozen members. The bound on members keeps the check for duplicate keys cheap on
// any text.
constexpr int kCountsSidecarMaxDepth = 16;
constexpr std::size_t kCountsSidecarMaxMembers = 256;

// The quilt, the seed, the cells, trajectories and iterations, the range of trajectories, the
// steps it recorded and the counts' identity, as JSON. Doubles are written in their shortest
// form that reads back to the same bits.
std::string FormatCountsSidecar(const DeepJob& job, const CountsIdentity& identity);

// Reads a sidecar; the text is untrusted. Empty, with `why`, when it is not strict JSON (one
// value and nothing else; no duplicate keys, nesting deeper than kCountsSidecarMaxDepth, bad
// escapes or unpaired surrogates), when it is not a sidecar, when its job could not be grown
// (CheckDeepJob), when its recorded steps are not its range's, or when its counts' sum passes
// them. A sidecar of this version
// must hold its counts' identity; one of version 1 is read without.
std::optional<CountsSidecar> ReadCountsSidecar(std::string_view text, std::string& why);

// The job of ReadCountsSidecar.
std::optional<DeepJob> ParseCountsSidecar(std::string_view text, std::string& why);

}  // namespace mosaikon
