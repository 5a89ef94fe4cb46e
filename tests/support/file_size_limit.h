// FileSizeLimit: real writes that fail part-way, for the tests of files replaced whole.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace mosaikon::testing {

// While it lives, the process may not grow a file beyond `bytes`: the write that would fails
// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

}  // namespace mosaikon::testing
