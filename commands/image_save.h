// Save Image: the command's steps, asking for the file and the period through a port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/quilt_state.h"
#include "io/image_export.h"
#include "io/image_format.h"

namespace mosaikon {

class NoticePort;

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

// The command: the file dialog, NormalizeGrid, the period dialog (its Cancel does not stop
// the save), the size checks, the writing, and on success the quilt name from the file title.
ImageSaveOutcome SaveImage(QuiltState& s, ImageSavePort& port, const ImageFormat& format);

// SaveImage as the program runs it: a refusal is told with its message, a failure with
// "Command failed.", and the view is repainted when the period changed.
void RunImageSave(QuiltState& s, ImageSavePort& port, NoticePort& notices,
                  const ImageFormat& format);

// The file's name without its directory and without the extension (from the last dot on).
std::string ImageFileTitle(const std::string& path);

// Copies the title into the name buffer, cut to the 79 bytes it holds before its zero, never
// inside a UTF-8 character; the buffer's bytes after the zero keep what they held.
void SetQuiltNameFromTitle(QuiltState& s, const std::string& title);

}  // namespace mosaikon
