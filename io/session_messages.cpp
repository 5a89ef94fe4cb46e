/*
 * Builds the texts for a session that could not be opened or saved. A file failure gets its text
 * by cause, worded for the direction, while refused content gets the loader's reason set into a
 * fixed sentence.
 */
#include "io/session_messages.h"

namespace mosaikon {

std::string SessionErrorMessage(IoCause cause, SessionDirection direction,
                                const std::string& path) {
    const bool opening = direction == SessionDirection::Opening;
    switch (cause) {
        case IoCause::NotFound:
            return path +
                   "\nCannot find this file.\nPlease verify that the correct path and file name "
                   "are given.";
        case IoCause::AccessDenied:
            return opening ? "Unable to read from " + path + ", it is opened by someone else."
                           : "Unable to write to " + path +
                                 ", it is read-only or opened by someone else.";
        case IoCause::DiskFull:
            return "Destination disk drive is full.";
        case IoCause::Other:
            return (opening ? "An unexpected error occured while reading "
                            : "An unexpected error occured while writing ") +
                   path + ".";
        // Neither cause has a text of its own, so both leave the switch for the general sentence,
        // which does not name the path.
        case IoCause::InUse:
        case IoCause::None:
            break;
    }
    return opening ? "Failed to open document." : "Failed to save document.";
}

// The full stop is added here, so `reason` should come without one.
std::string SessionRefusalMessage(const std::string& path, const std::string& reason) {
    return path + "\nThis file cannot be opened as a session: " + reason + ".";
}

}  // namespace mosaikon
