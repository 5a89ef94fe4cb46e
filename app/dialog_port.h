// DialogPort: the questions the program asks through dialogs, so tests can answer them.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "display/rgb.h"

namespace mosaikon {

// What a file dialog is opened with.
struct FileDialogRequest {
    QString title;          // empty: the dialog's own title
    QString directory;      // where it starts; empty for the folder used last
    QString fileName;       // the name it proposes
    QStringList filters;    // entries such as "Session (*.qlt)", the first one selected
    QString defaultSuffix;  // "qlt": added to a name typed without an extension
};

class DialogPort {
  public:
    virtual ~DialogPort() = default;

    // An existing file, or nothing on Cancel.
    virtual std::optional<QString> GetOpenFileName(const FileDialogRequest& request) = 0;
    // The file to write; the dialog asks before an existing file is replaced. Nothing on Cancel.
    virtual std::optional<QString> GetSaveFileName(const FileDialogRequest& request) = 0;
    // The colour dialog, starting from `initial` or from its own default.
    virtual std::optional<Rgb> ChooseColor(std::optional<Rgb> initial) = 0;
    // "Select Color To Set" showing `shown`: the number on "Change Color", nothing when done.
    virtual std::optional<std::uint16_t> AskColorNumber(std::uint16_t shown) = 0;
    // "Set View Quilt Periods" filled with `period`: the period on OK, nothing on Cancel.
    virtual std::optional<std::uint16_t> AskViewPeriod(std::uint16_t period) = 0;
};

}  // namespace mosaikon
