// FakeDialogs: answers the program's dialog questions from queues and notes what was asked.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/dialog_port.h"

namespace mosaikon::test {

class FakeDialogs : public DialogPort {
  public:
    // Answers, in the order the questions come; a question with no answer left is cancelled
    // and counted in `unanswered`.
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<Rgb>> colorAnswers;
    std::deque<std::optional<std::uint16_t>> numberAnswers;
    std::deque<std::optional<std::uint16_t>> periodAnswers;

    // What each dialog was opened with.
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;
    std::vector<std::optional<Rgb>> colorInitials;
    std::vector<std::uint16_t> numbersShown;
    std::vector<std::uint16_t> periodsShown;
    int unanswered = 0;

    // Runs when the dialog would open, before it is answered.
    std::function<void()> onColor;
    std::function<void()> onNumber;
    std::function<void()> onPeriod;

    std::optional<QString> GetOpenFileName(const FileDialogRequest& request) override;
    std::optional<QString> GetSaveFileName(const FileDialogRequest& request) override;
    std::optional<Rgb> ChooseColor(std::optional<Rgb> initial) override;
    std::optional<std::uint16_t> AskColorNumber(std::uint16_t shown) override;
    std::optional<std::uint16_t> AskViewPeriod(std::uint16_t period) override;

  private:
    template <class T>
    std::optional<T> Next(std::deque<std::optional<T>>& answers);
};

}  // namespace mosaikon::test
