// The program's answers to the commands' ports: the dialogs of the image saves, the session
// commands and the palette commands, the wait cursor, and the message boxes.
#pragma once

#include <QApplication>
#include <chrono>

#include "commands/image_save.h"
#include "commands/notice_port.h"
#include "commands/session_commands.h"
#include "display/palette_commands.h"

namespace mosaikon {

class CMoskApp;
class DialogPort;

// The wait cursor, shown between BeginWait and EndWait (or the end of the owner).
class WaitCursorScope {
  public:
    WaitCursorScope() = default;
    ~WaitCursorScope() { End(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

    void Begin();
    void End();
    bool IsShown() const { return m_bShown; }

  private:
    bool m_bShown = false;
};

// The save-file dialog and the period dialog of an image save, and its wait cursor.
class AppImageSavePort : public ImageSavePort {
  public:
    explicit AppImageSavePort(DialogPort& dialogs) : m_dialogs(dialogs) {}

    std::optional<std::string> ChooseImageFile(const ImageFileRequest& request) override;
    // The wait cursor is lifted while the dialog is up, so the user sees it takes input.
    std::optional<std::uint16_t> ChooseViewPeriod(std::uint16_t period) override;
    void BeginWait() override { m_wait.Begin(); }
    void EndWait() override { m_wait.End(); }

  private:
    DialogPort& m_dialogs;
    WaitCursorScope m_wait;
};

// "File Save As" of the session commands, and the wait cursor while a file is read or written.
class AppSessionPort : public SessionPort {
  public:
    // A read this quick ends before anyone would notice the window waiting for it.
    static constexpr std::chrono::milliseconds kQuietRead{100};

    explicit AppSessionPort(CMoskApp& app) : m_app(app) {}

    std::optional<std::string> ChooseSessionFile(const SessionFileRequest& request) override;
    void BeginWait() override { m_wait.Begin(); }
    void EndWait() override { m_wait.End(); }
    // Reads on a thread of its own (the application's session reader). A read that takes
    // longer than kQuietRead shows a modal window with Cancel, under which the program's
    // windows go on repainting and its timers running; the stepping pauses meanwhile.
    std::optional<SessionRead> ReadSession(const std::string& path) override;

  private:
    CMoskApp& m_app;
    WaitCursorScope m_wait;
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

// The program's message boxes over its main window, and its view repainted.
class AppNoticePort : public NoticePort {
  public:
    explicit AppNoticePort(CMoskApp& app) : m_app(app) {}

    void ShowNotice(const std::string& text, NoticeKind kind) override;
    void RepaintView() override;

  private:
    CMoskApp& m_app;
};

struct FileDialogRequest;
// The file dialog's request for a session request.
FileDialogRequest ToFileDialogRequest(const SessionFileRequest& request);

}  // namespace mosaikon
