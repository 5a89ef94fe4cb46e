// The program's entry: the Qt application, then the application object's start and end.
#include <QApplication>
#include <cstdio>

#include "app/app_icon.h"
#include "app/command_line.h"
#include "app/mosk_app.h"
#include "io/file_size_signal.h"

int main(int argc, char* argv[]) {
    // A save above the file-size limit fails with the program's message instead of killing it.
    mosaikon::IgnoreFileSizeSignal();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mosaikon"));
    QApplication::setDesktopFileName(QStringLiteral("mosaikon"));
    QApplication::setWindowIcon(mosaikon::AppIcon());
    const mosaikon::StartRequest start = mosaikon::ParseCommandLine(QApplication::arguments());
    if (start.exitCode) {
        std::fputs(start.message.toLocal8Bit().constData(), *start.exitCode == 0 ? stdout : stderr);
        return *start.exitCode;
    }
    // The main frame ends the program when it closes; no other window should, and none
    // should before the event loop runs (the Set Quilt dialog comes first).
    QApplication::setQuitOnLastWindowClosed(false);
    mosaikon::CMoskApp app;
    app.InitInstance(start.file);
    const int code = app.Run();
    return app.ExitInstance(code);
}
