// Saves pictures through the program's own commands (the dialogs answered by FakeDialogs),
// each beside a dump of the pixels and colours it must decode to, for the Pillow check.
#include <QApplication>
#include <QDir>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app_fixture.h"
#include "display/tiled_composition.h"
#include "engine/step_quilt.h"
#include "fake_dialogs.h"
#include "params/random_restart_port.h"
#include "support/expected_picture.h"

namespace {

using namespace mosaikon;

void WriteExpected(const std::string& path, const QuiltState& s, bool bottomUp) {
    const TiledGeometry g = TiledGeometryOf(s);
    testing::WriteExpectedDump(path, s, g.runSize, g.period, bottomUp);
}

// Grows a quilt of grid size n, recolours it with Dual Choice and saves it in all three formats
// with period p.
void SaveCase(CMoskApp& app, test::FakeDialogs& dialogs, const QString& base, std::uint16_t n,
              std::uint16_t p) {
    app.m_nGridSize = n;
    ResetRun(app);
    app.m_bUseRandom = 1;
    RandomRestartPort port;
    RunSteps(app, port, 300000);
    dialogs.colorAnswers = {Rgb{250, 240, 10}, Rgb{20, 0, 120}};
    app.Frame()->Dispatch(cmd::kDualChoice);
    const struct {
        int command;
        const char* extension;
    } formats[] = {
        {cmd::kSaveImageBmp, ".bmp"}, {cmd::kSaveImagePcx, ".pcx"}, {cmd::kSaveImagePng, ".png"}};
    for (const auto& format : formats) {
        dialogs.saveAnswers.push_back(base + QString::fromLatin1(format.extension));
        dialogs.periodAnswers.push_back(p);
        app.Frame()->Dispatch(format.command);
    }
    const std::string stem = base.toStdString();
    WriteExpected(stem + ".bmp.expected", app, true);
    WriteExpected(stem + ".png.expected", app, true);
    WriteExpected(stem + ".pcx.expected", app, false);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: app_image_fixture FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[argc - 1]));
    CMoskApp app(2024.0);
    app.SetProfilePath(folder.filePath(QStringLiteral("mosaikon.INI")));
    test::StartKeepingTheQuilt(app);
    app.Idle().Pause();
    test::FakeDialogs dialogs;
    app.SetDialogPort(&dialogs);
    SaveCase(app, dialogs, folder.filePath(QStringLiteral("even")), 100, 2);
    // An odd grid size pads every BMP row.
    SaveCase(app, dialogs, folder.filePath(QStringLiteral("odd")), 101, 1);
    app.SetDialogPort(nullptr);
    app.ExitInstance(0);
    return dialogs.unanswered == 0 ? 0 : 1;
}
