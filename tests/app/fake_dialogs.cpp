/*
 * Stands in for the user at the program's dialogs. A question first notes what it was opened with,
 * then runs its hook if it has one and one is set, and last takes the front of its own answer
 * queue through Next. Because the hook runs before the queue is read, it can still add the answer
 * to its own question.
 */
#include "fake_dialogs.h"

namespace mosaikon::test {

template <class T>
std::optional<T> FakeDialogs::Next(std::deque<std::optional<T>>& answers) {
    // An empty queue cancels and is counted; a queued nullopt cancels too but leaves the count
    // alone.
    if (answers.empty()) {
        ++unanswered;
        return std::nullopt;
    }
    // Swapped out rather than copied: GCC 12 takes a copied optional QString for uninitialised.
    std::optional<T> answer;
    answer.swap(answers.front());
    answers.pop_front();
    return answer;
}

std::optional<QString> FakeDialogs::GetOpenFileName(const FileDialogRequest& request) {
    openRequests.push_back(request);
    return Next(openAnswers);
}

std::optional<QString> FakeDialogs::GetSaveFileName(const FileDialogRequest& request) {
    saveRequests.push_back(request);
    return Next(saveAnswers);
}

std::optional<Rgb> FakeDialogs::ChooseColor(std::optional<Rgb> initial) {
    colorInitials.push_back(initial);
    if (onColor) {
        onColor();
    }
    return Next(colorAnswers);
}

std::optional<std::uint16_t> FakeDialogs::AskColorNumber(std::uint16_t shown) {
    numbersShown.push_back(shown);
    if (onNumber) {
        onNumber();
    }
    return Next(numberAnswers);
}

std::optional<std::uint16_t> FakeDialogs::AskViewPeriod(std::uint16_t period) {
    periodsShown.push_back(period);
    if (onPeriod) {
        onPeriod();
    }
    return Next(periodAnswers);
}

}  // namespace mosaikon::test
