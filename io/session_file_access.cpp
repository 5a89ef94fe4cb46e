/*
 * Moves quilt sessions between files and the program's state. Reading takes the first bytes to
 * refuse other known formats, then replays them ahead of the rest, so that the chunk search or the
 * plain read sees the source from its start. What was read travels in a SessionRead, and only
 * LoadSessionRead applies one to the state. Saving streams the session through ReplaceFile and
 * merges both results into one outcome.
 */
#include "io/session_file_access.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "io/file_replacement.h"
#include "io/file_sink.h"
#include "io/png_session_chunk.h"

namespace mosaikon {

namespace {

// Hands out the bytes already read from the start of a file, then the rest of it.
class ReplaySource : public ByteSource {
  public:
    ReplaySource(std::vector<std::uint8_t> head, ByteSource& rest)
        : m_head(std::move(head)), m_rest(rest) {}
    IoStatus Read(void* data, std::size_t size, std::size_t& got) override {
        // A read that meets the head stops at its end, even when more was asked for: with 16 bytes
        // there, a request for 100 gets 16, and the next call goes on to the rest. Callers must
        // take such short reads as normal.
        if (m_at < m_head.size()) {
            got = std::min(size, m_head.size() - m_at);
            std::memcpy(data, m_head.data() + m_at, got);
            m_at += got;
            return {};
        }
        return m_rest.Read(data, size, got);
    }
    IoStatus Skip(std::uint64_t size, std::uint64_t& skipped) override {
        // A skip, unlike a read, crosses from the head into the rest in one call: with 10 bytes of
        // head left, skipping 25 takes 10 here and asks the rest for 15.
        const std::size_t fromHead =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, m_head.size() - m_at));
        m_at += fromHead;
        std::uint64_t fromRest = 0;
        const IoStatus status =
            size > fromHead ? m_rest.Skip(size - fromHead, fromRest) : IoStatus{};
        skipped = fromHead + fromRest;
        return status;
    }

  private:
    std::vector<std::uint8_t> m_head;
    std::size_t m_at = 0;
    // Held by reference, so the source must outlive this object.
    ByteSource& m_rest;
};

// Enough of a file's start to tell the kinds of file below apart.
constexpr std::size_t kHeadBytes = 16;

// The size check comes first, so a file shorter than the signature simply does not match. The
// bytes are compared as unsigned, since a plain char may be signed and 0xFF would then never equal
// its byte.
bool Begins(const std::vector<std::uint8_t>& head, std::string_view start, std::size_t at = 0) {
    return head.size() >= at + start.size() &&
           std::equal(start.begin(), start.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// The kind of a file that begins as a common picture or array file does, or nothing. Each
// begins with bytes no session starts with: a session's first field is a flag, 0 or 1.
const char* KindOf(const std::vector<std::uint8_t>& head) {
    using namespace std::string_view_literals;
    if (Begins(head, "GIF87a"sv) || Begins(head, "GIF89a"sv)) {
        return "a GIF picture";
    }
    if (Begins(head, "\xFF\xD8\xFF"sv)) {
        return "a JPEG picture";
    }
    // Two letters alone would match too easily, so the zero bytes 6 to 9 of the BMP header are
    // asked for too. The sv suffix keeps zeros inside a literal; a plain C string would end at the
    // first.
    if (Begins(head, "BM"sv) && Begins(head, "\0\0\0\0"sv, 6)) {
        return "a BMP picture";
    }
    // Maker 10, a version of 0 to 5, run-length coded or not, 1 to 8 bits per plane.
    if (head.size() >= 4 && head[0] == 0x0A && head[1] <= 5 && head[1] != 1 && head[2] <= 1 &&
        (head[3] == 1 || head[3] == 2 || head[3] == 4 || head[3] == 8)) {
        return "a PCX picture";
    }
    if (Begins(head, "II*\0"sv) || Begins(head, "MM\0*"sv)) {
        return "a TIFF picture";
    }
    // Bytes 4 to 7 hold the RIFF length, which differs from file to file, so the check steps over
    // them.
    if (Begins(head, "RIFF"sv) && Begins(head, "WEBP"sv, 8)) {
        return "a WebP picture";
    }
    if (Begins(head, "\x93NUMPY"sv)) {
        return "a NumPy array file";
    }
    return nullptr;
}

SessionRead Failed(SessionOutcome failure) {
    SessionRead read;
    read.failure = std::move(failure);
    return read;
}

SessionRead ReadFromPicture(ByteSource& source) {
    SessionChunkSearch search = FindSessionChunk(source);
    if (search.status == SessionChunkStatus::ReadFailed) {
        return Failed({search.io, {}});
    }
    if (search.status != SessionChunkStatus::Found) {
        return Failed({{}, SessionChunkRefusal(search.status)});
    }
    SessionRead read;
    read.picture = true;
    read.session = std::move(search.session);
    read.shift = search.shift;
    return read;
}

}  // namespace

SessionOutcome SaveSessionFile(QuiltState& s, const std::string& path) {
    SessionOutcome stored;
    const IoStatus replaced = ReplaceFile(path, [&](ByteSink& sink) {
        stored = StoreSession(s, sink);
        return stored.io;
    });
    // The store's own failure wins. ReplaceFile's status counts only when the session itself was
    // stored well, as when putting the file in place fails afterwards.
    if (stored.ok() && !replaced.ok()) {
        stored.io = replaced;
    }
    return stored;
}

SessionRead ReadSession(ByteSource& source) {
    std::vector<std::uint8_t> head;
    if (IoStatus status = ReadAtMost(source, kHeadBytes, head); !status.ok()) {
        return Failed({status, {}});
    }
    if (const char* kind = KindOf(head)) {
        return Failed({{}, std::string("it is ") + kind + ", which holds no quilt session"});
    }
    // Must be asked before the next line moves the head away.
    const bool picture = StartsWithPngSignature(head.data(), head.size());
    ReplaySource replay(std::move(head), source);
    if (picture) {
        return ReadFromPicture(replay);
    }
    SessionRead read;
    if (IoStatus status = ReadAtMost(replay, kSessionMaxBytes, read.session); !status.ok()) {
        return Failed({status, {}});
    }
    return read;
}

SessionRead ReadSessionFile(const std::string& path) {
    FileSource file(path);
    if (!file.openStatus().ok()) {
        return Failed({file.openStatus(), {}});
    }
    return ReadSession(file);
}

SessionOutcome LoadSessionRead(QuiltState& s, const SessionRead& read) {
    if (!read.failure.ok()) {
        return read.failure;
    }
    // The search result is built again so that a picture goes through LoadFoundSession, which
    // takes the shift along with the bytes. The status can be set to Found because ReadFromPicture
    // marks a read as a picture only in that case.
    if (read.picture) {
        SessionChunkSearch found;
        found.status = SessionChunkStatus::Found;
        found.session = read.session;
        found.shift = read.shift;
        return LoadFoundSession(s, found);
    }
    return LoadSessionBytes(s, read.session);
}

SessionOutcome LoadSessionFile(QuiltState& s, const std::string& path) {
    return LoadSessionRead(s, ReadSessionFile(path));
}

}  // namespace mosaikon
