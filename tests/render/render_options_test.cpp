#include "render/render_options.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

TEST(RenderOptionsTest, ReadsEveryOptionWithItsValue) {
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
    ASSERT_EQ(o.outputs.size(), 3u);
    EXPECT_EQ(o.outputs[0].kind, OutputKind::Bmp);
    EXPECT_EQ(o.outputs[1].kind, OutputKind::Pcx);
    EXPECT_EQ(o.outputs[2].kind, OutputKind::Png);
    EXPECT_EQ(o.saveSession, "out.qlt");
    EXPECT_TRUE(o.info && o.progress && o.SetsQuilt());
    EXPECT_FALSE(ParseRenderOptions({"--info"}).options.SetsQuilt());
}

TEST(RenderOptionsTest, RefusesWhatItCannotRead) {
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
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
}  // namespace mosaikon
