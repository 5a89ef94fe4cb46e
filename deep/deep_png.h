// A deep picture's counts in a tone as a PNG file: deep's rows, fed to io's PNG row writer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deep/deep_picture_rows.h"
#include "deep/deep_tone.h"
#include "io/png_row_writer.h"
#include "records/deep_counts.h"

namespace mosaikon {

// The densities a deep picture may store, in dots per inch (0 stores none).
constexpr std::uint32_t kDeepMinDpi = 1;
constexpr std::uint32_t kDeepMaxDpi = 100000;

// The rows of the counts in the tone, repeated `period` times each way: RGB for the log and
// linear tones (RGBA on a transparent background), the palette's indices for the program's
// rule.
class DeepPngRows : public PngRowSource {
  public:
    DeepPngRows(const DeepCounts& counts, const DeepTone& tone, std::uint32_t period)
        : m_counts(counts), m_tone(tone), m_period(period), m_rows(counts, tone, period) {}

    std::uint64_t side() const override { return m_rows.side(); }
    PngColour colour() const override {
        return m_tone.indexed()       ? PngColour::Indexed8
               : m_tone.transparent() ? PngColour::Rgba8
                                      : PngColour::Rgb8;
    }
    std::vector<Rgb> palette() const override { return m_tone.Colours(); }
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override { m_rows.ComposeRow(y, out); }
    // The counts and the tone are only read: each thread's rows hold their own few grid rows.
    std::unique_ptr<PngRowComposer> NewComposer() const override {
        return std::make_unique<Composer>(m_counts, m_tone, m_period);
    }

  private:
    class Composer : public PngRowComposer {
      public:
        Composer(const DeepCounts& counts, const DeepTone& tone, std::uint32_t period)
            : m_rows(counts, tone, period) {}
        void ComposeRow(std::uint64_t y, std::uint8_t* out) override { m_rows.ComposeRow(y, out); }

      private:
        DeepPictureRows m_rows;
    };

    const DeepCounts& m_counts;
    const DeepTone& m_tone;
    std::uint32_t m_period;
    DeepPictureRows m_rows;
};

// The picture of the counts in the tone, repeated `period` times each way, written through
// ReplaceFile as WritePngRowsFile writes any row source.
PngWriteOutcome WriteDeepPngFile(const std::string& path, const DeepCounts& counts,
                                 const DeepTone& tone, std::uint32_t period,
                                 const PngExtras& extras, const std::atomic<bool>* cancel = nullptr,
                                 std::atomic<std::uint64_t>* rowsWritten = nullptr);

}  // namespace mosaikon
