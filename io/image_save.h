// The image save command's steps, asking for the file and the period through a port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/quilt_state.h"
#include "io/image_format.h"
#include "io/io_status.h"

namespace mosaikon {

// What the save-file dialog is opened with. It hides the read-only box and asks before an
// existing file is replaced.
struct ImageFileRequest {
    std::string defaultName;       // the quilt name and the extension: "Qs121828.bmp"
    std::string defaultExtension;  // ".bmp"
    std::string filter;            // "BMP FILES (*.bmp) | *.bmp ||"
    std::string filterDescription;
    std::string filterPattern;
};

// The two dialogs of an image save; the program answers with its windows, tests with fakes.
class ImageSavePort {
  public:
    virtual ~ImageSavePort() = default;
    // The full path chosen, or nothing when the user cancels.
    virtual std::optional<std::string> ChooseImageFile(const ImageFileRequest& request) = 0;
    // The period dialog filled with `period`: the period confirmed, or nothing on Cancel.
    virtual std::optional<std::uint16_t> ChooseViewPeriod(std::uint16_t period) = 0;
    // Around the writing, for the wait cursor.
    virtual void BeginWait() {}
    virtual void EndWait() {}
};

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

// The command: the file dialog, NormalizeGrid, the period dialog (its Cancel does not stop
// the save), the size checks, the writing, and on success the quilt name from the file title.
ImageSaveOutcome SaveImage(QuiltState& s, ImageSavePort& port, const ImageFormat& format);

// The save's last steps without dialogs: sizes from the state, the format's size check, the
// program's bound on the side and the free-space check (all before anything is written), the
// writing. The grid is not normalised
// and the quilt name not changed here.
ImageSaveOutcome ExportImage(const QuiltState& s, const ImageFormat& format,
                             const std::string& path);

// The file's name without its directory and without the extension (from the last dot on).
std::string ImageFileTitle(const std::string& path);

// Copies the title into the name buffer, cut to the 79 bytes it holds before its zero, never
// inside a UTF-8 character; the buffer's bytes after the zero keep what they held.
void SetQuiltNameFromTitle(QuiltState& s, const std::string& title);

// The refusal when the file would not fit on the disk.
std::string FreeSpaceMessage(std::uint64_t needed, std::uint64_t available);

}  // namespace mosaikon
