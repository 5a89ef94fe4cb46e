/*
 * Saves sessions through a replacing write and opens them from either a plain session file or a
 * PNG picture. Loading takes a few bytes off the front to tell the two apart, then replays them
 * ahead of the remaining stream, so that either reader starts at the first byte. File failures
 * travel in `io`, refused content in `refusal`.
 */
#include "io/session_file_access.h"

#include <algorithm>
#include <cstring>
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
        // A read never spans both parts: with 8 bytes held and 100 asked for, it gives 8, so a
        // caller must read on after a short count.
        if (m_at < m_head.size()) {
            got = std::min(size, m_head.size() - m_at);
            std::memcpy(data, m_head.data() + m_at, got);
            m_at += got;
            return {};
        }
        return m_rest.Read(data, size, got);
    }

  private:
    std::vector<std::uint8_t> m_head;
    std::size_t m_at = 0;
    ByteSource& m_rest;
};

SessionOutcome LoadSessionFromPicture(QuiltState& s, ByteSource& source) {
    const SessionChunkSearch search = FindSessionChunk(source);
    // Tested before the general case below, which would turn a read failure into a refusal and
    // lose its cause.
    if (search.status == SessionChunkStatus::ReadFailed) {
        return {search.io, {}};
    }
    if (search.status != SessionChunkStatus::Found) {
        return {{}, SessionChunkRefusal(search.status)};
    }
    return LoadFoundSession(s, search);
}

}  // namespace

SessionOutcome SaveSessionFile(QuiltState& s, const std::string& path) {
    SessionOutcome stored;
    const IoStatus replaced = ReplaceFile(path, [&](ByteSink& sink) {
        stored = StoreSession(s, sink);
        return stored.io;
    });
    // The writer's own failure is already in `stored`; without this, a failure outside the writer
    // would be returned as success.
    if (stored.ok() && !replaced.ok()) {
        stored.io = replaced;
    }
    return stored;
}

SessionOutcome LoadSessionFile(QuiltState& s, const std::string& path) {
    FileSource file(path);
    if (!file.openStatus().ok()) {
        return {file.openStatus(), {}};
    }
    std::vector<std::uint8_t> head;
    if (IoStatus status = ReadAtMost(file, kPngSignature.size(), head); !status.ok()) {
        return {status, {}};
    }
    // Decided before the move below takes the bytes out of `head`.
    const bool picture = StartsWithPngSignature(head.data(), head.size());
    ReplaySource source(std::move(head), file);
    return picture ? LoadSessionFromPicture(s, source) : LoadSession(s, source);
}

bool IsPngPictureFile(const std::string& path) {
    FileSource file(path);
    std::vector<std::uint8_t> head;
    return file.openStatus().ok() && ReadAtMost(file, kPngSignature.size(), head).ok() &&
           StartsWithPngSignature(head.data(), head.size());
}

}  // namespace mosaikon
