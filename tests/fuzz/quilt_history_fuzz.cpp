// Fuzz target: any text as a history file: what it accepts holds only quilts that Set Quilt's
// OK could make, within the history's bounds, and its own text reads back as the same entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "history/quilt_history.h"
#include "history/quilt_history_file.h"

// Passes the input through ReadHistory, a QuiltHistory built from the entries, FormatHistory and
// ReadHistory again. Refused text ends the run early and needs only a reason. The second reading
// is compared with the built history, not with the entries first read, because trimming may have
// dropped some.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    // Takes the length from size, as the input has no closing zero and may hold zeros inside.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto entries = ReadHistory(text, why);
    if (!entries) {
        fuzz::FuzzCheck(!why.empty(), "a refused history says why");
        return 0;
    }
    std::size_t favourites = 0;
    for (const HistoryEntry& e : *entries) {
        fuzz::FuzzCheck(QuiltValuesAccepted(EntryForm(e)),
                        "an accepted entry passes Set Quilt's checks");
        fuzz::FuzzCheck(e.name.size() <= kMaxHistoryNameBytes, "names are short");
        fuzz::FuzzCheck(e.thumbnail.size() <= QuiltHistory::kMaxThumbnailBytes,
                        "thumbnails are small");
        favourites += e.favourite;
    }
    fuzz::FuzzCheck(favourites <= QuiltHistory::kMaxFavourites, "favourites are bounded");
    const QuiltHistory history(*entries);
    // Favourites may come on top of kMaxEntries: with 3 marked, up to kMaxEntries + 3 entries
    // pass.
    fuzz::FuzzCheck(history.Entries().size() <= QuiltHistory::kMaxEntries + favourites,
                    "a loaded history is trimmed");
    std::string whyAgain;
    const auto again = ReadHistory(FormatHistory(history), whyAgain);
    // FuzzCheck aborts on a failed reading or another count, so the loop below can dereference
    // again and index both lists with one k.
    fuzz::FuzzCheck(again.has_value() && again->size() == history.Entries().size(),
                    "the history's own text reads back");
    for (std::size_t k = 0; k < again->size(); ++k) {
        const HistoryEntry& a = (*again)[k];
        const HistoryEntry& b = history.Entries()[k];
        fuzz::FuzzCheck(SameQuilt(a, b) && a.name == b.name && a.thumbnail == b.thumbnail &&
                            a.favourite == b.favourite && a.when == b.when && a.number == b.number,
                        "each entry reads back the same");
    }
    return 0;
}
