#include "io/png_encoder.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>

namespace mosaikon {

namespace {

// The sink sees few, large writes: libpng hands over every chunk in four pieces.
constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 16;
constexpr std::uint32_t kMaxSide = PNG_UINT_31_MAX;

bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// A decoder skips such a chunk when it does not know it, and no registered chunk has its type.
bool IsPrivateAncillary(const PngChunk& chunk) {
    const std::array<char, 4>& t = chunk.type;
    return IsLower(t[0]) && IsLower(t[1]) && IsUpper(t[2]) && (IsLower(t[3]) || IsUpper(t[3])) &&
           chunk.data.size() <= PNG_UINT_31_MAX;
}

bool IsDescribable(const PngHeader& h) {
    if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide ||
        h.pixelsPerMetre > PNG_UINT_31_MAX) {
        return false;
    }
    const bool indexed = h.colour == PngColour::Indexed8;
    if (indexed ? h.palette.empty() || h.palette.size() > 256 : !h.palette.empty()) {
        return false;
    }
    for (const PngChunk& chunk : h.chunks) {
        if (!IsPrivateAncillary(chunk)) {
            return false;
        }
    }
    return true;
}

// Runs one libpng call. libpng reports its own failures (memory, say) by jumping back to the
// setjmp here; the jump crosses only libpng's frames and the call's lambda, which owns nothing.
template <typename Call>
bool Guarded(png_structp png, const Call& call) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    call();
    return true;
}

}  // namespace

struct PngEncoder::Impl {
    enum class Stage { Fresh, Rows, Done };

    Impl(ByteSink& s, const PngHeader& h) : sink(s), header(h) {}
    ~Impl() {
        if (png != nullptr) {
            png_destroy_write_struct(&png, &info);
        }
    }

    bool Create();
    void WriteInfo();
    IoStatus Fail(int error) {
        if (status.ok()) {
            status = IoStatus::Failed(IoCause::Other, error);
        }
        return status;
    }
    // Bytes from libpng. A failing sink is only recorded, never reported to libpng: libpng
    // would answer with a jump through this frame. The caller sees the status after the call.
    void Put(const png_byte* data, std::size_t size) {
        if (!status.ok()) {
            return;
        }
        buffer.insert(buffer.end(), data, data + size);
        if (buffer.size() >= kOutputBufferBytes) {
            Drain();
        }
    }
    IoStatus Drain() {
        if (status.ok() && !buffer.empty()) {
            status = sink.Write(buffer.data(), buffer.size());
        }
        buffer.clear();
        return status;
    }

    static void OnWrite(png_structp png, png_bytep data, std::size_t size) {
        static_cast<Impl*>(png_get_io_ptr(png))->Put(data, size);
    }
    static void OnFlush(png_structp) {}
    [[noreturn]] static void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void OnWarning(png_structp, png_const_charp) {}

    ByteSink& sink;
    const PngHeader header;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> buffer;
    png_structp png = nullptr;
    png_infop info = nullptr;
    IoStatus status;
    std::uint32_t rows = 0;
    Stage stage = Stage::Fresh;
};

bool PngEncoder::Impl::Create() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png == nullptr) {
        return false;
    }
    info = png_create_info_struct(png);
    if (info == nullptr) {
        return false;
    }
    png_set_write_fn(png, this, OnWrite, OnFlush);
    // libpng's own bound on the sides is lower than the format's.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    palette.reserve(header.palette.size());
    for (const Rgb& c : header.palette) {
        palette.push_back(png_color{c.red, c.green, c.blue});
    }
    buffer.reserve(kOutputBufferBytes + 8192);
    return true;
}

void PngEncoder::Impl::WriteInfo() {
    const bool indexed = header.colour == PngColour::Indexed8;
    const int type = indexed                             ? PNG_COLOR_TYPE_PALETTE
                     : header.colour == PngColour::Rgba8 ? PNG_COLOR_TYPE_RGB_ALPHA
                                                         : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, header.width, header.height, 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (header.pixelsPerMetre != 0) {
        png_set_pHYs(png, info, header.pixelsPerMetre, header.pixelsPerMetre, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    for (const PngChunk& chunk : header.chunks) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>(chunk.type.data()),
                        chunk.data.data(), chunk.data.size());
    }
}

PngEncoder::PngEncoder(ByteSink& sink, const PngHeader& header)
    : m_impl(std::make_unique<Impl>(sink, header)) {}

PngEncoder::~PngEncoder() = default;

IoStatus PngEncoder::Begin() {
    Impl& m = *m_impl;
    if (!m.status.ok() || m.stage != Impl::Stage::Fresh || !IsDescribable(m.header)) {
        return m.Fail(EINVAL);
    }
    if (!m.Create()) {
        return m.Fail(ENOMEM);
    }
    if (!Guarded(m.png, [&m] { m.WriteInfo(); })) {
        return m.Fail(0);
    }
    m.stage = Impl::Stage::Rows;
    return m.Drain();
}

IoStatus PngEncoder::WriteRow(const std::uint8_t* row) {
    Impl& m = *m_impl;
    if (!m.status.ok() || m.stage != Impl::Stage::Rows || m.rows >= m.header.height) {
        return m.Fail(EINVAL);
    }
    if (!Guarded(m.png, [&m, row] { png_write_row(m.png, row); })) {
        return m.Fail(0);
    }
    ++m.rows;
    return m.status;
}

IoStatus PngEncoder::Finish() {
    Impl& m = *m_impl;
    if (!m.status.ok() || m.stage != Impl::Stage::Rows || m.rows != m.header.height) {
        return m.Fail(EINVAL);
    }
    if (!Guarded(m.png, [&m] { png_write_end(m.png, nullptr); })) {
        return m.Fail(0);
    }
    m.stage = Impl::Stage::Done;
    return m.Drain();
}

}  // namespace mosaikon
