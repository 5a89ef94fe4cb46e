/*
 * Saves the quilt as a picture, from the file question to the notice at the end. RunImageSave
 * calls SaveImage, which gets a path and a period through the port, exports under the title taken
 * from the path and returns an outcome; RunImageSave turns that into a notice and a repaint. A
 * failed export puts the old name back, but the grid and period changes made on the way stay.
 */
#include "commands/image_save.h"

#include <algorithm>
#include <cstring>

#include "commands/notice_port.h"
#include "commands/small_forms.h"
#include "commands/wait_scope.h"
#include "engine/hit_grid.h"

namespace mosaikon {

namespace {

ImageFileRequest RequestFor(const QuiltState& s, const ImageFormat& format) {
    ImageFileRequest request;
    request.defaultName = std::string(s.m_szQuiltName) + format.Extension();
    request.defaultExtension = format.Extension();
    request.filter = format.Filter();
    request.filterDescription = format.FilterDescription();
    request.filterPattern = format.FilterPattern();
    return request;
}

}  // namespace

ImageSaveOutcome SaveImage(QuiltState& s, ImageSavePort& port, const ImageFormat& format) {
    const std::optional<std::string> path = port.ChooseImageFile(RequestFor(s, format));
    if (!path) {
        // A cancelled file dialog leaves here, before the state is touched.
        return {};
    }
    NormalizeGrid(s);
    WaitScope wait(port);
    if (const std::optional<std::uint16_t> period = port.ChooseViewPeriod(LoadViewPeriod(s))) {
        ApplyViewPeriod(*period, s);
    }
    // A picture that carries its session carries the name the save gives the quilt; a save
    // that does not succeed keeps the old name.
    char before[sizeof s.m_szQuiltName];
    // The whole buffer is kept, so a restore also brings back the bytes after the zero.
    std::memcpy(before, s.m_szQuiltName, sizeof before);
    SetQuiltNameFromTitle(s, ImageFileTitle(*path));
    ImageSaveOutcome outcome = ExportImage(s, format, *path);
    if (outcome.status != ImageSaveStatus::Saved) {
        std::memcpy(s.m_szQuiltName, before, sizeof before);
    }
    return outcome;
}

void RunImageSave(QuiltState& s, ImageSavePort& port, NoticePort& notices,
                  const ImageFormat& format) {
    // Read before SaveImage, which may change it; the comparison below repaints even when the
    // export then failed.
    const std::int16_t period = s.m_nViewPeriod;
    const ImageSaveOutcome outcome = SaveImage(s, port, format);
    // The message is read under the ordinary cursor.
    port.EndWait();
    if (outcome.status == ImageSaveStatus::Refused) {
        notices.ShowNotice(outcome.message, NoticeKind::Warning);
    } else if (outcome.status == ImageSaveStatus::Failed) {
        notices.ShowNotice(kCommandFailed, NoticeKind::Failure);
    }
    if (s.m_nViewPeriod != period) {
        notices.RepaintView();
    }
}

std::string ImageFileTitle(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The directory is already gone, so a dot in a folder's name cuts nothing: "a.b/quilt.v2.bmp"
    // gives "quilt.v2".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

void SetQuiltNameFromTitle(QuiltState& s, const std::string& title) {
    std::size_t length = std::min<std::size_t>(title.size(), kNameBufferBytes - 1);
    // A cut must not leave the first bytes of a character: back off over continuation bytes.
    if (length < title.size()) {
        // title[length] is the first byte dropped. With a three-byte character at 77 to 79 the cut
        // starts at 79, steps back over two continuation bytes and stops at 77, dropping the
        // character whole.
        while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(s.m_szQuiltName, title.data(), length);
    s.m_szQuiltName[length] = '\0';
}

}  // namespace mosaikon
