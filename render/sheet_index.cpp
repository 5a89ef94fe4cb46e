#include "render/sheet_index.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "render/render_options.h"

#include "io/file_replacement.h"

namespace mosaikon {

namespace {

// A seed is a whole number, written as one so that --seed takes it back; none past the
// largest seed is written.
// `after` is added in whole numbers, where the double's sum could round back onto a seed.
nlohmann::ordered_json SeedJson(double seed, std::int64_t after = 0) {
    const double limit = static_cast<double>(kRenderSeedLimit);
    if (!(seed >= -limit && seed <= limit && std::trunc(seed) == seed)) {
        return nullptr;
    }
    const std::int64_t whole = static_cast<std::int64_t>(seed) + after;
    return whole <= kRenderSeedLimit ? nlohmann::ordered_json(whole) : nullptr;
}

// A quilt as the sheet gives it: the five reals, Emm and the offset as Set Quilt shows them.
nlohmann::ordered_json SheetQuiltJson(const Quilt& quilt) {
    const QuiltFormValues v = FormOfQuilt(quilt);
    return {{"lambda", v.m_lambda},     {"alpha", v.m_alpha}, {"beta", v.m_beta},
            {"gamma", v.m_gamma},       {"omega", v.m_omega}, {"emm", v.m_emm},
            {"offset", v.m_offset != 0}};
}

nlohmann::ordered_json CellJson(const ExploreCell& cell, std::uint32_t k, std::uint32_t columns) {
    nlohmann::ordered_json j;
    j["row"] = k / columns;
    j["column"] = k % columns;
    j["found"] = cell.found;
    if (!cell.found) {
        return j;
    }
    j["name"] = cell.quilt.name;
    j["seed"] = SeedJson(cell.quilt.seed);
    j["draw"] = cell.draw;
    j["hit_share"] = cell.hitShare;
    j["hit_cells"] = cell.hitCells;
    j["parameters"] = SheetQuiltJson(cell.quilt.quilt);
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
    j["seed"] = SeedJson(o.seed);
    j["rows"] = o.rows;
    j["columns"] = o.columns;
    j["draws"] = ExploreDrawsOf(o);
    // null when the next sheet's first seed would pass the largest seed.
    j["next_seed"] = SeedJson(o.seed, ExploreDrawsOf(o));
    if (o.base) {
        nlohmann::ordered_json varies = SheetQuiltJson(o.base->quilt);
        varies["spread"] = o.base->spread;
        j["varies"] = std::move(varies);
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
