// The program's answers to the core's ports: the image saves' and the palette commands' dialogs.
#pragma once

#include "display/palette_commands.h"
#include "io/image_save.h"

namespace mosaikon {

class DialogPort;

// The save-file dialog and the period dialog of an image save, and its wait cursor.
class AppImageSavePort : public ImageSavePort {
  public:
    explicit AppImageSavePort(DialogPort& dialogs) : m_dialogs(dialogs) {}
    ~AppImageSavePort() override;
    AppImageSavePort(const AppImageSavePort&) = delete;
    AppImageSavePort& operator=(const AppImageSavePort&) = delete;

    std::optional<std::string> ChooseImageFile(const ImageFileRequest& request) override;
    // The wait cursor is lifted while the dialog is up, so the user sees it takes input.
    std::optional<std::uint16_t> ChooseViewPeriod(std::uint16_t period) override;
    void BeginWait() override;
    void EndWait() override;

  private:
    DialogPort& m_dialogs;
    bool m_bWaiting = false;
};

// The colour dialog and "Select Color To Set" of the palette commands.
class AppPaletteCommandPort : public PaletteCommandPort {
  public:
    explicit AppPaletteCommandPort(DialogPort& dialogs) : m_dialogs(dialogs) {}

    std::optional<Rgb> ChooseColor(std::optional<Rgb> initial) override;
    std::optional<std::uint16_t> AskColorNumber(std::uint16_t shown) override;

  private:
    DialogPort& m_dialogs;
};

}  // namespace mosaikon
