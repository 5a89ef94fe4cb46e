/*
 * Changes a setting of the whole process, which threads share and exec'd programs inherit.
 */
#include "io/file_size_signal.h"

#include <signal.h>

namespace mosaikon {

void IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace mosaikon
