/*
 * Turns the stored picture block into an indexed picture, a row reader plus 256 colours, and hands
 * it to the GIF loop writer; with no stored picture the writer is not called.
 */
#include "commands/colour_loop.h"

#include <algorithm>

#include "display/stored_picture.h"

namespace mosaikon {

std::optional<IndexedPicture> StoredLoopPicture(const QuiltState& s) {
    const std::optional<StoredPictureLayout> layout = StoredPicture(s.m_hImage);
    if (!layout) {
        return std::nullopt;
    }
    IndexedPicture picture;
    picture.width = static_cast<std::uint32_t>(layout->width);
    picture.height = static_cast<std::uint32_t>(layout->height);
    // The block stores its rows bottom-up: the picture's top row is its last.
    picture.row = [&s, l = *layout](std::uint32_t top, std::uint8_t* out) {
        // At height 480, `top` 0 reads stored row 479 and `top` 479 reads row 0. Rows are `stride`
        // bytes apart but `width` bytes are copied, so any row padding stays behind.
        const std::size_t stored = static_cast<std::size_t>(l.height) - 1 - top;
        std::copy_n(s.m_hImage.data() + l.pixelsOffset + l.stride * stored, l.width, out);
    };
    for (int k = 0; k < 256; ++k) {
        picture.colours[static_cast<std::size_t>(k)] = PictureColour(s, *layout, k);
    }
    return picture;
}

ColourLoopOutcome SaveColourLoop(const QuiltState& s, const std::string& path) {
    ColourLoopOutcome outcome;
    const std::optional<IndexedPicture> picture = StoredLoopPicture(s);
    if (!picture) {
        outcome.noPicture = true;
        return outcome;
    }
    outcome.io = WriteGifLoopFile(path, *picture, kProgramLoopFrames);
    return outcome;
}

}  // namespace mosaikon
