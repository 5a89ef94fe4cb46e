// Loaded into a program with LD_PRELOAD, holds its first fsync until a test lets it go. The
// test hands two pipe ends over, as descriptors named in MOSAIKON_FSYNC_GATE ("arrive,release"):
// the fsync writes a byte to the first when it gets there, then reads the second until the
// test closes its end. A save that forces its temporary file to the disk thus stops there,
// with the file complete and not yet renamed.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

void WaitAtTheGate(const char* gate) {
    int arrive = -1;
    int release = -1;
    if (std::sscanf(gate, "%d,%d", &arrive, &release) != 2) {
        return;
    }
    const char here = 1;
    while (::write(arrive, &here, 1) < 0 && errno == EINTR) {
    }
    ::close(arrive);
    char byte;
    for (ssize_t got; (got = ::read(release, &byte, 1)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
    }
    ::close(release);
}

}  // namespace

extern "C" int fsync(int fd) {
    static bool passed = false;
    const char* gate = std::getenv("MOSAIKON_FSYNC_GATE");
    if (gate != nullptr && !passed) {
        passed = true;
        const int saved = errno;
        WaitAtTheGate(gate);
        errno = saved;
    }
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}
