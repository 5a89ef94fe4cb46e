/*
 * Takes the picture's sizes from the state once, then runs the checks from the format's limit to
 * the program's limit to the disk's free space. The first check to object leaves its text in
 * `message`, and a message that is not empty is what marks the save as refused. Only without one
 * does the format write.
 */
#include "io/image_export.h"

#include "display/tiled_composition.h"
#include "io/free_space.h"

namespace mosaikon {

ImageSaveOutcome ExportImage(const QuiltState& s, const ImageFormat& format,
                             const std::string& path) {
    ImageSaveOutcome outcome;
    outcome.path = path;
    const TiledGeometry g = TiledGeometryOf(s);
    outcome.message = format.CheckSize(g.width, g.height);
    if (outcome.message.empty()) {
        outcome.message = CheckPictureSide(g.width, g.height);
    }
    if (outcome.message.empty()) {
        const std::uint64_t needed = format.FileBytes(s, g);
        const std::optional<std::uint64_t> available = AvailableBytesFor(path);
        // Unknown free space does not stop the save; a file that needs exactly what is available
        // passes too.
        if (available && needed > *available) {
            outcome.message = FreeSpaceMessage(needed, *available);
        }
    }
    if (!outcome.message.empty()) {
        outcome.status = ImageSaveStatus::Refused;
        return outcome;
    }
    outcome.io = format.Write(s, path, g.runSize, g.period);
    // A failed write leaves `message` empty: its cause is in `io` alone.
    outcome.status = outcome.io.ok() ? ImageSaveStatus::Saved : ImageSaveStatus::Failed;
    return outcome;
}

std::string CheckPictureSide(std::uint64_t width, std::uint64_t height) {
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        const std::string bound = std::to_string(kMaxPictureSide);
        return "The picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is too large to save: a picture may be at most " + bound + " x " + bound +
               " pixels. Choose a smaller view period.";
    }
    return {};
}

std::string FreeSpaceMessage(std::uint64_t needed, std::uint64_t available) {
    return "The picture needs " + std::to_string(needed) + " bytes, but only " +
           std::to_string(available) + " bytes are free on the disk.";
}

}  // namespace mosaikon
