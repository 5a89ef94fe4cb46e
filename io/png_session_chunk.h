// The session a quilt picture carries: its private PNG chunk, and the search for it in a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/quilt_state.h"
#include "io/byte_source.h"
#include "io/io_status.h"
#include "io/png_encoder.h"
#include "io/session_file.h"

namespace mosaikon {

// Ancillary (lower case), private (lower case), reserved bit clear (upper case) and safe to
// copy (lower case): viewers skip it, and editors that keep unknown chunks keep this one.
inline constexpr std::array<char, 4> kSessionChunkType{'m', 'o', 'S', 'k'};

inline constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P',  'N',  'G',
                                                           '\r', '\n', 0x1A, '\n'};

// The shift of the quilt's map (the Set Quilt dialog's offset), which a session's fixed
// layout has no place for. The chunk carries it after the session: a tag, then x and y as
// little-endian doubles, each finite and in [0, 1).
struct QuiltShift {
    double x = 0.0;
    double y = 0.0;
};
inline constexpr std::array<char, 4> kShiftTag{'s', 'h', 'f', 't'};
inline constexpr std::size_t kShiftBytes = 20;

// The chunk that carries the quilt's session as a save would write it now, and its shift.
PngChunk SessionChunk(const QuiltState& s);

// Whether these bytes begin as every PNG file does.
bool StartsWithPngSignature(const std::uint8_t* data, std::size_t size);

enum class SessionChunkStatus {
    Found,
    NotPng,     // the data does not begin with the PNG signature
    Missing,    // a picture without the chunk
    Damaged,    // the chunk fails its CRC, is cut or holds no session and shift
    Malformed,  // a chunk before it breaks the PNG rules or reaches past the end of the file
    ReadFailed,
};

struct SessionChunkSearch {
    SessionChunkStatus status = SessionChunkStatus::Missing;
    IoStatus io;                        // why a read failed
    std::vector<std::uint8_t> session;  // the chunk's session, when found
    std::optional<QuiltShift> shift;    // none in pictures written before it was carried
};

// Reads a PNG from the start of `source`, chunk by chunk, up to the first image data: an
// unknown chunk keeps its side of the image data when an editor copies it, and the writers
// put this one before. Only the chunks' heads are read, their bodies skipped (Skip), so a
// search costs a few reads however large the file; it ends at the image data or the end, at
// a chunk that breaks the rules or reaches past the end, or after a few thousand chunks. The data
// of a chunk of the session's type is returned once its CRC matches, split into the session and the
// shift when it ends in one (a chunk of a session of its grid, then kShiftBytes starting with
// kShiftTag); a shift that is not finite or lies outside [0, 1) makes the chunk damaged.
SessionChunkSearch FindSessionChunk(ByteSource& source);

// Loads the session found (LoadSessionBytes) and then its shift, when it carries one; a
// picture without keeps the state's shift, as a session file does.
SessionOutcome LoadFoundSession(QuiltState& s, const SessionChunkSearch& found);

// Why a picture cannot be opened as a session, in the words of the session refusals.
std::string SessionChunkRefusal(SessionChunkStatus status);

}  // namespace mosaikon
