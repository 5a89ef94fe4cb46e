/*
 * Runs the renderer with --sheet and checks the contact sheet and the JSON index it writes. The
 * index is the link between the two halves of most checks: its cells give seeds, parameters and
 * command lines, which are fed back to the renderer and compared with what the sheet recorded.
 * Other tests compare the library's own draws directly with the renderer's quilts, or check the
 * refusals of bad options. Files go to the fixture's scratch directory, and two tests hand them to
 * Python for an independent reading.
 */
#include "render/sheet_run.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/quilt_form.h"
#include "explore/explore_draw.h"
#include "explore/explore_sheet.h"
#include "records/deep_job.h"
#include "render/sheet_picture.h"
#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

using testing::Render;

// Reads a whole file in binary. A file that cannot be opened gives an empty string, so two absent
// files would compare equal.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits at white space only and knows no quoting, so it suits command lines whose arguments hold
// no blanks.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// GoogleTest builds a new fixture for each test, so file names such as s.json can recur without
// one test seeing another's output. In only forms a path and creates nothing.
class SheetRunTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    testing::ScratchDir scratch{"mosaikon_sheet_"};
};

TEST_F(SheetRunTest, OneThreadAndEveryThreadWriteTheSameSheetAndIndex) {
    const testing::RenderRun one = Render({"--sheet", "4x5", "--seed", "3", "--threads", "1", "-o",
                                           In("one.png"), "--sheet-index", In("one.json")});
    ASSERT_EQ(one.code, 0) << one.err;
    // Leaves out --threads, so the renderer picks its own count. Equal bytes then mean that
    // neither the choice of quilts nor their order in the index depends on which thread finishes
    // first.
    const testing::RenderRun all = Render(
        {"--sheet", "4x5", "--seed", "3", "-o", In("all.png"), "--sheet-index", In("all.json")});
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(Bytes(In("one.png")), Bytes(In("all.png")));
    EXPECT_EQ(Bytes(In("one.json")), Bytes(In("all.json")));
    // Rules out that the PNG comparison above passed on two empty strings.
    EXPECT_GT(Bytes(In("one.png")).size(), 1000u);
}

// Each cell of the index, grown again by the renderer from its own command line: the same
// quilt and name, the same measure, and (checked by Pillow) the same picture as its thumbnail.
TEST_F(SheetRunTest, EachIndexedCommandLineRendersTheQuiltItsCellShows) {
    const testing::RenderRun run = Render(
        {"--sheet", "4x4", "--seed", "11", "-o", In("s.png"), "--sheet-index", In("s.json")});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json index = nlohmann::json::parse(Bytes(In("s.json")));
    EXPECT_EQ(index.at("seed"), 11);
    EXPECT_EQ(index.at("measure").at("minimum"), kExploreMinHitShare);
    fs::create_directory(In("cells"));
    int found = 0;
    // Zero is a valid start only because the sheet's seeds begin at 11. The strict comparison
    // below also rules out a seed used twice.
    double lastSeed = 0.0;
    for (std::size_t k = 0; k < index.at("cells").size(); ++k) {
        const nlohmann::json& cell = index.at("cells")[k];
        // Cells are listed row by row, four to a row: k = 6 is row 1, column 2.
        EXPECT_EQ(cell.at("row"), k / 4);
        EXPECT_EQ(cell.at("column"), k % 4);
        // Ends the test at a cell without a quilt, since the steps below need its seed, parameters
        // and command.
        ASSERT_TRUE(cell.at("found"));
        ++found;
        EXPECT_GT(cell.at("seed").get<double>(), lastSeed);  // in draw order
        lastSeed = cell.at("seed").get<double>();
        EXPECT_GE(cell.at("hit_share").get<double>(), kExploreMinHitShare);
        std::vector<std::string> args = Words(cell.at("command"));
        // Guards the indexing below, which reads the first word and the last two.
        ASSERT_GE(args.size(), 4u);
        ASSERT_EQ(args[0], "mosaikon-render");
        ASSERT_EQ(args[args.size() - 2], "-o");
        EXPECT_EQ(args.back(), cell.at("name").get<std::string>() + ".png");
        // Render takes the options alone, so the program's name is dropped.
        args.erase(args.begin());
        // Names the picture after its cell number instead of its quilt. The Python check at the
        // end is given this directory.
        args.back() = In("cells/" + std::to_string(k) + ".png");
        // Grows the quilt at the same size and length as the sheet's thumbnails; with other values
        // nonzero_cells could not be compared with hit_cells.
        const std::vector<std::string> thumb = {
            "--cells",        std::to_string(kExploreCells),
            "--trajectories", std::to_string(kExploreTrajectories),
            "--iterations",   std::to_string(kExploreIterations),
            "--info"};
        const testing::RenderRun deep = Render(testing::Join(args, thumb));
        ASSERT_EQ(deep.code, 0) << deep.err;
        EXPECT_EQ(deep.Info().at("nonzero_cells"), std::to_string(cell.at("hit_cells").get<int>()));
        EXPECT_DOUBLE_EQ(deep.Real("lambda"), cell.at("parameters").at("lambda").get<double>());
        EXPECT_DOUBLE_EQ(deep.Real("omega"), cell.at("parameters").at("omega").get<double>());
        // The same quilt as a run of the renderer, for the name it gives it.
        std::vector<std::string> named(args.begin() + 1, args.end() - 2);
        // The list passed here has lost its first word and its closing -o with the file, which
        // leaves the options that define the quilt.
        const testing::RenderRun plain = Render(testing::Join(named, {"--steps", "0", "--info"}));
        ASSERT_EQ(plain.code, 0) << plain.err;
        EXPECT_EQ(plain.Info().at("name"), cell.at("name").get<std::string>());
    }
    EXPECT_EQ(found, 16);
    // The layout sizes are passed from the C++ constants, so a change to the sheet's thumbnails,
    // gaps or labels reaches the script without an edit there.
    const std::string command = std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_SHEET_CHECK + " " +
                                In("s.png") + " 4 4 " + std::to_string(kExploreThumbSide) + " " +
                                std::to_string(kSheetGap) + " " + std::to_string(kSheetLabel) +
                                " " + In("cells");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A random cell is the renderer's first quilt of its seed, Emm and the offset included.
TEST_F(SheetRunTest, ARandomDrawIsTheQuiltTheRendererPreparesForItsSeed) {
    for (const double seed : {0.0, 1.0, 4.0, 99.0}) {
        // Only the seed is set; everything else keeps its default, as in a renderer run given
        // nothing but --seed.
        RenderOptions options;
        options.seed = seed;
        std::ostringstream err;
        const PreparedQuilt prepared = PrepareQuilt(options, err);
        // Must stop the test here, because the state is dereferenced below.
        ASSERT_TRUE(prepared.state);
        // No base is given, so this is a free draw; the variation tests pass an ExploreBase
        // instead.
        const ExploreQuilt q = DrawExploreQuilt(seed, std::nullopt);
        EXPECT_TRUE(q.quilt.SameAs(QuiltOf(*prepared.state))) << seed;
        EXPECT_EQ(q.name, prepared.state->m_szQuiltName) << seed;
    }
}

// A variation's command line carries its parameters: the renderer gives it the same quilt
// and the same name.
TEST_F(SheetRunTest, AVariationsArgumentsGiveTheRendererItsQuiltAndName) {
    const ExploreQuilt origin = DrawExploreQuilt(21.0, std::nullopt);
    for (const double seed : {5.0, 6.0, 40.0}) {
        // Each seed varies the same origin with spread 0.2, so the three quilts differ only
        // through their seeds.
        const ExploreQuilt q = DrawExploreQuilt(seed, ExploreBase{origin.quilt, 0.2});
        std::vector<std::string> args = Words(ExploreRenderArguments(q));
        args.erase(args.begin());  // --deep
        const testing::RenderRun run = Render(testing::Join(args, {"--steps", "0", "--info"}));
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.Info().at("name"), q.name);
        // Compared exactly, without a tolerance: the decimal text of the arguments and of --info
        // must both carry enough digits to give back the same double.
        EXPECT_EQ(run.Real("lambda"), q.quilt.lambda);
        EXPECT_EQ(run.Real("alpha"), q.quilt.alpha);
        EXPECT_EQ(run.Real("beta"), q.quilt.beta);
        EXPECT_EQ(run.Real("gamma"), q.quilt.gamma);
        EXPECT_EQ(run.Real("omega"), q.quilt.omega);
    }
}

// --vary fills the sheet with variations of the quilt the options set, all within the spread.
TEST_F(SheetRunTest, VaryFillsTheSheetWithVariationsOfTheGivenQuilt) {
    // Seed 1's quilt, given to a sheet of seed 9, whose own quilt collapses.
    const QuiltFormValues given = FormOfQuilt(DrawExploreQuilt(1.0, std::nullopt).quilt);
    // Marked as varied so that the arguments spell out the parameters. Seed 9 alone would lead to
    // a different quilt, yet it has to be the seed the sheet starts from.
    std::vector<std::string> args = Words(ExploreRenderArguments(
        ExploreQuilt{.quilt = QuiltOfForm(given), .name = {}, .seed = 9.0, .varied = true}));
    // The renderer refuses --deep together with --sheet.
    args.erase(args.begin());  // --deep
    const testing::RenderRun run = Render(testing::Join(
        {"--sheet", "4x4", "--vary", "--spread", "0.02", "--sheet-index", In("v.json")}, args));
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json index = nlohmann::json::parse(Bytes(In("v.json")));
    EXPECT_EQ(index.at("seed"), 9);
    EXPECT_EQ(index.at("varies").at("lambda"), given.m_lambda);
    EXPECT_EQ(index.at("varies").at("spread"), 0.02);
    const struct {
        const char* name;
        double given, low, high;
    } reals[] = {{"lambda", given.m_lambda, kLambdaMin, kLambdaMax},
                 {"alpha", given.m_alpha, kAlphaMin, kAlphaMax},
                 {"beta", given.m_beta, kBetaMin, kBetaMax},
                 {"gamma", given.m_gamma, kGammaMin, kGammaMax},
                 {"omega", given.m_omega, kOmegaMin, kOmegaMax}};
    for (const nlohmann::json& cell : index.at("cells")) {
        ASSERT_TRUE(cell.at("found"));
        const nlohmann::json& p = cell.at("parameters");
        for (const auto& r : reals) {
            // The spread is a share of the parameter's whole range, centred on the given value,
            // hence the halving: in a range 1 wide, 0.02 allows 0.01 to either side.
            EXPECT_LE(std::abs(p.at(r.name).get<double>() - r.given), 0.02 * (r.high - r.low) / 2)
                << r.name;
            // Staying within the spread is not enough, as an unchanged copy would pass; each real
            // parameter has to move.
            EXPECT_NE(p.at(r.name).get<double>(), r.given) << r.name;
        }
        // The two discrete settings are not varied. The form holds the offset as a number, the
        // index as true or false.
        EXPECT_EQ(p.at("emm"), given.m_emm);
        EXPECT_EQ(p.at("offset"), given.m_offset != 0);
    }
}

// Python's own JSON reader takes every seed of the index as a whole number that --seed takes
// again, each cell's its own, up to the largest seed; the next sheet's seed is null once it
// would pass it.
TEST_F(SheetRunTest, TheIndexWritesItsSeedsAsWholeNumbersWithinTheLimit) {
    // A 4x4 sheet uses up 128 seeds, so next is seed + 128: 11 gives 139. From 9007199254740864 it
    // lands exactly on the limit 2^53 and is still written; from 9007199254740865 it would be one
    // past it, so it is null, which Python prints as None.
    const struct {
        const char* seed;
        const char* next;
    } cases[] = {{"11", "139"},
                 {"-9007199254740992", "-9007199254740864"},
                 {"9007199254740864", "9007199254740992"},
                 {"9007199254740865", "None"}};
    for (const auto& c : cases) {
        const testing::RenderRun run =
            Render({"--sheet", "4x4", "--seed", c.seed, "--sheet-index", In("s.json")});
        ASSERT_EQ(run.code, 0) << c.seed << run.err;
        // The script stands in double quotes for the shell and so uses only single quotes itself.
        // The blanks around --seed %d keep seed 1 from matching inside 11. Pairing the found seeds
        // with the cells by position relies on found cells coming before those without a quilt.
        const std::string check =
            std::string(MOSAIKON_PYTHON) +
            " -c \"import json, sys; j = json.load(open(sys.argv[1])); s = int(sys.argv[2]); "
            "cells = [c['seed'] for c in j['cells'] if c['found']]; "
            "assert type(j['seed']) is int and j['seed'] == s, j['seed']; "
            "assert repr(j['next_seed']) == sys.argv[3], j['next_seed']; "
            "assert cells and all(type(c) is int for c in cells), cells; "
            "assert cells == sorted(set(cells)) and s <= cells[0] and cells[-1] < s + 128, cells; "
            "assert all(c <= 2 ** 53 and ' --seed %d ' % c in x['command'] "
            "for c, x in zip(cells, j['cells'])), cells\" " +
            In("s.json") + " " + c.seed + " " + c.next;
        EXPECT_EQ(std::system(check.c_str()), 0) << check;
        const nlohmann::json index = nlohmann::json::parse(Bytes(In("s.json")));
        for (const nlohmann::json& cell : index.at("cells")) {
            // Unlike the tests above, this one lets a cell stay without a quilt.
            if (cell.at("found")) {
                // Goes through a 64-bit integer because seeds near 2^53 do not fit 32 bits, and
                // to_string of a double would add decimals.
                const std::string seed = std::to_string(cell.at("seed").get<std::int64_t>());
                const testing::RenderRun again = Render({"--seed", seed, "--steps", "0", "--info"});
                EXPECT_EQ(again.code, 0) << again.err;
                EXPECT_EQ(again.Info().at("name"), cell.at("name").get<std::string>());
            }
        }
    }
}

// A command line and the reason expected for it, without the program's name in front or the line
// end, which the loop adds.
struct Refused {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(SheetRunTest, BadSheetsAreRefusedWithTheirReason) {
    const std::string sides = "a sheet is RxC, 4 to 8 rows by 4 to 8 columns (as 6x6)";
    const std::string png = In("s.png");
    // The last two cases follow from the last seed drawn being the first plus the draws minus one.
    // With 128 draws the highest start is 9007199254740992 - 127 = 9007199254740865; with the 512
    // of an 8x8 sheet it is 9007199254740992 - 511 = 9007199254740481.
    const Refused cases[] = {
        {{"--sheet", "3x3", "-o", png}, "--sheet 3x3: " + sides},
        {{"--sheet", "9x4", "-o", png}, "--sheet 9x4: " + sides},
        {{"--sheet", "6", "-o", png}, "--sheet 6: " + sides},
        {{"--sheet", "6x", "-o", png}, "--sheet 6x: " + sides},
        {{"--sheet", "x6", "-o", png}, "--sheet x6: " + sides},
        {{"--sheet", "66x6", "-o", png}, "--sheet 66x6: " + sides},
        {{"--sheet", "6x6", "-o", In("s.bmp")},
         "-o " + In("s.bmp") + ": a contact sheet is written as PNG only"},
        {{"--sheet", "6x6"},
         "--sheet needs -o FILE.png or --sheet-index FILE.json: without one the sheet would be "
         "grown, then neither written nor shown"},
        {{"--sheet-index", In("s.json"), "-o", png}, "--sheet-index needs --sheet"},
        {{"--sheet", "6x6", "--lambda", "0.1", "-o", png},
         "--lambda: a sheet draws its own quilts; with --vary it varies the quilt this sets"},
        {{"--sheet", "6x6", "--spread", "0.1", "-o", png}, "--spread needs --vary"},
        {{"--sheet", "6x6", "--vary", "--spread", "2", "-o", png},
         "--spread 2: the spread is 0.001 to 1"},
        {{"--sheet", "6x6", "--vary", "--spread", "x", "-o", png},
         "--spread x: Please enter a number."},
        {{"--vary", "-o", png}, "--vary needs --sheet"},
        {{"--sheet", "6x6", "--steps", "10", "-o", png},
         "--steps: not with --sheet, which draws its own quilts and grows each as a small deep "
         "picture"},
        {{"--sheet", "6x6", "--deep", "-o", png},
         "--deep: not with --sheet, which draws its own quilts and grows each as a small deep "
         "picture"},
        {{"--sheet", "6x6", "--cells", "50", "-o", png}, "option '--cells' needs --deep"},
        {{"--threads", "2", "-o", png}, "option '--threads' needs --deep"},
        // A 4x4 sheet draws 128 quilts: the last would take a seed past 2^53.
        {{"--sheet", "4x4", "--seed", "9007199254740866", "-o", png},
         "--seed 9007199254740866: a 4x4 sheet draws 128 quilts from seeds --seed on, past the "
         "largest seed 9007199254740992; give --seed 9007199254740865 or less"},
        {{"--sheet", "8x8", "--seed", "9007199254740992", "-o", png},
         "--seed 9007199254740992: a 8x8 sheet draws 512 quilts from seeds --seed on, past the "
         "largest seed 9007199254740992; give --seed 9007199254740481 or less"},
    };
    for (const Refused& c : cases) {
        const testing::RenderRun run = Render(c.args);
        // Bad options end with code 2, whatever the reason.
        EXPECT_EQ(run.code, 2) << c.message;
        // The closing line end makes sure the reason stops where expected, while other text may
        // still stand around it.
        EXPECT_NE(run.err.find("mosaikon-render: " + c.message + "\n"), std::string::npos)
            << run.err;
    }
    // The cases share one directory, so a single look after the loop shows that none of them left
    // a file, not even an empty one.
    EXPECT_TRUE(scratch.Entries().empty());
}

}  // namespace
}  // namespace mosaikon
