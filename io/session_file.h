// The session file: the stored QuiltState fields, the palette and the visit counts, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/quilt_state.h"
#include "io/byte_sink.h"
#include "io/byte_source.h"

namespace mosaikon {

// Offsets 0 to 1151 hold the fields; the counts follow, 2 bytes each, rows of equal y.
constexpr std::size_t kSessionHeaderBytes = 1152;
constexpr std::size_t kSessionNameBytes = 20;
// The largest grid a session may carry: the grid memory holds 300, the dialog allows 299.
constexpr std::uint16_t kSessionMaxGridSize = 299;
constexpr std::size_t kSessionMaxBytes =
    kSessionHeaderBytes + 2 * std::size_t{kSessionMaxGridSize} * kSessionMaxGridSize;

constexpr std::size_t SessionBytes(std::uint16_t gridSize) {
    return kSessionHeaderBytes + 2 * std::size_t{gridSize} * gridSize;
}

// How a store or load ended: a file failure with its cause, or a file whose content is
// refused (with the reason, for the message), or neither.
struct SessionOutcome {
    IoStatus io;
    std::string refusal;

    bool ok() const { return io.ok() && refusal.empty(); }
};

// Writes the fields, normalises the grid, then writes the counts. A failing write of the
// fields leaves the grid as it was.
SessionOutcome StoreSession(QuiltState& s, ByteSink& sink);

// The bytes StoreSession would write now, without touching the state: the counts as the
// store's normalisation would leave them. A picture carries its quilt in these.
std::vector<std::uint8_t> EncodeSession(const QuiltState& s);

// Why a file of no bytes is refused: it holds no session.
inline constexpr const char* kEmptySessionRefusal = "the file is empty and holds no session";

// Loads a session held in memory, by the rules of LoadSession.
SessionOutcome LoadSessionBytes(QuiltState& s, const std::vector<std::uint8_t>& bytes);

// Reads at most the largest layout. A short file keeps the values of the fields beyond its
// end and repeats the last count read (0 when it ends before the first count); a file of no
// bytes holds no session and is refused. A read error or a refused content changes nothing
// in the state.
SessionOutcome LoadSession(QuiltState& s, ByteSource& source);

// The archive the document hands over: it either stores into a sink or loads from a source.
class SessionArchive {
  public:
    explicit SessionArchive(ByteSink& sink) : m_sink(&sink) {}
    explicit SessionArchive(ByteSource& source) : m_source(&source) {}
    bool IsLoading() const { return m_source != nullptr; }
    ByteSink& sink() const { return *m_sink; }
    ByteSource& source() const { return *m_source; }

  private:
    ByteSink* m_sink = nullptr;
    ByteSource* m_source = nullptr;
};

SessionOutcome SerializeSession(QuiltState& s, SessionArchive& archive);

}  // namespace mosaikon
