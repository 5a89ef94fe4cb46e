/*
 * Feeds argument lists straight to the option parser and checks what comes back: the options it
 * filled in, or the error text. Accepted lists are checked for an empty error first, then field by
 * field. Refused ones run from tables that pair the arguments with the start of the expected
 * message. The plain options and the deep ones each have a test of both kinds.
 */
#include "render/render_options.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

TEST(RenderOptionsTest, ReadsEveryOptionWithItsValue) {
    // Both spellings are mixed on purpose, "--steps 77" being written here as "--steps=77". A
    // value may itself start with a dash: -0.3 and -2 follow their options and are read as
    // numbers, not as options.
    const ParsedOptions p = ParseRenderOptions(
        {"--seed",         "42",        "--lambda=0.1", "--alpha",        "-0.3",
         "--beta",         "0",         "--gamma",      "0.05",           "--omega",
         "0.001",          "--emm",     "-2",           "--offset",       "1",
         "--size",         "150",       "--iterations", "200000",         "--use-random",
         "--session",      "in.qlt",    "--steps=77",   "--period",       "3",
         "--palette-seed", "19999",     "-o",           "a.BMP",          "-o",
         "b.pcx",          "-o",        "c.png",        "--save-session", "out.qlt",
         "--info",         "--progress"});
    ASSERT_EQ(p.error, "");
    const RenderOptions& o = p.options;
    EXPECT_EQ(o.seed, 42.0);
    // These quilt settings are kept as the text that was typed, while the seed, steps and palette
    // seed are compared as numbers.
    EXPECT_EQ(o.lambda, "0.1");
    EXPECT_EQ(o.alpha, "-0.3");
    EXPECT_EQ(o.emm, "-2");
    EXPECT_EQ(o.offset, true);
    EXPECT_EQ(o.size, "150");
    EXPECT_EQ(o.iterations, "200000");
    EXPECT_TRUE(o.useRandom);
    EXPECT_EQ(o.session, "in.qlt");
    EXPECT_EQ(o.steps, 77);
    EXPECT_EQ(o.period, "3");
    EXPECT_EQ(o.paletteSeed, 19999);
    // Each -o adds an output instead of replacing the one before. The count is asserted because
    // the lines below index the list.
    ASSERT_EQ(o.outputs.size(), 3u);
    // The kind comes from the file name's ending, whatever its case: a.BMP counts as a bitmap.
    EXPECT_EQ(o.outputs[0].kind, OutputKind::Bmp);
    EXPECT_EQ(o.outputs[1].kind, OutputKind::Pcx);
    EXPECT_EQ(o.outputs[2].kind, OutputKind::Png);
    EXPECT_EQ(o.saveSession, "out.qlt");
    EXPECT_TRUE(o.info && o.progress && o.SetsQuilt());
    // Asking for information alone does not count as setting the quilt.
    EXPECT_FALSE(ParseRenderOptions({"--info"}).options.SetsQuilt());
}

TEST(RenderOptionsTest, RefusesWhatItCannotRead) {
    // Among the rows, 65536 is one above the largest palette seed, -1 is taken as the value of
    // --steps and then refused for its range, and --info=1 is unknown because a switch takes no
    // value.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--colour"}, "unknown option '--colour'"},
        {{"--seed"}, "option '--seed' needs a value"},
        {{"--seed", "x"}, "--seed x: Please enter an integer."},
        {{"--steps", "-1"}, "--steps -1: Please enter an integer between 0 and"},
        {{"--palette-seed", "65536"},
         "--palette-seed 65536: Please enter an integer between 0 and 65535."},
        {{"--offset", "yes"}, "--offset yes: Please enter 0 or 1."},
        {{"-o", "picture.jpg"}, "-o picture.jpg: the file name must end in .bmp, .pcx or .png"},
        {{"--info=1"}, "unknown option '--info=1'"},
    };
    for (const auto& c : cases) {
        const std::string error = ParseRenderOptions(c.args).error;
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test. That lets a row stop early, as the --steps one does before its upper limit.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(RenderOptionsTest, ReadsTheDeepOptions) {
    // The cells and trajectories are given at the top of their ranges, 8192 and 16777216, which
    // must still be accepted.
    const ParsedOptions p = ParseRenderOptions({"--deep",
                                                "--cells",
                                                "8192",
                                                "--trajectories=16777216",
                                                "--threads",
                                                "3",
                                                "--tone",
                                                "program",
                                                "--tone-gamma",
                                                "2.5",
                                                "--dpi",
                                                "300",
                                                "--counts",
                                                "c.NPY",
                                                "--trajectories-range",
                                                "10:20",
                                                "--merge",
                                                "a.npy",
                                                "b.npy",
                                                "--info",
                                                "--merge",
                                                "c.npy"});
    ASSERT_EQ(p.error, "");
    const RenderOptions& o = p.options;
    EXPECT_TRUE(o.deep);
    EXPECT_EQ(o.cells, 8192u);
    EXPECT_EQ(o.trajectories, 16777216u);
    EXPECT_EQ(o.threads, 3u);
    EXPECT_EQ(o.tone, Tone::ProgramRule);
    EXPECT_EQ(o.toneGamma, 2.5);
    EXPECT_EQ(o.dpi, 300u);
    EXPECT_EQ(o.counts, "c.NPY");
    EXPECT_EQ(o.trajectoriesRange, (std::pair<std::uint64_t, std::uint64_t>{10, 20}));
    // One --merge takes file names until the next option, here --info, and a second --merge adds
    // to the same list, so the three files end up in the order given.
    EXPECT_EQ(o.merge, (std::vector<std::string>{"a.npy", "b.npy", "c.npy"}));
    EXPECT_TRUE(o.info);
    // The --deep switch itself is not reported, although it comes first; --cells is the first
    // option after it.
    EXPECT_EQ(o.FirstDeepOption(), "--cells");
    EXPECT_EQ(ParseRenderOptions({"--deep", "--info"}).options.FirstDeepOption(), "");
}

// Several rows sit just outside a limit: 19 and 8193 for cells from 20 to 8192, 0 and 257 for
// threads from 1 to 256. In a range A:B the two ends must differ, so 5:5 is refused, as are a
// negative start and an end that is not a number. A --merge followed by another option has no
// files, since --info is not taken as a name.
TEST(RenderOptionsTest, RefusesDeepValuesOutOfTheirRanges) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--cells", "19"}, "--cells 19: Please enter an integer between 20 and 8192."},
        {{"--cells", "8193"}, "--cells 8193: Please enter an integer between 20 and 8192."},
        {{"--trajectories", "0"},
         "--trajectories 0: Please enter an integer between 1 and 16777216."},
        {{"--threads", "0"}, "--threads 0: Please enter an integer between 1 and 256."},
        {{"--threads", "257"}, "--threads 257: Please enter an integer between 1 and 256."},
        {{"--tone", "sqrt"}, "--tone sqrt: the tone is log, linear or program"},
        {{"--tone-gamma", "x"}, "--tone-gamma x: Please enter a number."},
        {{"--tone-gamma", "0.09"}, "--tone-gamma 0.09: Please enter a number between"},
        {{"--tone-gamma", "10.5"}, "--tone-gamma 10.5: Please enter a number between"},
        {{"--dpi", "0"}, "--dpi 0: Please enter an integer between 1 and 100000."},
        {{"--counts", "c.npz"}, "--counts c.npz: the counts file's name must end in .npy"},
        {{"--trajectories-range", "5"}, "--trajectories-range 5: the range is A:B"},
        {{"--trajectories-range", "5:5"}, "--trajectories-range 5:5: the range is A:B"},
        {{"--trajectories-range", "-1:5"}, "--trajectories-range -1:5: the range is A:B"},
        {{"--trajectories-range", "1:x"}, "--trajectories-range 1:x: the range is A:B"},
        {{"--merge"}, "option '--merge' needs the counts files"},
        {{"--merge", "--info"}, "option '--merge' needs the counts files"},
    };
    for (const auto& c : cases) {
        const std::string error = ParseRenderOptions(c.args).error;
        // The expected text needs to match only the beginning, so the range and tone-gamma rows
        // can leave out the rest of the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
}  // namespace mosaikon
