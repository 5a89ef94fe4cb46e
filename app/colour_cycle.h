// ColourCycle: View Cycle Colours, the palette's entries 1 to 255 turned one step a tick.
#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>

namespace mosaikon {

class ProfileFile;

class ColourCycle : public QObject {
    Q_OBJECT
  public:
    // Steps a second: 20 turn the palette once in 12.75 s, as the colour loop files play.
    static constexpr int kDefaultSpeed = 20;
    static constexpr int kMinSpeed = 1;
    // A tick every 10 ms at most: faster than that the screen could not show every step.
    static constexpr int kMaxSpeed = 100;

    explicit ColourCycle(QObject* parent = nullptr);

    // On, the timer turns the colours; off, it stops and the stored colours come back.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_timer.isActive(); }
    // The steps a second, kept within kMinSpeed to kMaxSpeed; a running cycle takes it at once.
    void SetSpeed(int stepsPerSecond);
    int Speed() const { return m_nSpeed; }
    // How far the colours are turned now, 0 to 254: what a picture shown with them passes to
    // RotatedColours. 0 whenever cycling is off.
    int Step() const { return m_nStep; }
    // One tick: the colours turn one step on.
    void Advance();

    // The speed from the profile, and back into it: written once it differs from the first
    // start's, or when the profile already held it.
    void LoadProfile(const ProfileFile& profile);
    void SaveProfile(ProfileFile& profile) const;

  signals:
    // The colours turned to `step`, or came back (0) when cycling stopped: told at every stop.
    void StepChanged(int step);

  private:
    void SetStep(int step);

    QTimer m_timer;
    int m_nSpeed = kDefaultSpeed;
    int m_nStep = 0;
    bool m_bSpeedInProfile = false;
};

// The picture with its colour table turned `step` steps (entry 0 stays): only the table is
// touched, never a pixel. A picture without a table of 256 colours comes back as it was.
QImage CycledPicture(QImage picture, int step);

}  // namespace mosaikon
