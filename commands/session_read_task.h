// SessionReadTask: a session file read on a thread of its own, while the window's thread goes
// on answering; what was read is taken back and loaded on the window's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "io/session_file_access.h"

namespace mosaikon {

class SessionReadTask {
  public:
    // Reads the file; runs on the task's thread and must touch nothing but the file.
    using Reader = std::function<SessionRead()>;

    // Starts the read at once; where no thread can start it runs here, before this returns.
    explicit SessionReadTask(Reader read);
    // A read that has ended is joined; one still running (a file on a medium that has stopped
    // answering) is left to end on its own: everything it touches is its own.
    ~SessionReadTask();
    SessionReadTask(const SessionReadTask&) = delete;
    SessionReadTask& operator=(const SessionReadTask&) = delete;

    // Waits at most `limit` for the read to end; whether it has.
    bool WaitFor(std::chrono::milliseconds limit);
    bool Done() const;
    // What was read, once Done.
    SessionRead Take();

  private:
    struct Shared {
        Reader read;
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        SessionRead result;
    };
    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;  // last: it starts once everything above is in place
};

}  // namespace mosaikon
