// NoticePort: how a command tells the user of a refusal or a failure, and shows what it changed.
#pragma once

#include <string>

namespace mosaikon {

enum class NoticeKind {
    Warning,  // a refusal, or a file that cannot be used: the warning icon
    Failure,  // "Command failed.": the stop icon
};

// The program answers with its message boxes and its view; tests with fakes.
class NoticePort {
  public:
    virtual ~NoticePort() = default;
    // A message with one OK button; returns once the user has answered it.
    virtual void ShowNotice(const std::string& text, NoticeKind kind) = 0;
    // Paints the stored picture again as it is, without composing it: a palette or a period
    // changed, and the screen shows it at once.
    virtual void RepaintView() = 0;
};

}  // namespace mosaikon
