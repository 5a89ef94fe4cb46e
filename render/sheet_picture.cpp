/*
 * Lays the thumbnails of a sheet out in one RGB buffer and encodes that buffer as PNG. SheetThumbX
 * and SheetThumbY give both the positions and the picture's size, so the two cannot drift apart.
 * Composing fills in the paper first and then puts thumbnails and names over it. Writing feeds the
 * composed rows to the encoder and stops at the first failure.
 */
#include "render/sheet_picture.h"

#include <algorithm>
#include <cstring>

#include "io/file_replacement.h"
#include "io/png_encoder.h"
#include "render/sheet_font.h"

namespace mosaikon {

namespace {

constexpr int kThumb = static_cast<int>(kExploreThumbSide);

// `rgb` must hold kThumb * kThumb * 3 bytes. The rows are copied one by one because a row of the
// sheet is longer than a row of the thumbnail.
void PutThumb(SheetPicture& p, int x, int y, const std::vector<std::uint8_t>& rgb) {
    const std::size_t rowBytes = std::size_t{kThumb} * 3;
    for (int row = 0; row < kThumb; ++row) {
        // The thumbnail lies inside the sheet: none of these is negative.
        const std::size_t at =
            static_cast<std::size_t>(y + row) * static_cast<std::size_t>(p.width) +
            static_cast<std::size_t>(x);
        std::memcpy(p.rgb.data() + at * 3, rgb.data() + static_cast<std::size_t>(row) * rowBytes,
                    rowBytes);
    }
}

}  // namespace

// Also takes the column one past the last: 3 columns give 8 + 3 * (kThumb + 8), three thumbnails
// and four gaps, which is the picture's width.
int SheetThumbX(int column) {
    return kSheetGap + column * (kThumb + kSheetGap);
}

int SheetThumbY(int row) {
    return kSheetGap + row * (kThumb + kSheetLabel + kSheetGap);
}

SheetPicture ComposeSheetPicture(const ExploreSheet& sheet) {
    const int rows = static_cast<int>(sheet.Order().rows);
    const int columns = static_cast<int>(sheet.Order().columns);
    SheetPicture p;
    p.width = SheetThumbX(columns);
    p.height = SheetThumbY(rows);
    p.rgb.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    for (std::size_t k = 0; k < p.rgb.size(); k += 3) {
        p.rgb[k] = kSheetPaper.red;
        p.rgb[k + 1] = kSheetPaper.green;
        p.rgb[k + 2] = kSheetPaper.blue;
    }
    // Cells are numbered along the rows: with 4 columns, cell 6 lies in row 1, column 2.
    for (int k = 0; k < rows * columns; ++k) {
        const ExploreCell& cell = sheet.Cell(static_cast<std::uint32_t>(k));
        const int x = SheetThumbX(k % columns);
        const int y = SheetThumbY(k / columns);
        const std::string name = cell.found ? cell.quilt.name : "-";
        if (cell.found) {
            PutThumb(p, x, y, cell.rgb);
        }
        // A name wider than the thumbnail starts left of it; DrawSheetText cuts it at the
        // picture's edges, not at the cell's.
        const int textX = x + (kThumb - SheetTextWidth(name)) / 2;
        // (12 - 7) / 2 + 1 = 3, so the strip keeps 3 free rows above the name and 2 below it.
        const int textY = y + kThumb + (kSheetLabel - kSheetGlyphHeight) / 2 + 1;
        DrawSheetText(p.rgb.data(), p.width, p.height, textX, textY, name, kSheetInk);
    }
    return p;
}

IoStatus WriteSheetPicture(const std::string& path, const SheetPicture& picture) {
    return ReplaceFile(path, [&picture](ByteSink& sink) {
        PngHeader header;
        header.width = static_cast<std::uint32_t>(picture.width);
        header.height = static_cast<std::uint32_t>(picture.height);
        header.colour = PngColour::Rgb8;
        // One thread: the bytes are the same for any, and the picture is small.
        PngEncoder encoder(sink, header, 1);
        if (IoStatus st = encoder.Begin(); !st.ok()) {
            return st;
        }
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
        for (int y = 0; y < picture.height; ++y) {
            if (IoStatus st =
                    encoder.WriteRow(picture.rgb.data() + static_cast<std::size_t>(y) * rowBytes);
                !st.ok()) {
                return st;
            }
        }
        // The status of the ending is passed on too, so a failure there counts like one in a row.
        return encoder.Finish();
    });
}

}  // namespace mosaikon
