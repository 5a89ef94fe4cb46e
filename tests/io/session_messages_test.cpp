/*
 * Checks the texts shown when opening or saving a session fails, comparing complete strings, so a
 * change in wording or line breaks shows up here.
 */
#include "io/session_messages.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

TEST(SessionMessagesTest, EachCauseHasItsTextForOpeningAndSaving) {
    const std::string p = "/home/q/A.QLT";
    // The direction changes the text for AccessDenied and Other, while NotFound and DiskFull read
    // the same both ways. InUse and None share a general text that does not name the file.
    const struct {
        IoCause cause;
        const char* opening;
        const char* saving;
    } cases[] = {
        {IoCause::NotFound,
         "/home/q/A.QLT\nCannot find this file.\nPlease verify that the correct path and file "
         "name are given.",
         "/home/q/A.QLT\nCannot find this file.\nPlease verify that the correct path and file "
         "name are given."},
        {IoCause::AccessDenied, "Unable to read from /home/q/A.QLT, it is opened by someone else.",
         "Unable to write to /home/q/A.QLT, it is read-only or opened by someone else."},
        {IoCause::DiskFull, "Destination disk drive is full.", "Destination disk drive is full."},
        {IoCause::Other, "An unexpected error occured while reading /home/q/A.QLT.",
         "An unexpected error occured while writing /home/q/A.QLT."},
        {IoCause::InUse, "Failed to open document.", "Failed to save document."},
        {IoCause::None, "Failed to open document.", "Failed to save document."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionErrorMessage(c.cause, SessionDirection::Opening, p), c.opening);
        EXPECT_EQ(SessionErrorMessage(c.cause, SessionDirection::Saving, p), c.saving);
    }
}

TEST(SessionMessagesTest, ARefusedFileNamesTheFileAndTheReason) {
    // The reason is passed without a closing period; the message adds it and puts the file name on
    // a line of its own.
    EXPECT_EQ(SessionRefusalMessage("/q/B.QLT", "the grid size 300 lies outside 1 to 299"),
              "/q/B.QLT\nThis file cannot be opened as a session: the grid size 300 lies outside "
              "1 to 299.");
}

}  // namespace
}  // namespace mosaikon
