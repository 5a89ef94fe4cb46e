// ExportImage: a picture of the quilt written in a format, after the checks that no file may
// fail half-way, and the program's bound on a picture's side.
#pragma once

#include <cstdint>
#include <string>

#include "engine/quilt_state.h"
#include "io/image_format.h"
#include "io/io_status.h"

namespace mosaikon {

enum class ImageSaveStatus {
    Cancelled,  // the file dialog was cancelled: nothing changed
    Saved,
    Refused,  // the picture cannot be saved at this size: show `message`, nothing was written
    Failed,   // a file operation failed with `io`: show "Command failed."
};

struct ImageSaveOutcome {
    ImageSaveStatus status = ImageSaveStatus::Cancelled;
    IoStatus io;
    std::string message;
    std::string path;
};

// The longest side of a picture the program saves, in every format. A save composes in the
// window's thread: at this side 256 M pixels, where a period of 100 at the largest grid would
// ask for 3.58 G.
inline constexpr std::uint64_t kMaxPictureSide = 16384;

// Why a picture of this size is not saved, whatever the format; empty when it is.
std::string CheckPictureSide(std::uint64_t width, std::uint64_t height);

// "Command failed.": what the program shows, with the stop icon, when a save fails.
inline constexpr const char* kCommandFailed = "Command failed.";

// The save's last steps without dialogs: sizes from the state, the format's size check, the
// program's bound on the side and the free-space check (all before anything is written), the
// writing. The grid is not normalised and the quilt name not changed here.
ImageSaveOutcome ExportImage(const QuiltState& s, const ImageFormat& format,
                             const std::string& path);

// The refusal when the file would not fit on the disk.
std::string FreeSpaceMessage(std::uint64_t needed, std::uint64_t available);

}  // namespace mosaikon
