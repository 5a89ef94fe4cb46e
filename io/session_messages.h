// The texts the program shows when a session cannot be opened or saved.
#pragma once

#include <string>

#include "io/io_status.h"

namespace mosaikon {

enum class SessionDirection { Opening, Saving };

// The message for a file failure of that cause, with the file's path in it.
std::string SessionErrorMessage(IoCause cause, SessionDirection direction, const std::string& path);

// The message for a file whose content cannot be used as a session; `reason` from the loader.
std::string SessionRefusalMessage(const std::string& path, const std::string& reason);

}  // namespace mosaikon
