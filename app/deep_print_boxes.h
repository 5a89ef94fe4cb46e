// DeepPrintBoxes: the Deep Picture dialog's choices for its file only, the bits a channel and
// the samples a pixel is averaged from.
#pragma once

#include <QString>
#include <cstdint>

class QComboBox;
class QWidget;

namespace mosaikon {

class DialogUnits;

// The object names of the two lists.
inline const QString kDeepDepthBoxName = QStringLiteral("deepDepth");
inline const QString kDeepSupersampleBoxName = QStringLiteral("deepSupersample");

// Two lists on the dialog, "8 bits" and "16 bits", and "1 sample" to "4x4 samples", each at
// its place in dialog units. They change the written file, never the preview.
class DeepPrintBoxes {
  public:
    DeepPrintBoxes(QWidget& dialog, const DialogUnits& units, int depthX, int depthY, int samplesX,
                   int samplesY, int width);

    void Load(unsigned depth, std::uint32_t supersample);
    unsigned Depth() const;
    std::uint32_t Supersample() const;
    // Off for the program's tone, whose palette indices take neither.
    void SetEnabled(bool on);

    QComboBox* DepthBox() const { return m_pDepth; }
    QComboBox* SupersampleBox() const { return m_pSamples; }

  private:
    QComboBox* m_pDepth = nullptr;
    QComboBox* m_pSamples = nullptr;
};

}  // namespace mosaikon
