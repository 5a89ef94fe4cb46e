// Fuzz target: any text as a counts file's sidecar: what it accepts is a job that can be grown,
// and its own sidecar reads back as the same job with the same identity.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "io/counts_sidecar.h"
#include "records/deep_job.h"

namespace mosaikon {
namespace {

bool SameJob(const DeepJob& a, const DeepJob& b) {
    return a.quilt.SameAs(b.quilt) && std::memcmp(&a.seed, &b.seed, sizeof a.seed) == 0 &&
           a.cells == b.cells && a.trajectories == b.trajectories && a.iterations == b.iterations &&
           a.first == b.first && a.last == b.last;
}

}  // namespace
}  // namespace mosaikon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto sidecar = ReadCountsSidecar(text, why);
    if (!sidecar) {
        fuzz::FuzzCheck(!why.empty(), "a refused sidecar says why");
        return 0;
    }
    const DeepJob* job = &sidecar->job;
    fuzz::FuzzCheck(CheckDeepJob(*job).empty(), "an accepted sidecar's job can be grown");
    fuzz::FuzzCheck(job->first < job->last && job->last <= job->trajectories,
                    "its range lies inside its trajectories");
    std::string whyAgain;
    const CountsIdentity identity = sidecar->identity.value_or(CountsIdentity{});
    const auto again = ReadCountsSidecar(FormatCountsSidecar(*job, identity), whyAgain);
    fuzz::FuzzCheck(again.has_value() && SameJob(again->job, *job) && again->identity == identity,
                    "the job's own sidecar reads back as the job");
    return 0;
}
