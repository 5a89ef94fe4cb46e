// QtDialogPort: the program's answers to its dialog questions, with real Qt dialogs.
#pragma once

#include "app/dialog_port.h"

class QFileDialog;
class QWidget;

namespace mosaikon {

class CMoskApp;

class QtDialogPort : public DialogPort {
  public:
    explicit QtDialogPort(CMoskApp& app) : m_app(app) {}

    std::optional<QString> GetOpenFileName(const FileDialogRequest& request) override;
    std::optional<QString> GetSaveFileName(const FileDialogRequest& request) override;
    std::optional<Rgb> ChooseColor(std::optional<Rgb> initial) override;
    std::optional<std::uint16_t> AskColorNumber(std::uint16_t shown) override;
    std::optional<std::uint16_t> AskViewPeriod(std::uint16_t period) override;

  private:
    std::optional<QString> RunFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

    CMoskApp& m_app;
};

// "All Files (*.*)" promises every file: a "*.*" filter of the dialog is made to take the names
// without a dot as well.
void MatchAllFilesWithStar(QFileDialog& dialog);

}  // namespace mosaikon
