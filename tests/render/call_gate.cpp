// Loaded into a program with LD_PRELOAD, acts at one chosen call of a file write: the n-th
// creation of a file, forcing of a file onto the disk, or rename. MOSAIKON_CALL_GATE names it
// as "CALL,N,ACTION": CALL is create, fsync or rename; ACTION is "signal" (the call raises
// SIGTERM in its own thread, so the handler has run before the call goes on), "kill" (the
// process is killed by SIGKILL before the call is made) or an errno number (the call fails
// with it and does nothing).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Call { Create, Fsync, Rename };

// Whether the call that has just begun is the chosen one; `error` receives what it must fail
// with, 0 when it goes on (after the signal).
bool AtTheGate(Call call, int& error) {
    static std::atomic<int> seen[3];
    const char* gate = std::getenv("MOSAIKON_CALL_GATE");
    char name[16] = {};
    int n = 0;
    char action[16] = {};
    if (gate == nullptr || std::sscanf(gate, "%15[a-z],%d,%15s", name, &n, action) != 3) {
        return false;
    }
    const Call chosen = std::strcmp(name, "create") == 0  ? Call::Create
                        : std::strcmp(name, "fsync") == 0 ? Call::Fsync
                                                          : Call::Rename;
    if (chosen != call || ++seen[static_cast<int>(call)] != n) {
        return false;
    }
    if (std::strcmp(action, "kill") == 0) {
        std::raise(SIGKILL);
    }
    if (std::strcmp(action, "signal") == 0) {
        std::raise(SIGTERM);
        error = 0;
    } else {
        error = std::atoi(action);
    }
    return true;
}

template <class Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Fails the call when the gate says so, else runs it.
template <class Function, class... Args>
auto Pass(Call call, Function real, Args... args) -> decltype(real(args...)) {
    int error = 0;
    if (AtTheGate(call, error) && error != 0) {
        errno = error;
        return -1;
    }
    return real(args...);
}

bool Creates(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = Creates(flags) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    using Open = int (*)(const char*, int, ...);
    static const auto real = Real<Open>("open");
    return Creates(flags) ? Pass(Call::Create, real, path, flags, mode) : real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = Creates(flags) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    using Open = int (*)(const char*, int, ...);
    static const auto real = Real<Open>("open64");
    return Creates(flags) ? Pass(Call::Create, real, path, flags, mode) : real(path, flags, mode);
}

int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = Real<Fsync>("fsync");
    return Pass(Call::Fsync, real, fd);
}

int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = Real<Rename>("rename");
    return Pass(Call::Rename, real, from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const auto real = Real<Rename>("renameat2");
    return Pass(Call::Rename, real, fromDir, from, toDir, to, flags);
}

}  // extern "C"
