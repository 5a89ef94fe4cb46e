/*
 * Turns a sheet into indented JSON and puts it on disk through ReplaceFile. SheetIndexText writes
 * the order's settings first, then the thumbnail and measure constants, then one object per cell
 * from CellJson, which takes its command line from SheetCellCommand. The JSON type keeps keys in
 * insertion order, so moving an assignment changes the written file.
 */
#include "render/sheet_index.h"

#include <nlohmann/json.hpp>

#include "io/file_replacement.h"

namespace mosaikon {

namespace {

// Cells are numbered row by row: with 4 columns, cell 6 is row 1, column 2. An unfound cell ends
// after "found", so a reader must test that key before the others.
nlohmann::ordered_json CellJson(const ExploreCell& cell, std::uint32_t k, std::uint32_t columns) {
    nlohmann::ordered_json j;
    j["row"] = k / columns;
    j["column"] = k % columns;
    j["found"] = cell.found;
    if (!cell.found) {
        return j;
    }
    const QuiltFormValues& v = cell.quilt.values;
    j["name"] = cell.quilt.name;
    j["seed"] = cell.quilt.seed;
    j["draw"] = cell.draw;
    j["hit_share"] = cell.hitShare;
    j["hit_cells"] = cell.hitCells;
    j["parameters"] = {{"lambda", v.m_lambda},     {"alpha", v.m_alpha}, {"beta", v.m_beta},
                       {"gamma", v.m_gamma},       {"omega", v.m_omega}, {"emm", v.m_emm},
                       {"offset", v.m_offset != 0}};
    j["command"] = SheetCellCommand(cell);
    return j;
}

}  // namespace

std::string SheetCellCommand(const ExploreCell& cell) {
    return "mosaikon-render " + ExploreRenderArguments(cell.quilt) + " -o " + cell.quilt.name +
           ".png";
}

std::string SheetIndexText(const ExploreSheet& sheet) {
    const ExploreOrder& o = sheet.Order();
    nlohmann::ordered_json j;
    j["seed"] = o.seed;
    j["rows"] = o.rows;
    j["columns"] = o.columns;
    j["draws"] = ExploreDrawsOf(o);
    // The seed moved on by the sheet's draws: seed 100 with 50 draws gives 150.
    j["next_seed"] = o.seed + ExploreDrawsOf(o);
    // "varies" is present only when the order has a base quilt.
    if (o.base) {
        const QuiltFormValues& v = o.base->values;
        j["varies"] = {{"lambda", v.m_lambda},      {"alpha", v.m_alpha},      {"beta", v.m_beta},
                       {"gamma", v.m_gamma},        {"omega", v.m_omega},      {"emm", v.m_emm},
                       {"offset", v.m_offset != 0}, {"spread", o.base->spread}};
    }
    j["thumbnail"] = {{"cells", kExploreCells},
                      {"side", kExploreThumbSide},
                      {"trajectories", kExploreTrajectories},
                      {"iterations", kExploreIterations}};
    j["measure"] = {{"name", "hit_share"},
                    {"meaning", "hit cells / all cells of the thumbnail's grid"},
                    {"minimum", kExploreMinHitShare}};
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (std::uint32_t k = 0; k < sheet.Cells(); ++k) {
        cells.push_back(CellJson(sheet.Cell(k), k, o.columns));
    }
    j["cells"] = std::move(cells);
    return j.dump(2) + "\n";
}

IoStatus WriteSheetIndex(const std::string& path, const ExploreSheet& sheet) {
    // The whole text exists before the file is touched, so the sink gets it in a single write
    // whose status decides the outcome.
    const std::string text = SheetIndexText(sheet);
    return ReplaceFile(path,
                       [&text](ByteSink& sink) { return sink.Write(text.data(), text.size()); });
}

}  // namespace mosaikon
