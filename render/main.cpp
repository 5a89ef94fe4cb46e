// mosaikon-render: grows a quilt without a window and writes its files.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "io/file_size_signal.h"
#include "io/write_abandon.h"
#include "render/interrupt.h"
#include "render/render_run.h"

int main(int argc, char** argv) {
    // A write above the file-size limit fails with its message; SIGINT and SIGTERM stop the run
    // and every write in progress, so no temporary file of a save is left behind.
    mosaikon::IgnoreFileSizeSignal();
    mosaikon::InstallInterruptHandlers();
    mosaikon::AbandonWritesOn(&mosaikon::InterruptFlag());
    const std::vector<std::string> args(argv + 1, argv + argc);
    return mosaikon::RenderMain(args, {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1});
}
