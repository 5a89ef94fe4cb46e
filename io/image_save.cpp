/*
 * Carries an image save from the dialogs to the finished file. SaveImage asks the port for a path
 * and a period, puts both into the quilt state, and passes that state to ExportImage, which checks
 * the sizes and the disk before it lets the format write. The state is thus changed before the
 * outcome is known, and only the quilt name is put back when the save does not succeed.
 */
#include "io/image_save.h"

#include <cstring>

#include "display/tiled_composition.h"
#include "engine/hit_grid.h"
#include "io/free_space.h"
#include "params/small_forms.h"

namespace mosaikon {

namespace {

// Pairs BeginWait with EndWait on every way out of SaveImage, an exception included. The port must
// outlive it.
class WaitScope {
  public:
    explicit WaitScope(ImageSavePort& port) : m_port(port) { m_port.BeginWait(); }
    ~WaitScope() { m_port.EndWait(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

  private:
    ImageSavePort& m_port;
};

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

ImageSaveOutcome ExportImage(const QuiltState& s, const ImageFormat& format,
                             const std::string& path) {
    ImageSaveOutcome outcome;
    outcome.path = path;
    const TiledGeometry g = TiledGeometryOf(s);
    outcome.message = format.CheckSize(g.width, g.height);
    if (outcome.message.empty()) {
        outcome.message = CheckPictureSide(g.width, g.height);
    }
    // Reached only when both size limits are met, so the byte count is worked out for sizes the
    // format accepts.
    if (outcome.message.empty()) {
        const std::uint64_t needed = format.FileBytes(s, g);
        const std::optional<std::uint64_t> available = AvailableBytesFor(path);
        if (available && needed > *available) {
            outcome.message = FreeSpaceMessage(needed, *available);
        }
    }
    if (!outcome.message.empty()) {
        outcome.status = ImageSaveStatus::Refused;
        return outcome;
    }
    outcome.io = format.Write(s, path, g.runSize, g.period);
    outcome.status = outcome.io.ok() ? ImageSaveStatus::Saved : ImageSaveStatus::Failed;
    return outcome;
}

ImageSaveOutcome SaveImage(QuiltState& s, ImageSavePort& port, const ImageFormat& format) {
    const std::optional<std::string> path = port.ChooseImageFile(RequestFor(s, format));
    // Leaves before the state is touched, with the default status Cancelled.
    if (!path) {
        return {};
    }
    NormalizeGrid(s);
    WaitScope wait(port);
    // Cancel keeps the period the state already has. A period confirmed here stays in the state
    // even when the save is then refused or fails.
    if (const std::optional<std::uint16_t> period = port.ChooseViewPeriod(LoadViewPeriod(s))) {
        ApplyViewPeriod(*period, s);
    }
    // A picture that carries its session carries the name the save gives the quilt; a save
    // that does not succeed keeps the old name.
    char before[sizeof s.m_szQuiltName];
    // The whole buffer is kept, not just the text up to its zero, so that a restore brings back
    // each byte.
    std::memcpy(before, s.m_szQuiltName, sizeof before);
    // Must come before ExportImage, since the format reads the name from `s` while it writes.
    SetQuiltNameFromTitle(s, ImageFileTitle(*path));
    ImageSaveOutcome outcome = ExportImage(s, format, *path);
    if (outcome.status != ImageSaveStatus::Saved) {
        std::memcpy(s.m_szQuiltName, before, sizeof before);
    }
    return outcome;
}

// The directory is cut first, so a dot in a folder's name does not count: "/a.b/pic.v2.bmp" gives
// "pic.v2". A name that is only an extension, such as ".bmp", gives an empty title.
std::string ImageFileTitle(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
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
        // Looks at the first byte left out. With a limit of 79 and a two-byte character at bytes
        // 78 and 79, byte 79 is a continuation, so the length drops to 78 and the character goes
        // whole.
        while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(s.m_szQuiltName, title.data(), length);
    s.m_szQuiltName[length] = '\0';
}

std::string CheckPictureSide(std::uint64_t width, std::uint64_t height) {
    // The bound itself is allowed: a side of 16384 passes and 16385 is refused.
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
