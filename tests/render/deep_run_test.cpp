/*
 * Runs small deep-picture jobs through the render helpers and holds their exit codes, messages and
 * written files against each other. Most tests grow counts files in a scratch folder and then
 * compare them, or pictures made from them, byte for byte across thread counts, kernels, partial
 * ranges and merges. The rest give command lines, paths or files that must be refused and check
 * the exact wording. Exit code 2 stands for options or settings that are refused, 1 for a file or
 * merge that fails, and 0 for success. MOSAIKON_KERNEL and the effective user are state of the
 * whole process, so the tests that change them put them back before their final checks.
 */
#include "render/deep_run.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "deep/deep_kernel.h"
#include "render/progress_bar.h"
#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

using testing::Join;
using testing::RenderRun;

// Every run here is a deep picture's.
RenderRun Render(const std::vector<std::string>& args, bool terminal = false) {
    return testing::RenderDeep(args, terminal);
}

// A small job of the seed-0 quilt: 100 trajectories, shares of 5000 and 5001 steps.
const std::vector<std::string> kSmall = {"--seed",         "0",   "--cells",      "64",
                                         "--trajectories", "100", "--iterations", "500037"};

// GoogleTest builds a new fixture for each test, so tests may reuse names such as a.npy without
// meeting one another's files. A test that counts the folder's entries relies on this too.
class DeepRunTest : public ::testing::Test {
  protected:
    // Gives the full path as a string, the form needed both on the command line and inside the
    // expected error messages, which quote paths as they were given.
    std::string In(const std::string& name) const { return (dir / name).string(); }
    testing::ScratchDir scratch{"mosaikon_deep_run_"};
    // A reference to the path inside scratch, not a copy. It stays declared after scratch because
    // members are initialised in order of declaration.
    const fs::path& dir = scratch.path;
};

// The one-thread run is the reference; the others must match it in the counts and in the JSON
// sidecar, so nothing that varies with the number of threads may enter either file.
TEST_F(DeepRunTest, CountsAreTheSameOnOneThreeAndAllThreads) {
    ASSERT_EQ(Render(Join(kSmall, {"--threads", "1", "--counts", In("one.npy")})).code, 0);
    ASSERT_EQ(Render(Join(kSmall, {"--threads", "3", "--counts", In("three.npy")})).code, 0);
    const RenderRun all = Render(Join(kSmall, {"--counts", In("all.npy"), "--info"}));
    ASSERT_EQ(all.code, 0) << all.err;
    const std::string one = testing::FileContent(dir / "one.npy");
    // A 128-byte header and then 64 x 64 cells of 8 bytes each: 128 + 32768 = 32896 bytes.
    EXPECT_EQ(one.size(), 128u + 64 * 64 * 8);
    EXPECT_EQ(testing::FileContent(dir / "three.npy"), one);
    EXPECT_EQ(testing::FileContent(dir / "all.npy"), one);
    // The sidecar is compared as text, so even a different order or format of its fields would
    // fail.
    EXPECT_EQ(testing::FileContent(dir / "all.npy.json"),
              testing::FileContent(dir / "one.npy.json"));
    const auto info = all.Info();
    EXPECT_EQ(info.at("cells"), "64");
    EXPECT_EQ(info.at("trajectories"), "100");
    EXPECT_EQ(info.at("iterations"), "500037");
    EXPECT_EQ(info.at("range"), "0:100");
    // The shares add up to the full request: 37 trajectories of 5001 steps give 185037, the other
    // 63 of 5000 give 315000, together 500037.
    EXPECT_EQ(info.at("recorded_steps"), "500037");
    EXPECT_EQ(info.at("seed"), "0");
    // Compared as text to the last digit, so a slightly different coefficient and a shorter way of
    // printing it both fail here.
    EXPECT_EQ(info.at("beta"), "-0.46367999999999993");
    // Guards against equal but empty results: files full of zeros would pass the byte comparisons
    // above. std::stoull also throws when the value does not start as a number.
    EXPECT_NE(std::stoull(info.at("highest_count")), 0u);
    EXPECT_NE(std::stoull(info.at("nonzero_cells")), 0u);
}

// MOSAIKON_KERNEL forces a build of the step: each one this processor runs writes the same
// counts, and one it cannot run or does not know is refused before anything is written.
TEST_F(DeepRunTest, EveryKernelTheProcessorRunsWritesTheSameCountsAndOthersAreRefused) {
    // Holds the counts of the first kernel that runs; the later ones are compared with it. Which
    // kernel that is depends on the processor, as those it cannot run are passed over.
    std::string first;
    for (const DeepKernel kernel : BuiltDeepKernels()) {
        const std::string name(DeepKernelName(kernel));
        // The last argument makes setenv replace the value left by the previous turn of the loop.
        ASSERT_EQ(::setenv("MOSAIKON_KERNEL", name.c_str(), 1), 0);
        const RenderRun run =
            Render(Join(kSmall, {"--threads", "3", "--counts", In(name + ".npy")}));
        // A kernel that was built but that this processor lacks must fail with a message and not
        // fall back to another one. It leaves no counts, so the comparison below is skipped.
        if (!CpuRunsDeepKernel(kernel)) {
            EXPECT_EQ(run.code, 2) << name;
            EXPECT_NE(run.err.find("MOSAIKON_KERNEL=" + name + ": this processor cannot run"),
                      std::string::npos)
                << run.err;
            EXPECT_FALSE(fs::exists(dir / (name + ".npy")));
            continue;
        }
        ASSERT_EQ(run.code, 0) << name << ": " << run.err;
        const std::string counts = testing::FileContent(dir / (name + ".npy"));
        if (first.empty()) {
            first = counts;
        }
        EXPECT_EQ(counts, first) << name;
    }
    // A name that matches no kernel, unlike the case above of a known kernel the processor cannot
    // run. The expected message differs accordingly and lists the accepted names.
    ASSERT_EQ(::setenv("MOSAIKON_KERNEL", "avx1024", 1), 0);
    // The variable is removed straight after this run, before its results are checked, so that
    // later tests in the process choose their kernel as usual.
    const RenderRun unknown = Render(Join(kSmall, {"--counts", In("unknown.npy")}));
    ::unsetenv("MOSAIKON_KERNEL");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.err,
              "mosaikon-render: MOSAIKON_KERNEL=avx1024: no such kernel (the kernels are "
              "baseline, avx2, avx512)\n");
    EXPECT_FALSE(fs::exists(dir / "unknown.npy"));
}

// Ranges are half open: 0:37 holds trajectories 0 to 36 and 37:100 holds 37 to 99, so the two meet
// without overlap or gap.
TEST_F(DeepRunTest, TwoRangesMergedAreTheWholeRunBitForBit) {
    ASSERT_EQ(Render(Join(kSmall, {"--counts", In("whole.npy")})).code, 0);
    const RenderRun first =
        Render(Join(kSmall, {"--trajectories-range", "0:37", "--counts", In("a.npy"), "--info"}));
    ASSERT_EQ(first.code, 0) << first.err;
    // 500037 steps over 100 trajectories leave a remainder of 37, and the first 37 trajectories
    // take one step more each. The cut at 37 therefore falls just where the share changes from
    // 5001 to 5000, which shows that a part's shares come from the whole job and not from its own
    // range.
    EXPECT_EQ(first.Info().at("recorded_steps"), "185037");  // 37 shares of 5001
    ASSERT_EQ(
        Render(Join(kSmall, {"--trajectories-range", "37:100", "--counts", In("b.npy")})).code, 0);
    // The later range is named first on purpose: the result must not depend on the order of the
    // files.
    const RenderRun merged =
        Render({"--merge", In("b.npy"), In("a.npy"), "--counts", In("merged.npy"), "--info"});
    ASSERT_EQ(merged.code, 0) << merged.err;
    EXPECT_EQ(testing::FileContent(dir / "merged.npy"), testing::FileContent(dir / "whole.npy"));
    EXPECT_EQ(testing::FileContent(dir / "merged.npy.json"),
              testing::FileContent(dir / "whole.npy.json"));
    // The merged file describes itself as the complete job again, not as two parts.
    EXPECT_EQ(merged.Info().at("range"), "0:100");
}

// Every exposure and tone gives the same bytes on one thread and on all, and from two ranges
// grown apart and merged: each is made from the counts alone, in integers where it ranks
// them. The default is auto, and each gives a picture of its own.
TEST_F(DeepRunTest, EveryExposureIsTheSameBytesForAnyThreadsAndForAMerge) {
    // The two parts are grown once, without a tone or range, and serve each exposure below, since
    // those settings act on finished counts.
    ASSERT_EQ(Render(Join(kSmall, {"--trajectories-range", "0:37", "--counts", In("a.npy")})).code,
              0);
    ASSERT_EQ(
        Render(Join(kSmall, {"--trajectories-range", "37:100", "--counts", In("b.npy")})).code, 0);
    // The first entry is empty and stands for the defaults. It has to stay directly before the
    // explicit auto entry, because the checks after the loop compare pictures 0 and 1 by position.
    const std::vector<std::vector<std::string>> exposures = {
        {},
        {"--range", "auto"},
        {"--range", "max"},
        {"--range", "0.5:99"},
        {"--tone", "linear", "--range", "2:99.9"},
        {"--tone", "linear"},
        {"--tone", "eq-hist"},
        {"--tone", "eq-hist", "--tone-gamma", "2"}};
    std::vector<std::string> pictures;
    for (const std::vector<std::string>& e : exposures) {
        // The index of the exposure starts the file names, giving 0one.png, 0all.png and 0m.png
        // for the first, so no exposure overwrites another's pictures.
        const std::string name = std::to_string(pictures.size());
        ASSERT_EQ(
            Render(Join(kSmall, Join(e, {"--threads", "1", "-o", In(name + "one.png")}))).code, 0);
        ASSERT_EQ(Render(Join(kSmall, Join(e, {"-o", In(name + "all.png")}))).code, 0);
        // Only the exposure's options are added to the merge; the cells, the seed and the quilt
        // come from the counts files.
        const RenderRun merged = Render(
            Join({"--merge", In("a.npy"), In("b.npy")}, Join(e, {"-o", In(name + "m.png")})));
        ASSERT_EQ(merged.code, 0) << merged.err;
        pictures.push_back(testing::FileContent(dir / (name + "one.png")));
        EXPECT_EQ(testing::FileContent(dir / (name + "all.png")), pictures.back()) << name;
        EXPECT_EQ(testing::FileContent(dir / (name + "m.png")), pictures.back()) << name;
    }
    // Giving no option is the same as asking for --range auto.
    EXPECT_EQ(pictures[0], pictures[1]);
    // Starts at 1 because pictures 0 and 1 are equal by design. The remaining seven are compared
    // in 21 pairs, so an option that was accepted but had no effect would show up as two equal
    // pictures.
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
        }
    }
}

// The three parts are chosen so that each case breaks one rule. a.npy holds 0:50, so alone it
// lacks 50 to 99. b.npy starts at 40 and shares trajectories 40 to 49 with it. c.npy fits the gap
// exactly but comes from seed 1, so only its quilt is wrong.
TEST_F(DeepRunTest, MergesOfFilesThatAreNotOneWholeJobAreRefused) {
    ASSERT_EQ(Render(Join(kSmall, {"--trajectories-range", "0:50", "--counts", In("a.npy")})).code,
              0);
    ASSERT_EQ(
        Render(Join(kSmall, {"--trajectories-range", "40:100", "--counts", In("b.npy")})).code, 0);
    std::vector<std::string> otherSeed = kSmall;
    // Index 1 is the value after --seed in kSmall; this line depends on that order.
    otherSeed[1] = "1";
    ASSERT_EQ(
        Render(Join(otherSeed, {"--trajectories-range", "50:100", "--counts", In("c.npy")})).code,
        0);
    const struct {
        std::vector<std::string> files;
        std::string error;
    } cases[] = {
        {{"a.npy"}, "cannot merge: no file holds trajectories 50 to 99"},
        {{"a.npy", "b.npy"},
         "cannot merge: " + In("a.npy") + " and " + In("b.npy") +
             ": their ranges 0:50 and 40:100 overlap"},
        {{"a.npy", "c.npy"},
         "cannot merge: " + In("c.npy") + ": it was grown with another quilt than " + In("a.npy")},
        {{"a.npy", "none.npy"},
         "cannot read " + In("none.npy.json") + ": not found (No such file or directory)"},
    };
    // For the absent file the expected message names none.npy.json, so the sidecar is what the
    // merge looks for first.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--merge"};
        for (const std::string& f : c.files) {
            args.push_back(In(f));
        }
        args.insert(args.end(), {"--counts", In("m.npy")});
        const RenderRun run = Render(args);
        // These command lines are well formed; what fails is the content of the files, hence 1 and
        // not the 2 of a refused option.
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, "mosaikon-render: " + c.error + "\n");
    }
    // One check is enough after the loop, as each case asks for the same output name.
    EXPECT_FALSE(fs::exists(dir / "m.npy"));
}

TEST_F(DeepRunTest, RefusesWhatADeepPictureCannotTake) {
    // Some limits worked out: 8192 cells are mirrored to 16384 pixels, and 4 periods make 65536,
    // one more than the 65535 allowed. The range 5:11 would end past 10 trajectories, as its end
    // is exclusive and may be at most 10. Cases with --info ask for an output, so the refusal of a
    // run without any, tested by the last entry, cannot be what stops them.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--steps", "5"}, "--steps: a deep picture records --iterations steps in all"},
        {{"--use-random"}, "--use-random: a deep picture never restarts its quilt"},
        {{"--save-session", "s.qlt"},
         "--save-session: a session cannot hold a deep picture's counts"},
        {{"--size", "100"}, "--size: a deep picture's grid is set with --cells"},
        {{"-o", "p.bmp"}, "-o p.bmp: deep pictures are written as PNG only"},
        {{"-o", "p.pcx"}, "-o p.pcx: deep pictures are written as PNG only"},
        {{"--merge", "a.npy", "--cells", "30"}, "--merge takes the quilt, the seed"},
        {{"--merge", "a.npy", "--lambda", "0.1"}, "--merge takes the quilt, the seed"},
        {{"--trajectories-range", "0:5"}, "--trajectories-range needs --seed"},
        {{"--seed", "0", "--trajectories", "10", "--trajectories-range", "5:11"},
         "--trajectories-range: the range must lie within the 10 trajectories"},
        {{"--iterations", "0"},
         "--iterations 0: Please enter an integer between 1 and 10000000000000."},
        {{"--iterations", "10000000000001"},
         "--iterations 10000000000001: Please enter an integer"},
        {{"--iterations", "1e9"}, "--iterations 1e9: Please enter an integer."},
        {{"--cells", "8192", "--period", "4", "-o", "p.png"},
         "--period 4: the picture would be 65536 pixels a side; a deep picture has at most 65535"},
        {{"--period", "0"}, "--period 0: Please enter an integer between 1 and 65535."},
        {{"--lambda", "5"}, "--lambda 5: Please enter a number between"},
        {{"--counts", "a.npy", "--counts", "b.npy"},
         "--counts b.npy: a deep picture writes one counts file"},
        {{"--tone", "program", "--tone-gamma", "2", "--info"},
         "--tone-gamma: the program tone takes no gamma"},
        {{"--tone-gamma", "11"}, "--tone-gamma 11: Please enter a number between 0.1 and 10.\n"},
        {{"--tone", "program", "--range", "auto", "--info"},
         "--range: the program tone takes no range (it is for the log and linear tones)"},
        {{"--tone", "eq-hist", "--range", "1:99", "--info"},
         "--range: the eq-hist tone takes no range"},
        {{"--range", "99:1", "--info"},
         "--range 99:1: the range is auto, max, or LO:HI in percent (0 to 100, LO below HI, "
         "as 0.5:99.5)"},
        {{"--range", "top", "--info"}, "--range top: the range is auto, max, or LO:HI"},
        {{}, "--deep needs -o FILE.png, --counts FILE.npy or --info"},
    };
    for (const auto& c : cases) {
        const RenderRun run = Render(c.args);
        EXPECT_EQ(run.code, 2) << c.error;
        // rfind with position 0 matches only at the very start, so a case may quote just the
        // beginning of a long message, but nothing may be printed before it.
        EXPECT_EQ(run.err.rfind(std::string("mosaikon-render: ") + c.error, 0), 0u) << run.err;
    }
    EXPECT_TRUE(scratch.Entries().empty());
}

// A file that could not be written at the end is refused before any growing, as the Deep
// Picture dialog refuses it: no growing line is drawn, and nothing is left.
TEST_F(DeepRunTest, AFileThatCannotBeWrittenIsRefusedBeforeTheGrowing) {
    // Folders that bear the names of output files stand in the way: sub.png where a picture would
    // go, and c.npy.json where the sidecar of c.npy would go. The latter shows that the sidecar's
    // path is tested as well, though the user never typed it.
    fs::create_directory(dir / "sub.png");
    fs::create_directory(dir / "c.npy.json");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--counts", In("gone/x.npy")},
         "cannot write " + In("gone/x.npy") + ": The folder " + In("gone") + " does not exist."},
        {{"-o", In("gone/x.png")},
         "cannot write " + In("gone/x.png") + ": The folder " + In("gone") + " does not exist."},
        {{"--counts", In("d.npy"), "-o", In("sub.png")},
         "cannot write " + In("sub.png") + ": " + In("sub.png") +
             " is a folder. Please enter the name of a file."},
        {{"--counts", In("c.npy")},
         "cannot write " + In("c.npy.json") + ": " + In("c.npy.json") +
             " is a folder. Please enter the name of a file."},
    };
    // In the third case d.npy could be written and only the picture could not. The whole job is
    // still refused, and the count of entries at the end shows that no d.npy appeared.
    for (const auto& c : cases) {
        // Progress is asked for on a terminal so that any growing would leave text in err. The
        // exact comparison below then proves that the refusal came first.
        const RenderRun run = Render(Join(kSmall, Join({"--progress"}, c.args)), true);
        EXPECT_EQ(run.code, 1) << c.error;
        EXPECT_EQ(run.err, "mosaikon-render: " + c.error + "\n");
    }
    // A merge is refused before it adds up its parts.
    ASSERT_EQ(Render(Join(kSmall, {"--counts", In("whole.npy")})).code, 0);
    const RenderRun merged =
        Render({"--progress", "--merge", In("whole.npy"), "-o", In("gone/m.png")}, true);
    EXPECT_EQ(merged.code, 1);
    EXPECT_EQ(merged.err, "mosaikon-render: cannot write " + In("gone/m.png") + ": The folder " +
                              In("gone") + " does not exist.\n");
    // The two folders made above, whole.npy and whole.npy.json: nothing else may remain from the
    // refused runs.
    EXPECT_EQ(scratch.Entries().size(), 4u);
}

TEST_F(DeepRunTest, AFolderWithoutTheRightToWriteIsRefusedBeforeTheGrowing) {
    // The folder can be read and entered but not written, so the path exists and only creating a
    // file in it would fail.
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    // Root writes every folder: the run is made as an ordinary user ("nobody") then, in a
    // scratch folder that user may enter.
    fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
    // The switch is tried only when the test runs as root, and switched records whether it worked,
    // so an ordinary user's run neither changes nor restores anything. Only the effective user
    // changes; the real one stays root, which is what allows the way back.
    const bool switched = ::geteuid() == 0 && ::seteuid(65534) == 0;
    const RenderRun run = Render(Join(kSmall, {"--progress", "-o", In("locked/p.png")}), true);
    if (switched) {
        // This must come before the folder's permissions are changed again, since the unprivileged
        // user does not own the folder. If the return fails, the test stops here.
        ASSERT_EQ(::seteuid(0), 0);
    }
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "mosaikon-render: cannot write " + In("locked/p.png") +
                           ": No file can be written in the folder " + In("locked") + ".\n");
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
}

// Calls RenderMain directly, as the Render helper above makes each run a deep one.
TEST_F(DeepRunTest, DeepOptionsWithoutDeepAreRefused) {
    std::ostringstream out, err;
    EXPECT_EQ(RenderMain({"--seed", "0", "--tone", "log"}, {out, err, false}), 2);
    EXPECT_EQ(err.str(),
              "mosaikon-render: option '--tone' needs --deep\nTry 'mosaikon-render --help'.\n");
}

TEST_F(DeepRunTest, ASessionGivesItsQuiltAndAMergeOfAnotherQuiltIsRefused) {
    std::ostringstream out, err;
    // The session is saved by an ordinary run, because --save-session is refused for a deep
    // picture. With --steps 0 the file holds the quilt of seed 5 without growing it.
    ASSERT_EQ(RenderMain({"--seed", "5", "--steps", "0", "--save-session", In("s.qlt")},
                         {out, err, false}),
              0);
    // kSmall still carries --seed 0 beside the session. The comparison of lambda below shows that
    // the quilt is nevertheless the session's and not that of seed 0.
    const RenderRun fromSession = Render(Join(kSmall, {"--session", In("s.qlt"), "--info"}));
    ASSERT_EQ(fromSession.code, 0) << fromSession.err;
    ASSERT_EQ(Render(Join(kSmall, {"--counts", In("seed0.npy")})).code, 0);
    EXPECT_NE(fromSession.Info().at("lambda"),
              Render(Join(kSmall, {"--info"})).Info().at("lambda"));
    // The counts come from the quilt of seed 0 and the session holds that of seed 5. The message
    // names both files, so the conflict is found although there is only one part to merge.
    const RenderRun merged =
        Render({"--merge", In("seed0.npy"), "--session", In("s.qlt"), "--info"});
    EXPECT_EQ(merged.code, 1);
    EXPECT_EQ(merged.err, "mosaikon-render: cannot merge: " + In("seed0.npy") +
                              " was grown with another quilt than " + In("s.qlt") + "\n");
}

// A picture of 4096 pixels a side from few steps, decoded by Pillow and held against the
// counts numpy reads: the tile mirrored and repeated, one colour for the empty cells.
TEST_F(DeepRunTest, PillowReadsABigDeepPictureAsTheTileOfItsCounts) {
    // 1024 cells mirrored make 2048 pixels, and two periods make 4096 a side. The grid has 1048576
    // cells for 300000 steps, so a large part of it stays empty and the colour of empty cells is
    // truly put to the test.
    const RenderRun run =
        Render({"--seed", "0", "--cells", "1024", "--period", "2", "--iterations", "300000",
                "--dpi", "300", "-o", In("big.png"), "--counts", In("big.npy")});
    ASSERT_EQ(run.code, 0) << run.err;
    // The last two arguments repeat the period and the dpi given to the renderer; they must be
    // changed together with the run above.
    const std::string command = std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_DEEP_PNG_CHECK +
                                " counts " + In("big.png") + " " + In("big.npy") + " 2 300";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The program opens a deep picture as its quilt: the picture carries the session, also when
// it was made by a merge, whose quilt comes from the counts files alone.
TEST_F(DeepRunTest, APictureCarriesItsQuiltsSessionAlsoAfterAMerge) {
    // A picture of only half the trajectories is written here too, so the test also covers a
    // picture that is not of a whole job.
    const RenderRun grown = Render(Join(kSmall, {"--trajectories-range", "0:50", "--counts",
                                                 In("a.npy"), "-o", In("a.png"), "--info"}));
    ASSERT_EQ(grown.code, 0) << grown.err;
    ASSERT_EQ(
        Render(Join(kSmall, {"--trajectories-range", "50:100", "--counts", In("b.npy")})).code, 0);
    ASSERT_EQ(Render({"--merge", In("a.npy"), In("b.npy"), "-o", In("m.png")}).code, 0);
    for (const char* picture : {"a.png", "m.png"}) {
        std::ostringstream out, err;
        // Opened without --deep, as an ordinary session, and with --steps 0 so that nothing is
        // grown before the values are printed.
        ASSERT_EQ(
            RenderMain({"--session", In(picture), "--steps", "0", "--info"}, {out, err, false}), 0)
            << err.str();
        // Wrapped in a RenderRun only to use its Info() for reading the printed values.
        const RenderRun opened{0, out.str(), err.str()};
        // The values are compared as printed text, so a coefficient that lost digits on its way
        // through the picture would fail.
        for (const char* key : {"lambda", "alpha", "beta", "gamma", "omega", "emm", "shift"}) {
            EXPECT_EQ(opened.Info().at(key), grown.Info().at(key)) << picture << " " << key;
        }
    }
}

TEST_F(DeepRunTest, ProgressShowsTheStepsDoneTheRateAndTheTimeLeftOnATerminal) {
    const RenderRun shown = Render(Join(kSmall, {"--progress", "--info"}), true);
    ASSERT_EQ(shown.code, 0);
    // The recorded steps asked for: the 100 warm-ups of 3000 steps take time, but are not
    // counted.
    EXPECT_NE(shown.err.find("[1/1] growing  100.0%  500,037 of 500,037 steps  "),
              std::string::npos)
        << shown.err;
    EXPECT_NE(shown.err.find(" steps/s  0 s left"), std::string::npos) << shown.err;
    // 500037 recorded steps and 100 x 3000 warm-up steps make 800037, the total that would appear
    // if the warm-ups were counted.
    EXPECT_EQ(shown.err.find("800,037"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.back(), '\n');
    // The same options without a terminal print nothing, so redirected output is not filled with
    // progress lines.
    EXPECT_EQ(Render(Join(kSmall, {"--progress", "--info"}), false).err, "");
    // 50 steps in 2 seconds are 25 a second, and the 150 still to do take 150 / 25 = 6 seconds.
    EXPECT_EQ(ProgressBar::Line(50, 200, 2.0, ProgressBar::Style::Count),
              " 25.0%  50 of 200 steps  25 steps/s  6 s left");
}

// Each file written is a stage of the one line, the picture counted in rows from none to
// all; the line ends once, after the last stage.
TEST_F(DeepRunTest, ProgressGoesOnThroughTheFilesWritten) {
    // Two files are asked for, so the line has three stages: the growing, the counts and the
    // picture.
    const RenderRun shown = Render(
        Join(kSmall, {"--progress", "--counts", In("c.npy"), "-o", In("p.png"), "--info"}), true);
    ASSERT_EQ(shown.code, 0) << shown.err;
    const std::string& err = shown.err;
    const std::size_t grown = err.find("[1/3] growing  100.0%  500,037 of 500,037 steps");
    // The carriage return goes back over the previous text, and the escape code clears what a
    // longer text would have left behind it.
    const std::size_t counts = err.find("\r[2/3] writing " + In("c.npy") + "\x1b[K");
    // 64 cells mirrored give the 128 rows of the picture.
    const std::size_t begun =
        err.find("\r[3/3] writing " + In("p.png") + "    0.0%  0 of 128 rows");
    const std::size_t done =
        err.find("\r[3/3] writing " + In("p.png") + "  100.0%  128 of 128 rows");
    ASSERT_NE(grown, std::string::npos) << err;
    ASSERT_NE(counts, std::string::npos) << err;
    ASSERT_NE(begun, std::string::npos) << err;
    ASSERT_NE(done, std::string::npos) << err;
    EXPECT_TRUE(grown < counts && counts < begun && begun < done) << err;
    // The whole job's share goes on from the growing into the writing, and ends whole.
    const std::size_t jobAtStart = err.find("  | job ", begun);
    ASSERT_NE(jobAtStart, std::string::npos) << err;
    // The 14 characters are the length of the text compared. When the picture stands at 0.0% the
    // job as a whole must already be further, as the growing counts towards it.
    EXPECT_NE(err.compare(jobAtStart, 14, "  | job   0.0%"), 0) << err;
    EXPECT_NE(err.find("  | job 100.0%", done), std::string::npos) << err;
    // --info has ended the growing's line; the writing takes a line of its own and ends it.
    EXPECT_EQ(err.substr(done).find('\n'), err.size() - done - 1) << err;
    // One line break ends the growing's line before the --info output, the other ends the line of
    // the writing.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// A message that comes while the line is drawn starts a line of its own: here a part that
// is cut short, found as the merge reads it.
TEST_F(DeepRunTest, AFailureWhileTheLineIsDrawnIsToldOnALineOfItsOwn) {
    ASSERT_EQ(Render(Join(kSmall, {"--trajectories-range", "0:50", "--counts", In("a.npy")})).code,
              0);
    ASSERT_EQ(
        Render(Join(kSmall, {"--trajectories-range", "50:100", "--counts", In("b.npy")})).code, 0);
    // Of the 32896 bytes 200 are kept: the 128-byte header and 72 bytes, enough for 9 of the 4096
    // counts. The sidecar is untouched, so the ranges still fit together and the failure appears
    // only when the counts themselves are read.
    fs::resize_file(dir / "b.npy", 200);
    const RenderRun merged =
        Render({"--progress", "--merge", In("a.npy"), In("b.npy"), "-o", In("m.png")}, true);
    EXPECT_EQ(merged.code, 1);
    EXPECT_NE(merged.err.find("\r[1/2] merging  "), std::string::npos) << merged.err;
    EXPECT_NE(merged.err.find(" files  "), std::string::npos) << merged.err;
    // The line break between the cleared end of the progress line and the program's name is what
    // is tested; without it the message would be appended to the drawn line.
    EXPECT_NE(merged.err.find("\x1b[K\nmosaikon-render: cannot merge " + In("b.npy")),
              std::string::npos)
        << merged.err;
    // The merge failed in its first stage, so the second, the writing of the picture, must have
    // left no file.
    EXPECT_FALSE(fs::exists(dir / "m.png"));
}

}  // namespace
}  // namespace mosaikon
