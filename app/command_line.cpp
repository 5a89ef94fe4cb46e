/*
 * Turns the argument list into a StartRequest: a session to open, nothing, or an exit code with
 * its text. The checks return at the first that applies, in the order parse error, help, version,
 * kernel setting, number of files. Printing the message and ending the program are left to the
 * caller.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QUrl>

#include "deep/build_version.h"
#include "deep/deep_kernel.h"

namespace mosaikon {

StartRequest ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("MOSAIKON grows quilt fractals. Given a session file, it continues that "
                       "quilt instead of asking for a new one."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A session (.qlt) to open."),
                                 QStringLiteral("[file]"));
    StartRequest request;
    const QString program = arguments.isEmpty() ? QStringLiteral("mosaikon") : arguments.front();
    // parse() only reports failure, where process() would print the error and end the program
    // itself.
    if (!parser.parse(arguments)) {
        request.exitCode = 2;
        request.message = program + QStringLiteral(": ") + parser.errorText() + QLatin1Char('\n');
        return request;
    }
    if (parser.isSet(help)) {
        request.exitCode = 0;
        request.message = parser.helpText();
        return request;
    }
    if (parser.isSet(version)) {
        request.exitCode = 0;
        request.message = QString::fromStdString(VersionText("mosaikon", MOSAIKON_VERSION));
        return request;
    }
    // Checked after help and version, so both still answer when the kernel setting has a problem.
    if (const DeepKernelRequest kernel = DeepKernelFromEnvironment(); !kernel.problem.empty()) {
        // Deep View and the deep pictures would otherwise take another kernel unsaid.
        request.exitCode = 2;
        request.message = program + QStringLiteral(": ") + QString::fromStdString(kernel.problem) +
                          QLatin1Char('\n');
        return request;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        // One document at a time: opening the first and dropping the others unsaid would
        // hide that they were never opened.
        request.exitCode = 2;
        request.message = program + QStringLiteral(": one session at a time\n");
        return request;
    }
    if (!files.isEmpty()) {
        const QString& file = files.front();
        request.file = file.startsWith(QLatin1String("file:")) ? QUrl(file).toLocalFile() : file;
    }
    return request;
}

}  // namespace mosaikon
