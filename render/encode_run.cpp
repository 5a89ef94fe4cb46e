/*
 * Decodes a folder of PNG frames one at a time and passes their pixels to the videos. The outputs
 * are checked first, then FramesIn lists and sorts the frames, and ReadPngRgb turns each into
 * packed RGB for the VideoSet. The videos open only once the first frame has given their size, and
 * every later frame must match it. Only a loop that runs to its end reaches Finish: a bad frame, a
 * failed write or an interrupt returns before it.
 */
#include "render/encode_run.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "journey/journey.h"
#include "render/interrupt.h"
#include "render/progress_bar.h"
#include "render/video_set.h"

namespace mosaikon {

namespace {

int Fail(std::ostream& err, int code, const std::string& message) {
    err << "mosaikon-render: " << message << '\n';
    return code;
}

// Rows run from top to bottom without padding, 3 bytes a pixel: pixel (x, y) starts at 3 * (width
// * y + x).
struct RgbPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// Frees libpng's structures on every way out of ReadPngRgb, also after a jump back to setjmp;
// members that are still null are accepted.
struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReading() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The PNG at `path` as 8-bit RGB; empty when it is not one, with `why`.
bool ReadPngRgb(const std::string& path, RgbPicture& picture, std::string& why) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        why = "cannot be opened";
        return false;
    }
    PngReading r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    if (!r.info) {
        why = "not enough memory to read it";
        return false;
    }
    std::vector<png_bytep> rows;
    // libpng reports an error by jumping back here with a nonzero value, so file, r and rows are
    // constructed above this line and the ordinary return destroys them.
    if (setjmp(png_jmpbuf(r.png))) {
        why = "is not a PNG picture that can be read";
        return false;
    }
    png_init_io(r.png, file.get());
    png_read_info(r.png, r.info);
    // Expand turns a palette and low-depth grey into full bytes and transparency into alpha, which
    // strip_alpha then drops.
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_strip_alpha(r.png);
    png_set_gray_to_rgb(r.png);
    // Must follow the transformations, or the row size checked below would still be that of the
    // file's own format.
    png_read_update_info(r.png, r.info);
    picture.width = png_get_image_width(r.png, r.info);
    picture.height = png_get_image_height(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != std::size_t{3} * picture.width) {
        why = "is not a picture of 8-bit colours";
        return false;
    }
    // The size_t factor comes first so that the product is not cut to 32 bits. The row pointers
    // are taken after the resize, which may move the buffer.
    picture.rgb.resize(std::size_t{3} * picture.width * picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        rows.push_back(picture.rgb.data() + std::size_t{3} * picture.width * y);
    }
    png_read_image(r.png, rows.data());
    return true;
}

// The order is by bytes, not by number: frame10.png comes before frame2.png unless the names are
// padded with zeros.
std::vector<std::string> FramesIn(const std::string& folder, std::string& why) {
    std::vector<std::string> frames;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : "";
        // Lower case lets .PNG match too; unsigned char keeps bytes above 127 from reaching
        // tolower as negative values.
        std::transform(ending.begin(), ending.end(), ending.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ending == ".png" && entry.is_regular_file()) {
            frames.push_back(entry.path().string());
        }
    }
    if (error) {
        why = "cannot read the folder " + folder + ": " + error.message();
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

}  // namespace

int RunEncodeRender(const RenderOptions& o, RenderStreams given) {
    ProgressBar display(given.err, o.progress && given.errIsTerminal, ProgressBar::Style::Count, 1);
    ProgressMessages messages(given.err, display);
    std::ostream& err = messages;
    for (const RenderOutput& output : o.outputs) {
        // The dereference relies on every -o path naming a video kind.
        if (std::string no = WhyNoVideo(*VideoKindOfName(output.path)); !no.empty()) {
            return Fail(err, 2, "-o " + output.path + ": " + no);
        }
    }
    std::string why;
    const std::vector<std::string> frames = FramesIn(*o.encode, why);
    if (!why.empty()) {
        return Fail(err, 1, why);
    }
    if (frames.empty()) {
        return Fail(err, 1, "--encode " + *o.encode + ": the folder holds no .png frames");
    }
    VideoSet videos;
    display.BeginStage("encoding", "frames", frames.size());
    std::uint32_t width = 0, height = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        RgbPicture picture;
        if (!ReadPngRgb(frames[k], picture, why)) {
            return Fail(err, 1, frames[k] + " " + why);
        }
        if (k > 0 && (picture.width != width || picture.height != height)) {
            return Fail(err, 1,
                        frames[k] + " is " + std::to_string(picture.width) + " x " +
                            std::to_string(picture.height) + " pixels, the frames before it " +
                            std::to_string(width) + " x " + std::to_string(height));
        }
        width = picture.width;
        height = picture.height;
        if (k == 0) {
            if (const int opened = videos.Open(o.outputs, picture.width, picture.height,
                                               o.fps.value_or(kDefaultFps), err);
                opened != 0) {
                return opened;
            }
        }
        if (const int added = videos.Add(picture.rgb.data(), err); added != 0) {
            return added;
        }
        display.Update(k + 1, frames.size());
        if (InterruptRequested()) {
            return Fail(err, kExitInterrupted, "interrupted; no partial file was left behind");
        }
    }
    const int finished = videos.Finish(err);
    display.Finish(frames.size(), frames.size());
    return finished;
}

}  // namespace mosaikon
