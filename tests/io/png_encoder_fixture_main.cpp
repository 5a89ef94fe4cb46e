// Writes the PNG encoder's cases into a folder, each beside what a decoder must find in it:
// NAME.raw holds the pixels top row first, NAME.json the mode, size, palette, pHYs and chunks.
#include <cstdio>
#include <fstream>
#include <string>

#include "io/file_sink.h"
#include "png_cases.h"

namespace {

using namespace mosaikon;

// Gives two lowercase digits a byte, the high half first, so 0xAE becomes "ae"; no bytes give an
// empty string.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Takes its pixels from CaseRow and its facts from the case's header, never from the PNG just
// written, so the encoder's output is held against something independent of it.
void WriteExpectation(const std::string& base, const testing::PngCase& c) {
    const PngHeader& h = c.header;
    std::ofstream raw(base + ".raw", std::ios::binary);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        const std::vector<std::uint8_t> row = testing::CaseRow(c, y);
        raw.write(reinterpret_cast<const char*>(row.data()),
                  static_cast<std::streamsize>(row.size()));
    }
    std::ofstream json(base + ".json");
    json << "{\"mode\": \"" << (h.colour == PngColour::Indexed8 ? "P" : "RGB") << "\", \"size\": ["
         << h.width << ", " << h.height << "], \"pixels_per_metre\": " << h.pixelsPerMetre
         << ", \"palette\": [";
    for (std::size_t k = 0; k < h.palette.size(); ++k) {
        const Rgb& e = h.palette[k];
        // Without the int conversion the stream would print each 8-bit value as a character, not
        // as a number.
        json << (k ? ", " : "") << '[' << int{e.red} << ", " << int{e.green} << ", " << int{e.blue}
             << ']';
    }
    json << "], \"chunks\": [";
    for (std::size_t k = 0; k < h.chunks.size(); ++k) {
        const PngChunk& chunk = h.chunks[k];
        // The type goes in unescaped, so a case's chunk type must hold no quote or backslash.
        json << (k ? ", " : "") << "[\"" << std::string(chunk.type.begin(), chunk.type.end())
             << "\", \"" << Hex(chunk.data) << "\"]";
    }
    json << "]}\n";
}

}  // namespace

// Returns 2 for a wrong call, 1 at the first case that cannot be written, and 0 once every case is
// out.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const testing::PngCase& c : testing::PngCases()) {
        const std::string base = std::string(argv[1]) + "/" + c.name;
        FileSink sink = FileSink::Create(base + ".png");
        const IoStatus written = testing::EncodeCase(c, sink);
        const IoStatus closed = sink.Close();
        // Close runs even after a failed write, and either failure stops the run; the message
        // prefers the write's status, as it came first.
        if (!written.ok() || !closed.ok()) {
            std::fprintf(stderr, "cannot write %s: %s\n", c.name.c_str(),
                         DescribeStatus(written.ok() ? closed : written).c_str());
            return 1;
        }
        WriteExpectation(base, c);
    }
    return 0;
}
