// PrintTone: a log or linear tone's pixels at 8 or 16 bits a channel, and in linear light for
// the filter of a supersampled picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "deep/deep_tone.h"
#include "io/png_encoder.h"

namespace mosaikon {

// The bits a channel of a deep picture may have.
inline constexpr unsigned kDeepDepth8 = 8;
inline constexpr unsigned kDeepDepth16 = 16;
// The most fine cells a side of a picture's cell may be grown in.
inline constexpr std::uint32_t kMaxSupersample = 4;

// Empty when a picture in the tone can be written at `depth` bits from cells supersampled
// `supersample` times each way, else why not: the program's tone writes palette indices.
std::string CheckPrintTone(Tone tone, unsigned depth, std::uint32_t supersample);

// One colour at 16 bits a channel.
struct Rgb16 {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;

    friend bool operator==(const Rgb16&, const Rgb16&) = default;
};

// A sum of cells' colours in linear light, 2^32 for full light, and how many of them are not
// empty. Whole numbers, so any order of adding gives the same sum.
struct LightSum {
    std::array<std::uint64_t, 3> light{};
    std::uint32_t covered = 0;
};

// The pixels of a log or linear DeepTone (which it reads, and which must outlive it) at 8 or 16
// bits a channel, each sample's high byte first; RGBA on a transparent background. A 16-bit
// colour is the ramp at the count's exact position, between the two entries about it, each
// channel 257 (a + (b - a) f) rounded: its high byte is within one of the 8-bit colour's.
class PrintTone {
  public:
    PrintTone(const DeepTone& tone, unsigned depth);

    unsigned depth() const { return m_depth; }
    bool transparent() const { return m_tone.transparent(); }
    PngColour colour() const;
    std::size_t BytesPerPixel() const;

    // The 16-bit colour of `count`: the background's, each channel times 257, for an empty
    // cell.
    Rgb16 Colour16Of(std::uint64_t count) const;
    // Writes the pixel of `count` at the picture's depth (alpha 0 for an empty cell of a
    // transparent picture, else full).
    void Put(std::uint64_t count, std::uint8_t* out) const;

    // Adds the light of `count`'s colour at the picture's depth to `sum`: an empty cell of a
    // transparent picture adds no light and is not covered.
    void AddLight(std::uint64_t count, LightSum& sum) const;

    // The same for a smoothed density, kDensityOne units to a visit. A whole count is that
    // count. Between two counts the colour is the ramp's at the place between theirs; below
    // one visit it is one visit's colour over the background, as much as the density is of a
    // visit (on a transparent picture one visit's colour, that much opaque; in a supersampled
    // mean a cell below half a visit is not covered).
    Rgb16 Colour16OfDensity(std::uint64_t units) const;
    void PutDensity(std::uint64_t units, std::uint8_t* out) const;
    void AddDensityLight(std::uint64_t units, LightSum& sum) const;
    // Writes the pixel of the mean of `cells` cells whose light is `sum`: each channel the
    // value whose light is nearest the mean's, to the nearest in the sRGB curve's own steps,
    // so that cells of one colour give that colour. A transparent picture's colour is the
    // mean of its covered cells, its alpha the share of them (to the nearest).
    void PutMean(const LightSum& sum, std::uint32_t cells, std::uint8_t* out) const;

  private:
    Rgb16 Colour16At(double position) const;
    double PlaceOf(std::uint64_t count) const;
    std::uint32_t ValueAtDepth(std::uint16_t value16) const;
    std::uint32_t ValueOfLight(std::uint64_t light, std::uint32_t cells) const;
    void PutValue(std::uint32_t value, std::uint8_t*& out) const;

    const DeepTone& m_tone;
    unsigned m_depth;
    std::uint32_t m_top;  // 255 or 65535
    Rgb16 m_empty;
    SmallCountTable<Rgb16> m_small;
    // The ramp positions of the small counts from 0, for the densities between them.
    SmallCountTable<double> m_smallPlaces;
    // The light of each value 0 to m_top, and the light halfway between value v and v + 1,
    // where the sRGB curve rounds a light to v + 1.
    std::vector<std::uint64_t> m_light;
    std::vector<std::uint64_t> m_between;
    // The light in parts of 2^kHintShift, and for each the first half-step not below it, so
    // that a mean's value is looked for among a few half-steps, not all.
    static constexpr unsigned kHintShift = 20;
    std::vector<std::uint32_t> m_hints;
};

}  // namespace mosaikon
