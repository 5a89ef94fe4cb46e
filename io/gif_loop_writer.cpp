/*
 * Encodes one indexed picture as an endlessly repeating GIF in which only the colour table and
 * delay change from frame to frame. WriteGifLoop checks the request, opens giflib on a
 * BufferedOutput and hands over to PutLoop, which writes the file's opening blocks and then calls
 * PutFrame per frame. Encoded bytes come back through PutBytes into the buffer and on to the sink.
 * One row buffer serves all frames, each frame asking the picture for its rows again.
 * GifLoopFormat feeds this path with a quilt's tiled picture.
 */
#include "io/gif_loop_writer.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "display/palette_rgb.h"
#include "display/palette_rotation.h"
#include "io/file_replacement.h"

namespace mosaikon {

namespace {

// Collects giflib's many small writes into large ones, and keeps the sink's failure so that
// its cause, not giflib's own error code, is what the caller hears.
class BufferedOutput {
  public:
    explicit BufferedOutput(ByteSink& sink) : m_sink(sink) { m_buffer.reserve(kSize); }

    int Put(const GifByteType* data, int size) {
        // A count short of `size` is how a giflib write callback reports failure, so after one
        // sink error later writes are refused as well.
        if (!m_status.ok()) {
            return 0;
        }
        // With 65530 bytes held and 10 arriving, 65540 exceeds 65536, so the 65530 go out first. A
        // single write larger than kSize is still stored whole; the vector grows for it.
        if (m_buffer.size() + static_cast<std::size_t>(size) > kSize && !Flush().ok()) {
            return 0;
        }
        m_buffer.insert(m_buffer.end(), data, data + size);
        return size;
    }
    IoStatus Flush() {
        if (m_status.ok() && !m_buffer.empty()) {
            m_status = m_sink.Write(m_buffer.data(), m_buffer.size());
        }
        // The bytes are dropped even when the write failed; m_status keeps the first failure, and
        // later calls return it without touching the sink.
        m_buffer.clear();
        return m_status;
    }
    const IoStatus& status() const { return m_status; }

  private:
    static constexpr std::size_t kSize = 1 << 16;
    ByteSink& m_sink;
    std::vector<GifByteType> m_buffer;
    IoStatus m_status;
};

int PutBytes(GifFileType* gif, const GifByteType* data, int size) {
    // UserData is the pointer given to EGifOpen, so that must be the address of a BufferedOutput.
    return static_cast<BufferedOutput*>(gif->UserData)->Put(data, size);
}

struct GifCloser {
    // The close result is dropped here; a sink failure during it still shows in BufferedOutput's
    // status.
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapFreer>;

ColourMap MakeMap(const std::array<std::uint32_t, 256>& colours) {
    GifColorType entries[256];
    for (std::size_t k = 0; k < 256; ++k) {
        // The casts keep the low 8 bits, so 0xFF102030 gives 0x10, 0x20 and 0x30 and the top byte
        // is lost.
        entries[k].Red = static_cast<GifByteType>(colours[k] >> 16);
        entries[k].Green = static_cast<GifByteType>(colours[k] >> 8);
        entries[k].Blue = static_cast<GifByteType>(colours[k]);
    }
    // giflib copies the entries, so the local array may go; the result is null when allocation
    // fails, which callers must test.
    return ColourMap(GifMakeMapObject(256, entries));
}

bool PutLooping(GifFileType* gif) {
    static const GifByteType kApplication[] = "NETSCAPE2.0";
    // Sub-block number 1, then a 16-bit repeat count, low byte first; a count of 0 means without
    // end.
    static const GifByteType kForever[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, kForever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutDelay(GifFileType* gif, int centiseconds) {
    GraphicsControlBlock control{};
    // Each frame covers the whole screen, so nothing has to be cleared between frames.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = centiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType bytes[4];
    EGifGCBToExtension(&control, bytes);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes) == GIF_OK;
}

bool PutFrame(GifFileType* gif, const IndexedPicture& picture, int step, int nextStep,
              std::vector<GifPixelType>& row) {
    const ColourMap map = MakeMap(RotatedColours(picture.colours, step));
    const int w = static_cast<int>(picture.width);
    const int h = static_cast<int>(picture.height);
    // The control block applies to the image that follows it, so the delay goes before the
    // descriptor. A frame at step 85 followed by one at step 170 waits 85 * 5 = 425 hundredths.
    if (!map || !PutDelay(gif, (nextStep - step) * kLoopCentisecondsPerStep) ||
        EGifPutImageDesc(gif, 0, 0, w, h, false, map.get()) != GIF_OK) {
        return false;
    }
    for (std::uint32_t top = 0; top < picture.height; ++top) {
        picture.row(top, row.data());
        if (EGifPutLine(gif, row.data(), w) != GIF_OK) {
            return false;
        }
    }
    return true;
}

bool PutLoop(GifFileType* gif, const IndexedPicture& picture, int frames,
             std::vector<GifPixelType>& row) {
    const ColourMap global = MakeMap(picture.colours);
    // The version goes out with the screen descriptor, so it is set first; the extension blocks
    // need GIF89a.
    EGifSetGifVersion(gif, true);
    if (!global ||
        EGifPutScreenDesc(gif, static_cast<int>(picture.width), static_cast<int>(picture.height), 8,
                          0, global.get()) != GIF_OK ||
        !PutLooping(gif)) {
        return false;
    }
    for (int j = 0; j < frames; ++j) {
        // The last frame has no successor and lasts until the end of the turn, so the delays add
        // up to the whole turn.
        const int next = j + 1 < frames ? LoopFrameStep(j + 1, frames) : kCycleLength;
        if (!PutFrame(gif, picture, LoopFrameStep(j, frames), next, row)) {
            return false;
        }
    }
    return true;
}

}  // namespace

IoStatus WriteGifLoop(ByteSink& sink, const IndexedPicture& picture, int frames) {
    // These bounds also make the later casts of the sides to int lossless.
    if (picture.width == 0 || picture.height == 0 || picture.width > kGifMaxSide ||
        picture.height > kGifMaxSide || frames < kMinLoopFrames || frames > kMaxLoopFrames) {
        return IoStatus::Failed(IoCause::Other, EINVAL);
    }
    std::vector<GifPixelType> row;
    try {
        row.resize(picture.width);
    } catch (const std::bad_alloc&) {
        return IoStatus::Failed(IoCause::Other, ENOMEM);
    }
    BufferedOutput output(sink);
    int error = 0;
    // Declared after `output`, the encoder is destroyed before it on an early exit too, as closing
    // still writes there.
    GifFile gif(EGifOpen(&output, PutBytes, &error));
    if (!gif) {
        return IoStatus::Failed(IoCause::Other, ENOMEM);
    }
    // A failure is only noted here, because the encoder must still be closed and the sink's own
    // error, if there is one, is returned in preference to EIO.
    const bool written = PutLoop(gif.get(), picture, frames, row);
    // Closing writes the trailer byte through the output, so it comes before the last flush.
    gif.reset();
    const IoStatus flushed = output.Flush();
    if (!flushed.ok()) {
        return flushed;
    }
    return written ? IoStatus{} : IoStatus::Failed(IoCause::Other, EIO);
}

IoStatus WriteGifLoopFile(const std::string& path, const IndexedPicture& picture, int frames) {
    return ReplaceFile(path, [&](ByteSink& sink) { return WriteGifLoop(sink, picture, frames); });
}

// The returned picture refers to `rows` and does not own it, so `rows` must outlive every call of
// picture.row. `side` must fit in 32 bits.
IndexedPicture TiledPicture(const QuiltState& s, const TiledRows& rows, std::uint64_t side) {
    IndexedPicture picture;
    picture.width = picture.height = static_cast<std::uint32_t>(side);
    // The rows are stored bottom row first, as the BMP holds them.
    picture.row = [&rows, side](std::uint32_t top, std::uint8_t* out) {
        // With a side of 400, top row 0 is stored row 399 and top row 399 is stored row 0.
        rows.Compose(side - 1 - top, out);
    };
    const std::array<Rgb, 256> palette = PaletteColours(s.m_palette);
    for (std::size_t k = 0; k < 256; ++k) {
        picture.colours[k] = 0xFF000000u | std::uint32_t{palette[k].red} << 16 |
                             std::uint32_t{palette[k].green} << 8 | palette[k].blue;
    }
    return picture;
}

std::string GifLoopFormat::CheckSize(std::uint64_t width, std::uint64_t height) const {
    if (width > kGifMaxSide || height > kGifMaxSide) {
        return "The picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is too large for a GIF file. Choose a smaller view period.";
    }
    return {};
}

std::uint64_t GifLoopFormat::LoopBytes(std::uint64_t width, std::uint64_t height, int frames) {
    // An LZW code of at most 12 bits per pixel and the clear codes between, a length byte per
    // block of 255, and per frame its control block, descriptor and colour table; then the
    // header, the looping block and the global table.
    const std::uint64_t pixels = width * height;
    // 12 bits are 3/2 bytes. For 100 x 100 pixels this is 15000 + 5 + 8 = 15013, a frame is 15860,
    // and two frames make a file bound of 32521.
    const std::uint64_t codes = pixels * 3 / 2 + pixels / 2000 + 8;
    const std::uint64_t frame = codes + codes / 255 + 1 + 8 + 10 + 768 + 2;
    return 13 + 768 + 19 + frame * static_cast<std::uint64_t>(frames) + 1;
}

std::uint64_t GifLoopFormat::FileBytes(const QuiltState&, const TiledGeometry& g) const {
    return LoopBytes(g.width, g.height, m_frames);
}

IoStatus GifLoopFormat::Write(const QuiltState& s, const std::string& path, std::uint32_t runSize,
                              std::uint32_t period) const {
    const std::uint64_t side = TiledSide(runSize, period);
    // Tested before TiledPicture narrows the side to 32 bits and before a file is begun.
    if (side > kGifMaxSide) {
        return IoStatus::Failed(IoCause::Other, EFBIG);
    }
    const TiledRows rows(s, runSize, period);
    return WriteGifLoopFile(path, TiledPicture(s, rows, side), m_frames);
}

}  // namespace mosaikon
