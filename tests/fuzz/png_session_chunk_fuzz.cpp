// Fuzz target: any bytes as a picture opened for the session it carries: the search for the
// session chunk, through whole reads, reads in small pieces and a read that fails, and the
// load of what it found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_state.h"
#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "io/png_session_chunk.h"
#include "io/session_file.h"

namespace mosaikon {
namespace {

using fuzz::FuzzCheck;
using Bytes = std::vector<std::uint8_t>;

// Hands out the data a few bytes at a time, as a file or pipe may.
class TrickleSource : public ByteSource {
  public:
    TrickleSource(const Bytes& bytes, std::size_t piece) : m_bytes(bytes), m_piece(piece) {}
    IoStatus Read(void* data, std::size_t size, std::size_t& got) override {
        got = std::min({size, m_piece, m_bytes.size() - m_at});
        if (got > 0) {
            std::memcpy(data, m_bytes.data() + m_at, got);
            m_at += got;
        }
        return {};
    }

  private:
    const Bytes& m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

bool SameShift(const std::optional<QuiltShift>& a, const std::optional<QuiltShift>& b) {
    return a.has_value() == b.has_value() && (!a || (std::memcmp(&a->x, &b->x, sizeof a->x) == 0 &&
                                                     std::memcmp(&a->y, &b->y, sizeof a->y) == 0));
}

bool SameSearch(const SessionChunkSearch& a, const SessionChunkSearch& b) {
    return a.status == b.status && a.session == b.session && SameShift(a.shift, b.shift);
}

// On a started state, in the memory of one kept from input to input.
void LoadFound(const SessionChunkSearch& found) {
    static QuiltState s;
    fuzz::StartQuilt(s);
    if (LoadFoundSession(s, found).ok()) {
        FuzzCheck(!found.shift || (s.m_dShiftX >= 0.0 && s.m_dShiftX < 1.0 && s.m_dShiftY >= 0.0 &&
                                   s.m_dShiftY < 1.0),
                  "a shift taken lies in [0, 1)");
        FuzzCheck(LoadSessionBytes(s, EncodeSession(s)).ok(), "a loaded session encodes anew");
    }
}

}  // namespace
}  // namespace mosaikon

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaikon;
    const Bytes input(data, data + size);
    MemorySource whole(input);
    const SessionChunkSearch search = FindSessionChunk(whole);
    FuzzCheck(search.status != SessionChunkStatus::ReadFailed, "memory never fails a read");
    FuzzCheck(search.status == SessionChunkStatus::Found || search.session.empty(),
              "only a found chunk hands out data");
    FuzzCheck(search.session.size() <= std::min(size, kSessionMaxBytes),
              "the chunk's data is no longer than the file or a session");

    // The input's last byte picks the piece size, so every size gets its turn.
    TrickleSource trickle(input, size == 0 ? 1 : data[size - 1] % 13 + 1);
    FuzzCheck(SameSearch(FindSessionChunk(trickle), search), "reads in pieces find the same");

    MemorySource again(input);
    LimitedSource failing(again, size / 2);
    const SessionChunkSearch cut = FindSessionChunk(failing);
    FuzzCheck(cut.status == SessionChunkStatus::ReadFailed ? !cut.io.ok() && cut.session.empty()
                                                           : SameSearch(cut, search),
              "a failing read fails the search, or comes after its end");

    if (search.status == SessionChunkStatus::Found) {
        LoadFound(search);
    }
    return 0;
}
