/*
 * Makes, starts and ends the program that the tests run. Each way of starting builds on the one
 * before: MakeProgram constructs, StartProgram adds start-up, and StartSteppingProgram sets the
 * run going.
 */
#include "program_test.h"

#include <QDir>

#include "app/main_frame.h"

namespace mosaikon::test {

void AnswerMessage(ModalScript& script, Shown& shown, const char* button) {
    // `shown` is held by reference and `button` as a bare pointer, so both must live until the box
    // is answered.
    script.Expect("QMessageBox", [&shown, button](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        ++shown.count;
        shown.caption = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        if (QWidget* owner = box->parentWidget()) {
            QWidget* focus = owner->focusWidget();
            shown.focusedUnderMessage = focus ? focus->objectName() : QString();
        }
        ModalScript::Click(ModalScript::Button(w, QString::fromLatin1(button)));
    });
}

void ProgramTest::MakeProgram(double seed, const QString& profile) {
    m_app = std::make_unique<CMoskApp>(seed);
    m_app->SetProfilePath(profile.isEmpty() ? Path(QStringLiteral("mosaikon.INI")) : profile);
}

void ProgramTest::StartProgram(double seed, const QString& profile) {
    m_fake = FakeDialogs();
    MakeProgram(seed, profile);
    StartKeepingTheQuilt(*m_app);
    m_app->SetDialogPort(&m_fake);
}

void ProgramTest::StartSteppingProgram(double seed, const QString& profile) {
    StartProgram(seed, profile);
    m_app->m_bUseRandom = 1;
    m_app->m_lMaxIterations = 1000000000;
    m_app->WakeIdle();
}

void ProgramTest::EndProgram() {
    // The program goes first, so that nothing it writes while ending stays behind. The folder is
    // made again because m_dir keeps its path.
    m_app.reset();
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

void ProgramTest::Dispatch(int id) {
    m_app->Frame()->Dispatch(id);
}

}  // namespace mosaikon::test
