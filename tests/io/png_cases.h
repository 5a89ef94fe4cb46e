// Pictures for the PNG encoder's checks: every pixel follows from a rule, so a decoder's result
// can be compared with what was meant, not with what the encoder was given back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/png_encoder.h"

namespace mosaikon::testing {

struct PngCase {
    std::string name;
    PngHeader header;
};

// A well-mixed byte of (x, y, channel), so noise pictures defeat the compressor.
inline std::uint8_t NoiseByte(std::uint32_t x, std::uint32_t y, std::uint32_t channel) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ channel * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<std::uint8_t>(h >> 5);
}

// Row y of a case: indices below the palette's size, or red, green and blue per pixel.
inline std::vector<std::uint8_t> CaseRow(const PngCase& c, std::uint32_t y) {
    const PngHeader& h = c.header;
    std::vector<std::uint8_t> row;
    if (h.colour == PngColour::Indexed8) {
        for (std::uint32_t x = 0; x < h.width; ++x) {
            row.push_back(static_cast<std::uint8_t>((x * 7 + y * 13) % h.palette.size()));
        }
    } else {
        for (std::uint32_t x = 0; x < h.width; ++x) {
            for (std::uint32_t ch = 0; ch < 3; ++ch) {
                row.push_back(NoiseByte(x, y, ch));
            }
        }
    }
    return row;
}

inline std::vector<Rgb> CasePalette(std::size_t entries) {
    std::vector<Rgb> palette;
    for (std::size_t k = 0; k < entries; ++k) {
        palette.push_back(Rgb{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                              static_cast<std::uint8_t>(k * 37)});
    }
    return palette;
}

inline PngChunk CaseChunk(std::array<char, 4> type, std::size_t bytes) {
    PngChunk chunk{type, {}};
    for (std::size_t k = 0; k < bytes; ++k) {
        chunk.data.push_back(NoiseByte(static_cast<std::uint32_t>(k), 7, 1));
    }
    return chunk;
}

// Pictures of several bands of rows (a band holds 2^20 filtered bytes, or one row when a row
// is longer): 1023 palette pixels make 1024 rows a band, 349 RGB pixels 1000.
inline void AddBandCases(std::vector<PngCase>& cases) {
    PngHeader h;
    h.width = 1023;
    h.height = 3072;
    h.palette = CasePalette(256);
    cases.push_back({"indexed_three_whole_bands", h});
    PngHeader rgb;
    rgb.colour = PngColour::Rgb8;
    rgb.width = 349;
    rgb.height = 2500;
    rgb.pixelsPerMetre = 11811;
    rgb.chunks = {CaseChunk({'q', 'l', 'T', 's'}, 50)};
    cases.push_back({"rgb_bands_and_a_half_band", rgb});
    rgb.width = 5000;
    rgb.height = 1;
    rgb.pixelsPerMetre = 0;
    rgb.chunks.clear();
    cases.push_back({"rgb_one_row", rgb});
    rgb.width = 400000;
    rgb.height = 3;
    cases.push_back({"rgb_rows_longer_than_a_band", rgb});
}

// Indexed and RGB, with and without pHYs and private chunks; sizes from one pixel wide to
// pictures whose compressed data spans many IDAT chunks and output buffers.
inline std::vector<PngCase> PngCases() {
    std::vector<PngCase> cases;
    PngHeader h;
    h.width = 37;
    h.height = 23;
    h.palette = CasePalette(256);
    cases.push_back({"indexed", h});
    h.width = 40;
    h.height = 30;
    h.palette = CasePalette(5);
    h.pixelsPerMetre = 3937;
    cases.push_back({"indexed_small_palette_phys", h});
    h.width = 1;
    h.height = 5000;
    h.palette = CasePalette(2);
    h.pixelsPerMetre = 0;
    h.chunks = {CaseChunk({'e', 'm', 'P', 't'}, 0)};
    cases.push_back({"indexed_one_column_empty_chunk", h});
    PngHeader rgb;
    rgb.colour = PngColour::Rgb8;
    rgb.width = 61;
    rgb.height = 17;
    rgb.pixelsPerMetre = 2835;
    cases.push_back({"rgb_phys", rgb});
    rgb.width = 300;
    rgb.height = 200;
    rgb.pixelsPerMetre = 0;
    rgb.chunks = {CaseChunk({'q', 'l', 'T', 's'}, 100000), CaseChunk({'p', 'r', 'V', 'T'}, 3)};
    cases.push_back({"rgb_noise_chunks", rgb});
    AddBandCases(cases);
    return cases;
}

// The whole case through the encoder on `threads` threads (0: one per usable CPU): the first
// failure, or the success of Finish.
inline IoStatus EncodeCase(const PngCase& c, ByteSink& sink, unsigned threads = 0) {
    PngEncoder encoder(sink, c.header, threads);
    if (IoStatus status = encoder.Begin(); !status.ok()) {
        return status;
    }
    for (std::uint32_t y = 0; y < c.header.height; ++y) {
        if (IoStatus status = encoder.WriteRow(CaseRow(c, y).data()); !status.ok()) {
            return status;
        }
    }
    return encoder.Finish();
}

}  // namespace mosaikon::testing
