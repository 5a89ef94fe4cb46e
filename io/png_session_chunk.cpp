#include "io/png_session_chunk.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "io/session_file.h"
#include "records/byte_order.h"

namespace mosaikon {

namespace {

// The PNG rules bound a chunk's length to 2^31 - 1.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

// Short means the data itself ended, which the callers turn into a verdict on the picture; Failed
// leaves the cause in `io`, which they pass on.
enum class ReadResult { Complete, Short, Failed };

// Reads exactly `size` bytes, or says whether the data ended first or the read failed.
ReadResult ReadExactly(ByteSource& source, void* data, std::size_t size, IoStatus& io) {
    std::size_t got = 0;
    if (io = ReadFull(source, data, size, got); !io.ok()) {
        return ReadResult::Failed;
    }
    return got < size ? ReadResult::Short : ReadResult::Complete;
}

// Passes over a chunk's data and CRC that are of no interest: a source that can seek moves
// past a chunk of any length at once.
ReadResult Skip(ByteSource& source, std::uint64_t size, IoStatus& io) {
    std::uint64_t skipped = 0;
    if (io = source.Skip(size, skipped); !io.ok()) {
        return ReadResult::Failed;
    }
    return skipped < size ? ReadResult::Short : ReadResult::Complete;
}

// The PNG rules make a chunk's type four ASCII letters: anything else (a run of zero bytes,
// where a file was extended or overwritten) is no chunk, and nothing after it can be trusted.
bool IsChunkType(const std::uint8_t* type) {
    return std::all_of(type, type + 4, [](std::uint8_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// A picture keeps a handful of chunks before its image data (the writers put the session
// there, after the header, palette and resolution); a file with thousands there is none this
// program or an editor of its pictures wrote, and its search stops rather than reading on.
constexpr int kMaxChunksBeforeImageData = 4096;

// A search that ends this way has no session bytes and no shift, so data that was refused never
// reaches the caller.
SessionChunkSearch Ended(SessionChunkStatus status, IoStatus io = {}) {
    SessionChunkSearch search;
    search.status = status;
    search.io = io;
    return search;
}

// Where the session's header keeps its grid size, which gives the session's length.
constexpr std::size_t kGridSizeAt = 98;

bool IsShift(double v) {
    return std::isfinite(v) && v >= 0.0 && v < 1.0;
}

// Parts a chunk's data into the session and the shift after it; a chunk that holds no shift
// is all session, and may be no longer than the largest one.
SessionChunkSearch SplitShift(SessionChunkSearch search) {
    std::vector<std::uint8_t>& data = search.session;
    // Both bytes of the grid size, 98 and 99, must be there before they are read.
    const std::size_t gridSize = data.size() > kGridSizeAt + 1 ? le::Get16(&data[kGridSizeAt]) : 0;
    const std::size_t sessionBytes =
        gridSize <= kSessionMaxGridSize ? SessionBytes(static_cast<std::uint16_t>(gridSize)) : 0;
    // The exact size is compared first, so the tag is looked for only where 20 bytes follow the
    // session. A grid size over the limit gives 0 here and counts as no shift; LoadSessionBytes
    // refuses it later.
    if (sessionBytes == 0 || data.size() != sessionBytes + kShiftBytes ||
        std::memcmp(&data[sessionBytes], kShiftTag.data(), kShiftTag.size()) != 0) {
        return data.size() <= kSessionMaxBytes ? search : Ended(SessionChunkStatus::Damaged);
    }
    // The 20 bytes are the tag at 0, x at 4 and y at 12.
    const QuiltShift shift{le::GetDouble(&data[sessionBytes + 4]),
                           le::GetDouble(&data[sessionBytes + 12])};
    if (!IsShift(shift.x) || !IsShift(shift.y)) {
        return Ended(SessionChunkStatus::Damaged);
    }
    data.resize(sessionBytes);
    search.shift = shift;
    return search;
}

SessionChunkSearch ReadSessionData(ByteSource& source, const std::uint8_t (&head)[8]) {
    // The length is checked before the buffer is sized, so a false length cannot ask for up to 2
    // GB.
    const std::uint32_t length = be::Get32(head);
    // A session and its shift are never longer than the largest layout and a shift: a longer
    // chunk is not one of ours.
    if (length > kSessionMaxBytes + kShiftBytes) {
        return Ended(SessionChunkStatus::Damaged);
    }
    SessionChunkSearch search;
    search.session.resize(length);
    std::uint8_t crcBytes[4];
    IoStatus io;
    for (auto [data, size] :
         {std::pair{static_cast<void*>(search.session.data()), std::size_t{length}},
          std::pair{static_cast<void*>(crcBytes), sizeof crcBytes}}) {
        const ReadResult r = ReadExactly(source, data, size, io);
        if (r == ReadResult::Failed) {
            return Ended(SessionChunkStatus::ReadFailed, io);
        }
        if (r == ReadResult::Short) {
            return Ended(SessionChunkStatus::Damaged);
        }
    }
    // A PNG chunk's CRC covers its type and data but not its length, so it starts at the type, 4
    // bytes into `head`.
    uLong crc = crc32(0L, head + 4, 4);
    crc = crc32(crc, search.session.data(), length);
    if (static_cast<std::uint32_t>(crc) != be::Get32(crcBytes)) {
        return Ended(SessionChunkStatus::Damaged);
    }
    search.status = SessionChunkStatus::Found;
    return SplitShift(std::move(search));
}

}  // namespace

// The state's shift must already be finite and in [0, 1): it is stored as it is, and the search
// calls the whole chunk damaged otherwise.
PngChunk SessionChunk(const QuiltState& s) {
    std::vector<std::uint8_t> data = EncodeSession(s);
    const std::size_t at = data.size();
    data.resize(at + kShiftBytes);
    std::memcpy(&data[at], kShiftTag.data(), kShiftTag.size());
    le::PutDouble(&data[at + 4], s.m_dShiftX);
    le::PutDouble(&data[at + 12], s.m_dShiftY);
    return PngChunk{kSessionChunkType, std::move(data)};
}

SessionOutcome LoadFoundSession(QuiltState& s, const SessionChunkSearch& found) {
    if (found.session.empty()) {
        return {{}, "the quilt the picture carries is empty"};
    }
    SessionOutcome outcome = LoadSessionBytes(s, found.session);
    if (outcome.ok() && found.shift) {
        s.m_dShiftX = found.shift->x;
        s.m_dShiftY = found.shift->y;
    }
    return outcome;
}

bool StartsWithPngSignature(const std::uint8_t* data, std::size_t size) {
    return size >= kPngSignature.size() &&
           std::equal(kPngSignature.begin(), kPngSignature.end(), data);
}

SessionChunkSearch FindSessionChunk(ByteSource& source) {
    IoStatus io;
    std::uint8_t signature[8];
    switch (ReadExactly(source, signature, sizeof signature, io)) {
        case ReadResult::Failed:
            return Ended(SessionChunkStatus::ReadFailed, io);
        case ReadResult::Short:
            return Ended(SessionChunkStatus::NotPng);
        case ReadResult::Complete:
            break;
    }
    if (!StartsWithPngSignature(signature, sizeof signature)) {
        return Ended(SessionChunkStatus::NotPng);
    }
    for (int chunk = 0; chunk < kMaxChunksBeforeImageData; ++chunk) {
        std::uint8_t head[8];  // length, then type
        const ReadResult r = ReadExactly(source, head, sizeof head, io);
        if (r == ReadResult::Failed) {
            return Ended(SessionChunkStatus::ReadFailed, io);
        }
        if (r == ReadResult::Short) {
            return Ended(SessionChunkStatus::Missing);
        }
        const std::uint32_t length = be::Get32(head);
        if (length > kMaxChunkLength || !IsChunkType(head + 4)) {
            return Ended(SessionChunkStatus::Malformed);
        }
        if (std::memcmp(head + 4, kSessionChunkType.data(), 4) == 0) {
            return ReadSessionData(source, head);
        }
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0) {
            return Ended(SessionChunkStatus::Missing);
        }
        // A chunk that says it reaches past the end of the file ends the search there.
        switch (Skip(source, std::uint64_t{length} + 4, io)) {
            case ReadResult::Failed:
                return Ended(SessionChunkStatus::ReadFailed, io);
            case ReadResult::Short:
                return Ended(SessionChunkStatus::Malformed);
            case ReadResult::Complete:
                break;
        }
    }
    return Ended(SessionChunkStatus::Missing);
}

std::string SessionChunkRefusal(SessionChunkStatus status) {
    switch (status) {
        case SessionChunkStatus::NotPng:
            return "it is neither a session nor a PNG picture";
        case SessionChunkStatus::Missing:
            return "it is a PNG picture that carries no quilt session";
        case SessionChunkStatus::Damaged:
            return "the quilt the picture carries is damaged";
        case SessionChunkStatus::Malformed:
            return "it is a PNG picture damaged before its image data, and no quilt session "
                   "was found in it";
        case SessionChunkStatus::Found:
        case SessionChunkStatus::ReadFailed:
            break;
    }
    return {};
}

}  // namespace mosaikon
