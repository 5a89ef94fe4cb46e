// ProgramTest: what the program's tests share: the program made and started in a folder of its
// own with the fake dialogs, its commands dispatched, and its message boxes noted and answered.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "app/mosk_app.h"
#include "app_fixture.h"
#include "engine/hit_grid.h"
#include "fake_dialogs.h"
#include "modal_script.h"

namespace mosaikon::test {

// What a message box showed, and how many have shown.
struct Shown {
    int count = 0;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The object name of the field that had the focus in the box's owner.
    QString focusedUnderMessage;
};

// The next message box is noted in `shown` and answered with its button `button`.
void AnswerMessage(ModalScript& script, Shown& shown, const char* button = "OK");

// The base of the program's test classes; the test slots stay in the classes themselves.
class ProgramTest : public QObject {
  protected:
    // Makes the program with the random source's `seed`; its profile is `profile`, by default
    // "mosaikon.INI" in the test's folder.
    void MakeProgram(double seed, const QString& profile = QString());
    // Makes the program, starts it keeping its first random quilt (the Set Quilt dialog of
    // start-up cancelled), then puts the fake dialogs in place, emptied of earlier answers.
    void StartProgram(double seed, const QString& profile = QString());
    // StartProgram with a run that goes on stepping through the test, restarting by itself
    // without dialogs.
    void StartSteppingProgram(double seed, const QString& profile = QString());
    // Ends the program and empties the test's folder for the next test.
    void EndProgram();

    void Dispatch(int id);
    // Puts countAt(x, y) in each of the program's 100 x 100 cells of the default grid.
    template <class CountAt>
    void SetCells(const CountAt& countAt) {
        for (std::uint16_t y = 0; y < 100; ++y) {
            for (std::uint16_t x = 0; x < 100; ++x) {
                SetCell(*m_app, y, x, static_cast<std::uint16_t>(countAt(x, y)));
            }
        }
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    FakeDialogs m_fake;
    std::unique_ptr<CMoskApp> m_app;
};

}  // namespace mosaikon::test
