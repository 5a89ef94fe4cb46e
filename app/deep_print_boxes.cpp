/*
 * Fills two lists whose entries carry their value as item data, so loading and reading go by that
 * number, not by the shown text.
 */
#include "app/deep_print_boxes.h"

#include <QComboBox>
#include <QWidget>
#include <algorithm>

#include "app/dialog_layout.h"
#include "deep/print_tone.h"

namespace mosaikon {

// The dialog, as parent, deletes both lists; the pointers kept here must not be used after it is
// gone.
DeepPrintBoxes::DeepPrintBoxes(QWidget& dialog, const DialogUnits& units, int depthX, int depthY,
                               int samplesX, int samplesY, int width)
    : m_pDepth(new QComboBox(&dialog)), m_pSamples(new QComboBox(&dialog)) {
    m_pDepth->setObjectName(kDeepDepthBoxName);
    m_pDepth->addItem(QStringLiteral("8 bits"), kDeepDepth8);
    m_pDepth->addItem(QStringLiteral("16 bits"), kDeepDepth16);
    m_pDepth->setToolTip(QStringLiteral("Bits a channel of the file (the preview shows 8)"));
    PlaceControl(*m_pDepth, units, depthX, depthY, width, 12);
    m_pSamples->setObjectName(kDeepSupersampleBoxName);
    m_pSamples->addItem(QStringLiteral("1 sample"), 1);
    for (std::uint32_t s = 2; s <= kMaxSupersample; ++s) {
        // One arg call fills both %1: 3 reads "3x3 samples" and stores 3, the samples along one
        // side, not 9.
        m_pSamples->addItem(QStringLiteral("%1x%1 samples").arg(s), s);
    }
    m_pSamples->setToolTip(
        QStringLiteral("Each pixel of the file averaged from cells grown this much finer"));
    PlaceControl(*m_pSamples, units, samplesX, samplesY, width, 12);
}

void DeepPrintBoxes::Load(unsigned depth, std::uint32_t supersample) {
    // findData gives -1 for a value not listed, which max turns into entry 0: 8 bits here, 1
    // sample below.
    m_pDepth->setCurrentIndex(std::max(0, m_pDepth->findData(depth)));
    m_pSamples->setCurrentIndex(std::max(0, m_pSamples->findData(supersample)));
}

unsigned DeepPrintBoxes::Depth() const {
    return m_pDepth->currentData().toUInt();
}

std::uint32_t DeepPrintBoxes::Supersample() const {
    return m_pSamples->currentData().toUInt();
}

void DeepPrintBoxes::SetEnabled(bool on) {
    m_pDepth->setEnabled(on);
    m_pSamples->setEnabled(on);
}

}  // namespace mosaikon
