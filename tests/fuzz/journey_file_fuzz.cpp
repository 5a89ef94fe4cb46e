// Fuzz target: any text as a journey file: what it accepts has keyframes in time order whose
// quilts can be grown, and its own text reads back as the same file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "journey/journey_file.h"
#include "records/deep_job.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto file = ReadJourneyFile(text, why);
    if (!file) {
        fuzz::FuzzCheck(!why.empty(), "a refused journey says why");
        return 0;
    }
    fuzz::FuzzCheck(file->keyframes.size() >= 2 && file->keyframes.size() <= kMaxKeyframes,
                    "an accepted journey has 2 to kMaxKeyframes keyframes");
    for (std::size_t k = 0; k < file->keyframes.size(); ++k) {
        const KeyframeEntry& key = file->keyframes[k];
        fuzz::FuzzCheck(k == 0 || key.time > file->keyframes[k - 1].time,
                        "the keyframes' times increase");
        fuzz::FuzzCheck(key.source.kind != KeyframeSource::Kind::Quilt ||
                            CheckDeepQuilt(key.source.quilt).empty(),
                        "a keyframe's own quilt can be grown");
        fuzz::FuzzCheck(key.source.kind == KeyframeSource::Kind::Quilt || !key.source.path.empty(),
                        "a keyframe's file has a name");
    }
    std::string whyAgain;
    const auto again = ReadJourneyFile(FormatJourneyFile(*file), whyAgain);
    fuzz::FuzzCheck(again.has_value() && *again == *file, "the journey's own text reads back");
    return 0;
}
