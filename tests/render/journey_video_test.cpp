// A journey's videos: streamed by the run and joined from frames by --encode, the same bytes,
// read back by ffprobe and Pillow with the frames, size and rate asked.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

using testing::Join;
using testing::Render;
using testing::RenderDeep;
using testing::RenderRun;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so two absent files would compare equal: check the runs' exit codes first.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class JourneyVideoTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }

    testing::ScratchDir scratch{"mosaikon_journey_video_"};
    // A grid of 64 cells a side, each drawn two pixels wide, makes frames of 128 pixels a side.
    // The frames, size and rate come back as 24, 128 and 30/1 in the check's command: change them
    // together.
    const std::vector<std::string> kOrbit = {
        "--seed",       "3",      "--cells", "64",          "--trajectories", "128",
        "--iterations", "500000", "--orbit", "alpha=0.003", "--frames",       "24",
        "--fps",        "30"};
};

struct Kind {
    const char* name;
    bool built;
};

// GoogleTest finds this through the namespace of Kind, so it must stay beside the struct; a
// parameter is then printed by its name and not as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

class JourneyVideoKind : public JourneyVideoTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(JourneyVideoKind, HasTheFramesSizeAndRateAskedAndEncodeMakesItAgain) {
    const std::string video = In(std::string("clip.") + GetParam().name);
    std::filesystem::create_directories(In("frames"));
    // One run writes the numbered PNG frames and the video, so --encode can be given the very
    // frames the video was made of.
    const RenderRun run = RenderDeep(Join(kOrbit, {"-o", In("frames/%05d.png"), "-o", video}));
    // A build without the encoder must still refuse with code 2 and say why; that is checked
    // before the skip.
    if (!GetParam().built) {
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("was built without"), std::string::npos) << run.err;
        GTEST_SKIP() << "this build writes no ." << GetParam().name << " files";
    }
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string command = std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_VIDEO_CHECK + " " +
                                MOSAIKON_FFPROBE + " " + video + " 24 128 30/1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string joined = In(std::string("joined.") + GetParam().name);
    const RenderRun encoded = Render({"--encode", In("frames"), "--fps", "30", "-o", joined});
    ASSERT_EQ(encoded.code, 0) << encoded.err;
    EXPECT_EQ(Bytes(joined), Bytes(video));
    // Nothing was left beside the videos.
    for (const auto& e : std::filesystem::directory_iterator(scratch.path)) {
        // The walk goes one level deep and the search covers the full path, so the scratch
        // directory's own name must not hold .part.
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JourneyVideoKind,
                         ::testing::Values(Kind{"mp4", MOSAIKON_HAVE_FFMPEG},
                                           Kind{"webm", MOSAIKON_HAVE_FFMPEG},
                                           Kind{"webp", MOSAIKON_HAVE_WEBP}),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                             // GoogleTest takes only letters, digits and underscores here, so a
                             // new kind's name must keep to them.
                             return std::string(param.param.name);
                         });

TEST_F(JourneyVideoTest, EncodeRefusesFramesOfTwoSizesAndLeavesNoVideo) {
    if (!MOSAIKON_HAVE_FFMPEG) {
        GTEST_SKIP() << "this build writes no WebM files";
    }
    std::filesystem::create_directories(In("mixed"));
    // 20 and 24 cells give pictures of 40 and 48 pixels a side. The names sort as the sizes do, so
    // 20.png sets the size and 24.png is the frame refused.
    for (const char* cells : {"20", "24"}) {
        ASSERT_EQ(RenderDeep({"--seed", "1", "--cells", cells, "--iterations", "1000", "-o",
                              In(std::string("mixed/") + cells + ".png")})
                      .code,
                  0);
    }
    const RenderRun run = Render({"--encode", In("mixed"), "-o", In("clip.webm")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("24.png is 48 x 48 pixels, the frames before it 40 x 40"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(In("clip.webm")));
    // The directory of frames is the one entry that may remain, so a half-written file under
    // another name fails the test too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(JourneyVideoTest, VideosBelongToJourneysAndEncode) {
    // These are refused from the command line with code 2, and the test makes no directory f. The
    // mixed sizes above, found in the frames themselves, give code 1.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--seed", "1", "-o", "a.mp4"}, "-o a.mp4: a video holds a journey's frames"},
        {{"--encode", "f", "-o", "a.png"}, "-o a.png: --encode writes videos"},
        {{"--encode", "f"}, "--encode needs -o with a video's name"},
        {{"--encode", "f", "--seed", "2", "-o", "a.mp4"}, "--seed: not with --encode"},
        {{"--fps", "30", "-o", "a.png"}, "--fps needs a journey"},
        {Join({"--deep"}, Join(kOrbit, {"--frame-range", "0:2", "-o", "a.webm"})),
         "--frame-range writes a part of the frames as PNG"},
        {Join({"--deep"}, Join(kOrbit, {"--background", "transparent", "-o", "a.webm"})),
         "--background transparent: a video's frames have no transparency"},
    };
    for (const auto& c : cases) {
        const RenderRun run = Render(c.args);
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace mosaikon
