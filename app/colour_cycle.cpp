/*
 * Steps a palette round on a timer and applies a given step to a picture. Each timeout runs
 * Advance, whose new step goes through SetStep, which stores it and signals it only if it differs.
 * CycledPicture stands apart from the object and works from the step it is handed. The speed
 * passes to and from the profile and sets the timer's interval.
 */
#include "app/colour_cycle.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/profile_file.h"
#include "display/palette_rotation.h"

namespace mosaikon {

namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kCycleSpeedKey = QStringLiteral("CycleSpeed");

}  // namespace

ColourCycle::ColourCycle(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(static_cast<int>(std::lround(1000.0 / m_nSpeed)));
    connect(&m_timer, &QTimer::timeout, this, &ColourCycle::Advance);
}

void ColourCycle::SetEnabled(bool on) {
    if (on) {
        m_timer.start();
        return;
    }
    const bool was = m_timer.isActive();
    m_timer.stop();
    if (m_nStep != 0) {
        SetStep(0);
    } else if (was) {
        // Stopped on step 0: a picture that turns further than the palette's 255 steps (Deep
        // View's there and back) may still be turned, and is told that cycling has stopped.
        emit StepChanged(0);
    }
}

void ColourCycle::SetSpeed(int stepsPerSecond) {
    m_nSpeed = std::clamp(stepsPerSecond, kMinSpeed, kMaxSpeed);
    // Clamping first keeps zero out of the division: 20 steps a second give 50 ms, the limits 1000
    // ms and 10 ms.
    m_timer.setInterval(static_cast<int>(std::lround(1000.0 / m_nSpeed)));
}

void ColourCycle::Advance() {
    SetStep((m_nStep + 1) % kCycleLength);
}

void ColourCycle::SetStep(int step) {
    if (step != m_nStep) {
        m_nStep = step;
        emit StepChanged(step);
    }
}

void ColourCycle::LoadProfile(const ProfileFile& profile) {
    // Remembered so that SaveProfile also writes a speed put back to the default over a different
    // value held there.
    m_bSpeedInProfile = !profile.GetString(kSettingsSection, kCycleSpeedKey).isEmpty();
    SetSpeed(profile.GetInt(kSettingsSection, kCycleSpeedKey, kDefaultSpeed));
}

void ColourCycle::SaveProfile(ProfileFile& profile) const {
    if (m_bSpeedInProfile || m_nSpeed != kDefaultSpeed) {
        profile.WriteString(kSettingsSection, kCycleSpeedKey, QString::number(m_nSpeed));
    }
}

QImage CycledPicture(QImage picture, int step) {
    const QList<QRgb> table = picture.colorTable();
    // The size test also guards the fixed array of 256 filled below.
    if (step == 0 || table.size() != 256) {
        return picture;
    }
    std::array<std::uint32_t, 256> colours;
    std::copy(table.begin(), table.end(), colours.begin());
    const std::array<std::uint32_t, 256> turned = RotatedColours(colours, step);
    picture.setColorTable(QList<QRgb>(turned.begin(), turned.end()));
    return picture;
}

}  // namespace mosaikon
