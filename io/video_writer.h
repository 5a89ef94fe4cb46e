// Videos and animated pictures written frame by frame: MP4 (H.264) and WebM (VP9) through
// FFmpeg's libraries, animated WebP through libwebp, when the build has them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace mosaikon {

enum class VideoKind { Mp4, WebM, WebP };

// The kind a file's name asks for by its ending (.mp4, .webm, .webp, in any case), if any.
std::optional<VideoKind> VideoKindOfName(const std::string& path);
const char* NameOfVideoKind(VideoKind kind);
// Empty when this build writes the kind; else why not, for a message.
std::string WhyNoVideo(VideoKind kind);

// One video, written into a temporary file beside its path, which takes the path only when
// Finish has written it whole; a writer that goes without Finish (a failure, an interrupt)
// removes it, so no partial file is left. The frames are RGB, 3 bytes a pixel, rows top
// first, width x height each; an encoder holds a few frames at a time, not the whole video
// (animated WebP keeps every frame compressed until Finish).
class VideoWriter {
  public:
    virtual ~VideoWriter() = default;
    // Adds the next frame; empty, or why it could not.
    virtual std::string AddFrame(const std::uint8_t* rgb) = 0;
    // Writes the rest and puts the file in place; empty, or why it could not.
    virtual std::string Finish() = 0;
};

// A writer of `path` (the kind by its name) at `fps` frames a second, or nothing with `why`.
// The encoders run on a fixed number of threads, so that the same frames make the same bytes
// on every machine of the same build.
std::unique_ptr<VideoWriter> OpenVideoWriter(const std::string& path, VideoKind kind,
                                             std::uint32_t width, std::uint32_t height, double fps,
                                             std::string& why);

}  // namespace mosaikon
