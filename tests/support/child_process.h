// RunChildProgram: runs a program of the project to its end in a child process, for the tests
// that must see its exit status, its signals or its environment from outside.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace mosaikon::testing {

// `prepare` runs in the child before the program starts: to set its streams, its signals, its
// environment. Returns the exit status, or -1 when the program did not exit (a signal ended it).
inline int RunChildProgram(const char* program, const std::vector<std::string>& args,
                           const std::function<void()>& prepare) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        prepare();
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mosaikon::testing
