/*
 * Runs the renderer inside the test process with the arguments a user would type and checks its
 * exit code, its two text streams and the files it leaves. The tests go through Render, except
 * where the step count is wanted, which only RunRender's own result gives. Exit code 0 stands for
 * success, also for a collapsed run, 1 for a file that cannot be read or written, and 2 for a
 * refused quilt option. Where a test runs the renderer more than once, an early run often saves
 * the session or picture a later one loads, so the order inside a test matters.
 */
#include "render/render_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/hit_grid.h"
#include "io/memory_sink.h"
#include "io/png_encoder.h"
#include "render/progress_bar.h"
#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

using testing::Join;
using testing::Render;
using testing::RenderRun;

// Every parameter 0 and Emm 0 send every point to the origin: the run collapses at its first
// convergence check, iteration 10000.
const std::vector<std::string> kCollapsing = {"--lambda", "0", "--alpha", "0", "--beta", "0",
                                              "--gamma",  "0", "--omega", "0", "--emm",  "0"};

// googletest builds a new fixture object for each test, so no test can lean on a file that another
// one saved.
class RenderRunTest : public ::testing::Test {
  protected:
    // Returns a string because the renderer's arguments are strings; filesystem calls use dir /
    // name directly.
    std::string In(const char* name) const { return (dir / name).string(); }
    testing::ScratchDir scratch{"mosaikon_render_"};
    // Refers to a member of scratch, so it has to stay declared after it: members are initialised
    // in the order of their declaration.
    const fs::path& dir = scratch.path;
};

// With --steps 0 the printed state is the one before the first map step: x and y are still the
// start point, and the iteration and hit counts are 0. The values depend on the order in which the
// seeded generator is drawn from, so an extra draw before the quilt is chosen would change them.
TEST_F(RenderRunTest, SeedZeroStartsWithTheKnownRandomQuilt) {
    const RenderRun run = Render({"--seed", "0", "--info", "--steps", "0"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto info = run.Info();
    EXPECT_EQ(info.at("name"), "Qs121828");
    EXPECT_NEAR(run.Real("lambda"), -0.15952, 1e-12);
    EXPECT_NEAR(run.Real("alpha"), 0.072408, 1e-12);
    EXPECT_NEAR(run.Real("beta"), -0.46368, 1e-12);
    EXPECT_NEAR(run.Real("gamma"), -0.029431445, 1e-12);
    EXPECT_NEAR(run.Real("omega"), 0.0079252, 1e-12);
    EXPECT_NEAR(run.Real("x"), 0.151929, 1e-12);
    EXPECT_NEAR(run.Real("y"), 0.7991, 1e-12);
    // The palette table drew 768 values from rand first, so Emm is 0 and the offset on.
    EXPECT_EQ(info.at("emm"), "0");
    EXPECT_EQ(info.at("shift"), "0.5");
    EXPECT_EQ(info.at("size"), "100");
    EXPECT_EQ(info.at("iteration"), "0");
    EXPECT_EQ(info.at("max_iterations"), "3500000");
    EXPECT_EQ(info.at("hit_cells"), "0");
    EXPECT_EQ(info.at("max_hits"), "0");
    // The lookups above do not depend on the order of the printed lines, so the order is checked
    // separately, from the raw output.
    const std::vector<std::string> order = {"name",           "lambda",    "alpha",    "beta",
                                            "gamma",          "omega",     "emm",      "shift",
                                            "size",           "x",         "y",        "iteration",
                                            "max_iterations", "hit_cells", "max_hits", "threads"};
    std::string keys;
    for (const std::string& key : order) {
        keys += key + ": ";
    }
    std::string printed;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Keeps each line up to and including its separator, so "emm: 0" adds "emm: ". If a line
        // has no separator, npos + 2 wraps round to 1 and its first character is added, which
        // makes the comparison below fail.
        printed += line.substr(0, line.find(": ") + 2);
    }
    EXPECT_EQ(printed, keys);
    // 17 significant digits: the printed double reads back as the same value.
    EXPECT_EQ(info.at("beta"), "-0.46367999999999993");
}

// A run that collapses under --use-random starts counting iterations again from 0, so 12345 also
// shows that seed 3 passes the check at iteration 10000: a restart there would have left 2345.
TEST_F(RenderRunTest, StepsLimitTheRunAndADefaultRunEndsPastItsMaximum) {
    EXPECT_EQ(Render({"--seed", "3", "--use-random", "--steps", "12345", "--info"})
                  .Info()
                  .at("iteration"),
              "12345");
    // 100000 is the smallest maximum that --iterations accepts, which keeps a full run short. The
    // run ends when the count has gone past the maximum, not when it reaches it, hence 100001.
    const RenderRun full =
        Render({"--seed", "0", "--use-random", "--iterations", "100000", "--info"});
    EXPECT_EQ(full.Info().at("iteration"), "100001");
}

// The steps reported (for the benchmark's rate and the progress bar) are the map steps made,
// also when the run ends inside a batch.
TEST_F(RenderRunTest, TheStepCountIsTheNumberOfStepsMade) {
    // Takes the count from RunRender's result and drops both streams. It looks at neither the
    // parse result's other parts nor the exit code, so a failed run shows up only as a wrong
    // count.
    const auto steps = [](const std::vector<std::string>& args) {
        std::ostringstream out, err;
        return RunRender(ParseRenderOptions(args).options, {out, err, false}).steps;
    };
    const std::vector<std::string> toMaximum = {"--seed", "0", "--use-random", "--iterations",
                                                "100000"};
    EXPECT_EQ(steps(toMaximum), 100001);
    EXPECT_EQ(steps({"--seed", "3", "--use-random", "--steps", "12345"}), 12345);
    EXPECT_EQ(steps(Join({"--seed", "0"}, kCollapsing)), 10000);
    // The collapse at 10000 restarts the quilt, and 500 more steps follow. The step count adds up
    // both parts, while the iteration that --info prints would be 500.
    EXPECT_EQ(steps(Join({"--seed", "0", "--use-random", "--steps", "10500"}, kCollapsing)), 10500);
    // Asserted, as the two runs below load done.qlt. It is saved at iteration 100001 with a
    // maximum of 100000, so resuming it leaves nothing to do.
    ASSERT_EQ(steps(Join(toMaximum, {"--save-session", In("done.qlt")})), 100001);
    EXPECT_EQ(steps({"--seed", "0", "--session", In("done.qlt")}), 0);
    // With the maximum raised to 100100 the run ends at 100101, which is 100 steps after the saved
    // 100001. Steps made before the session was saved are not counted.
    EXPECT_EQ(steps({"--seed", "0", "--session", In("done.qlt"), "--iterations", "100100"}), 100);
}

TEST_F(RenderRunTest, ACollapsedRunStopsWithTheWarningAndStillWritesItsFiles) {
    // Without --use-random a collapse ends the run early. That is a warning and not a failure: the
    // exit code stays 0, and the state at the collapse is what gets printed and saved.
    const RenderRun run = Render(Join({"--seed", "0", "--info", "-o", In("c.bmp")}, kCollapsing));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "This Quilt converged to too few points. Restart it with a new Setup.\n");
    EXPECT_EQ(run.Info().at("iteration"), "10000");
    EXPECT_EQ(run.Info().at("hit_cells"), "1");  // every point in the one cell
    EXPECT_TRUE(fs::exists(dir / "c.bmp"));
}

TEST_F(RenderRunTest, UseRandomRestartsACollapsedRunWithARandomQuilt) {
    // The quilt as the options set it, before any step; its name is what the restarted run's name
    // is compared with.
    const RenderRun set = Render(Join({"--seed", "0", "--info", "--steps", "0"}, kCollapsing));
    const RenderRun run =
        Render(Join({"--seed", "0", "--info", "--use-random", "--steps", "10500"}, kCollapsing));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    // --steps counts across the restart: 10000 steps up to the collapse and 500 with the new
    // quilt, whose iteration began at 0.
    EXPECT_EQ(run.Info().at("iteration"), "500");
    EXPECT_NE(run.Info().at("name"), set.Info().at("name"));
    // The random quilt replaces the parameters given as options too; otherwise it would collapse
    // again at its next check.
    EXPECT_NE(run.Info().at("lambda"), "0");
}

TEST_F(RenderRunTest, QuiltOptionsGoThroughTheSetQuiltChecks) {
    // Some values lie just outside their range, such as 19 below 20 and 99999 below 100000.
    // Others, such as 70000 for the size, are turned down as numbers of the wrong kind, and their
    // message names no range.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--size", "19"},
         "mosaikon-render: --size 19: Please enter an integer between 20 and 299.\n"},
        {{"--size", "70000"}, "mosaikon-render: --size 70000: Please enter an integer.\n"},
        {{"--emm", "1.5"}, "mosaikon-render: --emm 1.5: Please enter an integer.\n"},
        {{"--gamma", "0.2", "--emm", "9"},
         "mosaikon-render: --gamma 0.2: Please enter a number between -5.e-002 and 0.1111.\n"},
        {{"--omega", "x"}, "mosaikon-render: --omega x: Please enter a number.\n"},
        {{"--iterations", "99999"},
         "mosaikon-render: --iterations 99999: Please enter an integer between 100000 and "
         "1000000000.\n"},
        {{"--period", "-1"}, "mosaikon-render: --period -1: Please enter an integer.\n"},
    };
    for (const auto& c : cases) {
        const RenderRun run = Render(Join({"--seed", "0", "--steps", "0"}, c.args));
        EXPECT_EQ(run.code, 2);
        // Compared whole, so a second complaint after the first would fail the test as well.
        EXPECT_EQ(run.err, c.message);
    }
    const RenderRun ok = Render({"--seed", "0", "--steps", "0", "--info", "--size", "150",
                                 "--offset", "0", "--lambda", "0.1", "--emm", "-2"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.Info().at("size"), "150");
    EXPECT_EQ(ok.Info().at("shift"), "0");
    // 0.1 has no exact double; 17 significant digits show the nearest one.
    EXPECT_EQ(ok.Info().at("lambda"), "0.10000000000000001");
    EXPECT_EQ(ok.Info().at("emm"), "-2");
    EXPECT_NE(ok.Info().at("name"), "Qs121828");  // every OK renames the quilt
}

// --steps counts from where the session stopped, so 25000 and 35000 make the 60000 of the unbroken
// run. The whole printed text is compared, which covers the current point and the hit counts
// besides the parameters.
TEST_F(RenderRunTest, ASessionContinuesTheRunWhereItStopped) {
    const RenderRun whole = Render({"--seed", "0", "--steps", "60000", "--info"});
    ASSERT_EQ(Render({"--seed", "0", "--steps", "25000", "--save-session", In("half.qlt")}).code,
              0);
    const RenderRun resumed =
        Render({"--seed", "0", "--session", In("half.qlt"), "--steps", "35000", "--info"});
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_EQ(resumed.out, whole.out);
}

TEST_F(RenderRunTest, APngPictureContinuesTheRunAsItsSessionWould) {
    const RenderRun whole = Render({"--seed", "0", "--steps", "60000", "--info"});
    ASSERT_EQ(Render({"--seed", "0", "--steps", "25000", "-o", In("half.png")}).code, 0);
    const RenderRun resumed =
        Render({"--seed", "0", "--session", In("half.png"), "--steps", "35000", "--info"});
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_EQ(resumed.out, whole.out);

    // A picture from elsewhere, without the quilt's chunk.
    MemorySink encoded;
    PngHeader header;
    header.width = header.height = 2;
    header.palette.assign(256, Rgb{1, 2, 3});
    PngEncoder encoder(encoded, header);
    const std::uint8_t row[2] = {0, 1};
    // The encoder takes its calls in this order, with one WriteRow for each of the two rows in the
    // header. && keeps the order and stops at the first call that fails.
    ASSERT_TRUE(encoder.Begin().ok() && encoder.WriteRow(row).ok() && encoder.WriteRow(row).ok() &&
                encoder.Finish().ok());
    std::ofstream(In("plain.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(encoded.bytes().data()),
               static_cast<std::streamsize>(encoded.bytes().size()));
    const RenderRun plain = Render({"--session", In("plain.png")});
    EXPECT_EQ(plain.code, 1);
    EXPECT_NE(plain.err.find(In("plain.png")), std::string::npos) << plain.err;
    EXPECT_NE(plain.err.find("it is a PNG picture that carries no quilt session"),
              std::string::npos)
        << plain.err;
}

// --use-random decides how this run restarts; the session keeps its own Use Random Settings
// unless the option asks for them.
TEST_F(RenderRunTest, ASavedSessionKeepsItsUseRandomFlagUnlessTheOptionSetsIt) {
    // Reads the flag from bytes 6 and 7 of the session file, low byte first: 01 00 gives 1. The
    // buffer starts zeroed, so a file that cannot be read gives 0; the saving runs are therefore
    // asserted before their flag is looked at.
    const auto flagOf = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        char b[8] = {};
        in.read(b, sizeof b);
        return b[6] | b[7] << 8;
    };
    ASSERT_EQ(
        Render(Join({"--seed", "0", "--steps", "0", "--save-session", In("off.qlt")}, kCollapsing))
            .code,
        0);
    ASSERT_EQ(flagOf("off.qlt"), 0);
    fs::copy_file(dir / "off.qlt", dir / "on.qlt");
    {
        // Opening with both in and out changes the file in place, where out alone would empty it.
        // Only byte 6 is written; byte 7 is already 0, so the flag becomes 1. The block closes the
        // stream, which brings the byte to the file before a run loads it.
        std::fstream f(dir / "on.qlt", std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(6);
        f.put(1);
    }
    // The saved flag is 1 if the session or the option has it, but the restart follows the option
    // alone. So on.qlt without the option is saved with 1 and still stops with the warning.
    const struct {
        const char* session;
        bool useRandom;
        const char* saved;
        int flag;
        bool warned;  // the collapsed run stopped instead of restarting
    } cases[] = {
        {"on.qlt", false, "a.qlt", 1, true},
        {"on.qlt", true, "b.qlt", 1, false},
        {"off.qlt", false, "c.qlt", 0, true},
        {"off.qlt", true, "d.qlt", 1, false},
    };
    for (const auto& c : cases) {
        // The session was saved at iteration 0 with the collapsing parameters, so 10500 steps take
        // it past the check at 10000, where stopping and restarting part ways.
        std::vector<std::string> args = {"--seed",  "0",     "--session",      In(c.session),
                                         "--steps", "10500", "--save-session", In(c.saved)};
        if (c.useRandom) {
            args.push_back("--use-random");
        }
        const RenderRun run = Render(args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(!run.err.empty(), c.warned) << c.saved;
        EXPECT_EQ(flagOf(c.saved), c.flag) << c.saved;
    }
    // Quilt options go through the Set Quilt form with its box cleared; the session's own
    // flag still comes back.
    ASSERT_EQ(Render(Join({"--seed", "0", "--session", In("on.qlt"), "--steps", "0",
                           "--save-session", In("e.qlt")},
                          kCollapsing))
                  .code,
              0);
    EXPECT_EQ(flagOf("e.qlt"), 1);
}

TEST_F(RenderRunTest, FileFailuresExitWithOneAndTheirCause) {
    fs::create_directory(dir / "folder.qlt");
    fs::create_directory(dir / "folder.bmp");
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a renderer
    // that simply opened the path would hang instead of reporting it.
    ASSERT_EQ(::mkfifo((dir / "pipe.qlt").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        const char* cause;
    } cases[] = {
        {{"--session", In("absent.qlt")}, "not found"},
        {{"--session", In("folder.qlt")}, ": is a folder (Is a directory)\n"},
        {{"--session", In("pipe.qlt")}, ": not a plain file\n"},
        {{"-o", In("no/such/dir.png")}, "not found"},
        {{"-o", In((std::string(256, 'n') + ".png").c_str())},
         ": name too long (File name too long)\n"},
        {{"--save-session", In("folder.qlt")}, ": is a folder (Is a directory)\n"},
        {{"-o", In("folder.bmp")}, ": is a folder (Is a directory)\n"},
        {{"--period", "110", "--size", "299", "-o", In("wide.pcx")}, "65535"},
    };
    for (const auto& c : cases) {
        const RenderRun run = Render(Join({"--seed", "0", "--steps", "0"}, c.args));
        EXPECT_EQ(run.code, 1);
        // Only the cause is searched for, as the full message holds the scratch path. The name of
        // 256 letters plus .png is longer than the 255 bytes Linux file systems usually allow.
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    }
    // One failing output does not keep the others from being written.
    const RenderRun mixed =
        Render({"--seed", "0", "--steps", "0", "-o", In("no/a.bmp"), "-o", In("b.bmp")});
    // The failing output comes first, so b.bmp shows that the renderer went on, and the success
    // after it does not turn the exit code back to 0.
    EXPECT_EQ(mixed.code, 1);
    EXPECT_TRUE(fs::exists(dir / "b.bmp"));
}

// The renderer stops at the program's bound on the picture's side, as the desktop does, with
// the same text; the other outputs are still written.
TEST_F(RenderRunTest, PicturesBeyondTheBoundExitWithOneAndWriteNothing) {
    const std::string refusal =
        "The picture of 16400 x 16400 pixels is too large to save: a picture may be at most "
        "16384 x 16384 pixels. Choose a smaller view period.";
    // At the default size of 100, period 82 gives 16400 pixels a side, 16 more than the bound. The
    // three formats must give the same text, and the session asked for in the same run is still
    // saved.
    for (const char* name : {"big.png", "big.bmp", "big.pcx"}) {
        const RenderRun run = Render({"--seed", "0", "--steps", "0", "--period", "82", "-o",
                                      In(name), "--save-session", In("kept.qlt")});
        EXPECT_EQ(run.code, 1) << name;
        EXPECT_EQ(run.err, "mosaikon-render: cannot write " + In(name) + ": " + refusal + "\n");
        EXPECT_FALSE(fs::exists(dir / name));
        EXPECT_TRUE(fs::exists(dir / "kept.qlt"));
    }
}

TEST_F(RenderRunTest, AnUnusableSessionIsRefused) {
    ASSERT_EQ(Render({"--seed", "0", "--steps", "0", "--save-session", In("s.qlt")}).code, 0);
    {
        // Mode r+b keeps the saved session and overwrites just two bytes of it, so the grid size
        // is the one thing wrong with the file.
        std::FILE* f = std::fopen(In("s.qlt").c_str(), "r+b");
        std::fseek(f, 98, SEEK_SET);
        // Low byte first: 0x2C is 44 and 0x01 counts 256, together 300, one more than the largest
        // size the options accept.
        const unsigned char big[2] = {0x2C, 0x01};  // grid size 300
        std::fwrite(big, 1, 2, f);
        std::fclose(f);
    }
    const RenderRun run = Render({"--seed", "0", "--session", In("s.qlt")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("grid size 300"), std::string::npos) << run.err;
}

TEST_F(RenderRunTest, HelpVersionAndProgress) {
    const RenderRun help = Render({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--palette-seed"), std::string::npos);
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
    // version itself open.
    EXPECT_EQ(Render({"--version"}).out.rfind("mosaikon-render ", 0), 0u);
    // The second argument decides whether the bar is shown: with false, --progress prints nothing.
    EXPECT_EQ(Render({"--seed", "0", "--steps", "20000", "--progress"}, false).err, "");
    const RenderRun shown = Render({"--seed", "0", "--steps", "20000", "--progress"}, true);
    // Progress is measured against --steps; against the default maximum of 3500000, 20000 steps
    // would not reach 1%.
    EXPECT_NE(shown.err.find("100.0%"), std::string::npos) << shown.err;
    // 50 of 200 steps is 25%, and a quarter of the 30 places is 7.5, cut down to 7 marks. 50 steps
    // in 2 seconds make 25 steps/s, so the remaining 150 take 6 s.
    EXPECT_EQ(ProgressBar::Line(50, 200, 2.0),
              "[#######-----------------------]  25.0%  25 steps/s  6 s left");
}

}  // namespace
}  // namespace mosaikon
