// DeepViewFixture: what the Deep View tests share: the program started on its first quilt in a
// small window, its run held if asked, and the deep view and the window's pixels at hand.
#pragma once

#include <QImage>
#include <QSize>
#include <QTest>
#include <optional>

#include "app/deep_view.h"
#include "app/main_frame.h"
#include "app/quilt_view.h"
#include "program_test.h"

namespace mosaikon::test {

class DeepViewFixture : public ProgramTest {
  protected:
    static constexpr int kSettleMs = 60000;
    static inline const QSize kFrameSize{360, 300};

    // The profile `text` written before the start, for the Deep Picture's colours.
    void WriteProfile(const char* text) {
        WriteBytes(Path(QStringLiteral("mosaikon.INI")), QByteArray(text));
    }
    // Started with the program's run held from the first when `held`, so that no restart of a
    // collapsed quilt opens its dialogs and the program's picture stays as composed. The
    // window is active, so that its keys arrive.
    void StartProgramInWindow(bool held) {
        m_fake = FakeDialogs();
        MakeProgram(77.0);
        if (held) {
            m_hold.emplace(m_app->Idle());
        }
        QVERIFY(StartKeepingTheQuilt(*m_app));
        m_app->SetDialogPort(&m_fake);
        m_app->Frame()->resize(kFrameSize);
        QVERIFY(QTest::qWaitForWindowActive(m_app->Frame()));
    }
    void EndProgramInWindow() {
        m_hold.reset();
        EndProgram();
    }

    CDeepView& Deep() { return *m_app->Frame()->DeepView(); }
    static QImage Rgb32(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }
    QImage Grab() { return Rgb32(m_app->View()->grab().toImage()); }
    QImage Shown() { return Rgb32(Deep().ShownPicture()); }

    std::optional<IdlePause> m_hold;
};

}  // namespace mosaikon::test
