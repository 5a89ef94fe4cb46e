/*
 * Encodes RGB frames into MP4 or WebM through FFmpeg, or into animated WebP through libwebp, and
 * puts the result at its path by a rename. OpenVideoWriter checks that the build has the kind,
 * then makes and opens the matching writer; after that come the frames in order and one Finish.
 * Steps that can fail answer with an empty string on success and a reason otherwise. The FFmpeg
 * writer sends packets to its temporary as they come, while the WebP writer creates a file only in
 * Finish.
 */
#include "io/video_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#if MOSAIKON_HAVE_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#endif
#if MOSAIKON_HAVE_WEBP
#include <webp/encode.h>
#include <webp/mux.h>
#endif

namespace mosaikon {

namespace {

// Threads each encoder runs on, whatever the machine: their number changes the bytes.
[[maybe_unused]] constexpr int kEncoderThreads = 4;

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char above 127 may have.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The temporary beside `path` that a video is written into.
[[maybe_unused]] std::string TemporaryOf(const std::string& path) {
    // The process id keeps two processes that write the same path apart. Staying in the same
    // directory keeps the later rename within one file system.
    return path + ".part" + std::to_string(::getpid());
}

#if MOSAIKON_HAVE_FFMPEG
std::string AvError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

class FfmpegWriter : public VideoWriter {
  public:
    FfmpegWriter(std::string path, std::uint32_t width, std::uint32_t height)
        : m_path(std::move(path)),
          m_temporary(TemporaryOf(m_path)),
          m_width(width),
          m_height(height) {}

    // Works after an Open that failed at any point, since the members start as null and FFmpeg's
    // free functions accept that. The file is closed by hand because avformat_free_context does
    // not do it, and it is closed before the temporary is removed.
    ~FfmpegWriter() override {
        if (m_format && m_format->pb) {
            avio_closep(&m_format->pb);
        }
        if (!m_finished) {
            std::remove(m_temporary.c_str());
        }
        sws_freeContext(m_scale);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_encoder);
        avformat_free_context(m_format);
    }

    std::string Open(VideoKind kind, double fps);
    std::string AddFrame(const std::uint8_t* rgb) override;
    std::string Finish() override;

  private:
    std::string OpenEncoder(VideoKind kind, double fps);
    std::string Send(const AVFrame* frame);

    // Must stay declared before m_temporary, which is built from it: members are initialised in
    // the order of their declaration.
    const std::string m_path;
    const std::string m_temporary;
    const std::uint32_t m_width;
    const std::uint32_t m_height;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    SwsContext* m_scale = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    // The next frame's time stamp, in ticks of the encoder's time base, where one tick is one
    // frame.
    std::int64_t m_next = 0;
    // Set once the rename has succeeded; until then the destructor removes the temporary.
    bool m_finished = false;
};

// Needs m_format already made, since the container decides one of the flags below. Options and
// flags are set before avcodec_open2, which reads them.
std::string FfmpegWriter::OpenEncoder(VideoKind kind, double fps) {
    const char* name = kind == VideoKind::Mp4 ? "libx264" : "libvpx-vp9";
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr) {
        return std::string("this system's FFmpeg has no ") + name + " encoder";
    }
    m_encoder = avcodec_alloc_context3(codec);
    if (m_encoder == nullptr) {
        return "not enough memory for the encoder";
    }
    // The time base is the inverse of the rate, so that a frame's number is its time stamp. At
    // 12.5 frames a second the rate is 25/2 and the time base 2/25, which puts frame 25 at 2
    // seconds.
    const AVRational rate = av_d2q(fps, 100000);
    m_encoder->width = static_cast<int>(m_width);
    m_encoder->height = static_cast<int>(m_height);
    m_encoder->framerate = rate;
    m_encoder->time_base = av_inv_q(rate);
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    m_encoder->thread_count = kEncoderThreads;
    m_encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    // Such containers keep the codec's parameters in the file's header, so the encoder must hand
    // them over there and not repeat them in the stream.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) {
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (kind == VideoKind::Mp4) {
        av_opt_set(m_encoder->priv_data, "preset", "medium", 0);
        av_opt_set(m_encoder->priv_data, "crf", "18", 0);
    } else {
        av_opt_set(m_encoder->priv_data, "crf", "24", 0);
        av_opt_set(m_encoder->priv_data, "deadline", "good", 0);
        av_opt_set(m_encoder->priv_data, "cpu-used", "4", 0);
        av_opt_set(m_encoder->priv_data, "row-mt", "1", 0);
        // With crf set, a rate of 0 asks VP9 for constant quality; any other rate would act as a
        // limit on it.
        m_encoder->bit_rate = 0;
    }
    if (const int opened = avcodec_open2(m_encoder, codec, nullptr); opened < 0) {
        return AvError("cannot start the encoder", opened);
    }
    return {};
}

// The order matters: the container before the encoder, which reads its flags; the open encoder
// before the stream, which copies its parameters; the stream and the open file before the header.
// On failure it returns at once and leaves the cleaning up to the destructor.
std::string FfmpegWriter::Open(VideoKind kind, double fps) {
    const char* container = kind == VideoKind::Mp4 ? "mp4" : "webm";
    if (avformat_alloc_output_context2(&m_format, nullptr, container, m_temporary.c_str()) < 0) {
        return "cannot make the file's container";
    }
    m_format->flags |= AVFMT_FLAG_BITEXACT;
    if (std::string why = OpenEncoder(kind, fps); !why.empty()) {
        return why;
    }
    m_stream = avformat_new_stream(m_format, nullptr);
    if (m_stream == nullptr || avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0) {
        return "cannot make the video's stream";
    }
    // Only a wish: avformat_write_header may choose another time base for the stream, which is why
    // Send rescales each packet.
    m_stream->time_base = m_encoder->time_base;
    m_stream->avg_frame_rate = m_encoder->framerate;
    if (const int opened = avio_open(&m_format->pb, m_temporary.c_str(), AVIO_FLAG_WRITE);
        opened < 0) {
        return AvError("cannot open the file", opened);
    }
    if (const int written = avformat_write_header(m_format, nullptr); written < 0) {
        return AvError("cannot write the file", written);
    }
    const int w = static_cast<int>(m_width), h = static_cast<int>(m_height);
    // Both sizes are the same, so this converts only the pixel format. The accurate and bit-exact
    // flags keep the result from depending on the processor's fast paths.
    m_scale =
        sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUV420P,
                       SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (m_scale == nullptr || m_frame == nullptr || m_packet == nullptr) {
        return "not enough memory for the encoder";
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = w;
    m_frame->height = h;
    // Allocates by the format, width and height, which must therefore be set first.
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        return "not enough memory for a frame";
    }
    return {};
}

// Hands the encoder a frame (nothing: the end) and writes every packet it has ready.
std::string FfmpegWriter::Send(const AVFrame* frame) {
    if (const int sent = avcodec_send_frame(m_encoder, frame); sent < 0) {
        return AvError("cannot encode a frame", sent);
    }
    for (;;) {
        const int received = avcodec_receive_packet(m_encoder, m_packet);
        // EAGAIN means the encoder wants another frame before it can give more, which is normal
        // after a frame. EOF comes once the end has been sent and the last packet taken. Emptying
        // the encoder each time leaves it room for the next frame.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return {};
        }
        if (received < 0) {
            return AvError("cannot encode a frame", received);
        }
        // Converts from the encoder's ticks to the stream's. With 25 frames a second and a stream
        // counting in milliseconds, time stamp 3 becomes 120.
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        // Takes over the packet's data and leaves m_packet blank, so the loop can use it again.
        if (const int written = av_interleaved_write_frame(m_format, m_packet); written < 0) {
            return AvError("cannot write the file", written);
        }
    }
}

std::string FfmpegWriter::AddFrame(const std::uint8_t* rgb) {
    // The encoder may still hold the buffer of the frame before. This gives m_frame a buffer of
    // its own when it is shared, so that the conversion below does not overwrite a picture still
    // waiting to be encoded.
    if (av_frame_make_writable(m_frame) < 0) {
        return "not enough memory for a frame";
    }
    const std::uint8_t* planes[1] = {rgb};
    // Rows are packed without padding: a width of 640 gives 1920 bytes a row.
    const int strides[1] = {static_cast<int>(3 * m_width)};
    sws_scale(m_scale, planes, strides, 0, static_cast<int>(m_height), m_frame->data,
              m_frame->linesize);
    m_frame->pts = m_next++;
    return Send(m_frame);
}

// Each step needs the one before: the encoder gives up its held frames, the trailer completes the
// container, closing writes out what is still buffered, and only then does the file take its path.
// A failure at any step leaves m_finished false.
std::string FfmpegWriter::Finish() {
    if (std::string why = Send(nullptr); !why.empty()) {
        return why;
    }
    if (const int written = av_write_trailer(m_format); written < 0) {
        return AvError("cannot write the file", written);
    }
    if (const int closed = avio_closep(&m_format->pb); closed < 0) {
        return AvError("cannot write the file", closed);
    }
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        return "cannot put the file in place";
    }
    m_finished = true;
    return {};
}
#endif

#if MOSAIKON_HAVE_WEBP
// Hands each frame to libwebp's animation encoder, which needs a start time for each frame and, at
// the end, the time at which the last one stops.
class WebpWriter : public VideoWriter {
  public:
    WebpWriter(std::string path, std::uint32_t width, std::uint32_t height, double fps)
        : m_path(std::move(path)), m_width(width), m_height(height), m_fps(fps) {}
    ~WebpWriter() override {
        if (m_encoder != nullptr) {
            WebPAnimEncoderDelete(m_encoder);
        }
    }

    std::string Open() {
        WebPAnimEncoderOptions options;
        // Both calls compare the version the headers were compiled with to the library's and fail
        // when they do not fit.
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&m_config)) {
            return "this system's libwebp does not match its headers";
        }
        options.anim_params.loop_count = 0;  // played forever
        m_config.quality = 90;
        m_config.method = 4;
        // No extra threads, so kEncoderThreads plays no part here.
        m_config.thread_level = 0;
        m_encoder =
            WebPAnimEncoderNew(static_cast<int>(m_width), static_cast<int>(m_height), &options);
        return m_encoder == nullptr ? "not enough memory for the encoder" : std::string();
    }

    std::string AddFrame(const std::uint8_t* rgb) override {
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) {
            return "this system's libwebp does not match its headers";
        }
        // Set before the import, which by this flag fills either the ARGB pixels or the YUV
        // planes.
        picture.use_argb = 1;
        picture.width = static_cast<int>(m_width);
        picture.height = static_cast<int>(m_height);
        // A failed import skips the encoder, but the picture's pixels are freed below either way.
        const bool added =
            WebPPictureImportRGB(&picture, rgb, static_cast<int>(3 * m_width)) &&
            WebPAnimEncoderAdd(m_encoder, &picture, Milliseconds(m_frames), &m_config);
        WebPPictureFree(&picture);
        ++m_frames;
        return added ? std::string()
                     : "cannot encode a frame: " + std::string(WebPAnimEncoderGetError(m_encoder));
    }

    std::string Finish() override {
        WebPData data;
        WebPDataInit(&data);
        // The null frame gives the last picture its length. Three frames at 25 a second start at
        // 0, 40 and 80 ms, and the end at 120 ms lets the third stay 40 ms too.
        if (!WebPAnimEncoderAdd(m_encoder, nullptr, Milliseconds(m_frames), nullptr) ||
            !WebPAnimEncoderAssemble(m_encoder, &data)) {
            return "cannot encode the picture";
        }
        const std::string temporary = TemporaryOf(m_path);
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        bool written = file != nullptr && std::fwrite(data.bytes, 1, data.size, file) == data.size;
        // fclose stands before `written` so that the file is closed even after a short write. Its
        // result counts as well, since buffered bytes may fail only then.
        written = file != nullptr && std::fclose(file) == 0 && written;
        WebPDataClear(&data);
        if (!written || std::rename(temporary.c_str(), m_path.c_str()) != 0) {
            std::remove(temporary.c_str());
            return "cannot write the file";
        }
        return {};
    }

  private:
    // Rounds from the frame's number and not by adding up lengths, so errors do not pile up: at 30
    // frames a second, frames 1, 2 and 3 start at 33, 67 and 100 ms. The rate must not be 0.
    int Milliseconds(std::uint32_t frame) const {
        return static_cast<int>(std::lround(1000.0 * frame / m_fps));
    }

    const std::string m_path;
    const std::uint32_t m_width;
    const std::uint32_t m_height;
    const double m_fps;
    WebPConfig m_config{};
    WebPAnimEncoder* m_encoder = nullptr;
    std::uint32_t m_frames = 0;
};
#endif

}  // namespace

// Takes everything from the last dot, so "clip.old.MP4" gives ".mp4", while a dot in a directory,
// as in "out.mp4/clip", gives ".mp4/clip" and no kind.
std::optional<VideoKind> VideoKindOfName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::string ending = dot == std::string::npos ? "" : Lower(path.substr(dot));
    if (ending == ".mp4") {
        return VideoKind::Mp4;
    }
    if (ending == ".webm") {
        return VideoKind::WebM;
    }
    if (ending == ".webp") {
        return VideoKind::WebP;
    }
    return std::nullopt;
}

const char* NameOfVideoKind(VideoKind kind) {
    switch (kind) {
        case VideoKind::Mp4:
            return "MP4 (H.264)";
        case VideoKind::WebM:
            return "WebM (VP9)";
        case VideoKind::WebP:
            return "animated WebP";
    }
    return "";
}

// Both flags exist in every build, so the choice below compiles whichever libraries are there.
std::string WhyNoVideo(VideoKind kind) {
#if MOSAIKON_HAVE_FFMPEG
    const bool ffmpeg = true;
#else
    const bool ffmpeg = false;
#endif
#if MOSAIKON_HAVE_WEBP
    const bool webp = true;
#else
    const bool webp = false;
#endif
    if (kind == VideoKind::WebP ? webp : ffmpeg) {
        return {};
    }
    return std::string("this mosaikon-render was built without ") +
           (kind == VideoKind::WebP ? "libwebp" : "FFmpeg's libraries") + ", so it writes no " +
           NameOfVideoKind(kind) + " files";
}

std::unique_ptr<VideoWriter> OpenVideoWriter(const std::string& path, VideoKind kind,
                                             std::uint32_t width, std::uint32_t height, double fps,
                                             std::string& why) {
    why = WhyNoVideo(kind);
    if (!why.empty()) {
        return nullptr;
    }
#if MOSAIKON_HAVE_WEBP
    if (kind == VideoKind::WebP) {
        auto writer = std::make_unique<WebpWriter>(path, width, height, fps);
        why = writer->Open();
        // When Open has failed, the writer is destroyed on return; nothing is on disk yet, since
        // this kind makes its file in Finish.
        return why.empty() ? std::move(writer) : nullptr;
    }
#endif
#if MOSAIKON_HAVE_FFMPEG
    if (kind != VideoKind::WebP) {
        // The encoders' notes on standard error would break into the progress line; what
        // goes wrong comes back as the writer's message.
        av_log_set_level(AV_LOG_QUIET);
        auto writer = std::make_unique<FfmpegWriter>(path, width, height);
        why = writer->Open(kind, fps);
        // Destroying the writer after a failed Open also removes a temporary it had already
        // created.
        return why.empty() ? std::move(writer) : nullptr;
    }
#endif
    (void)path, (void)width, (void)height, (void)fps;
    return nullptr;
}

}  // namespace mosaikon
