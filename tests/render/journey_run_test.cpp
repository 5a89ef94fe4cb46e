// mosaikon-render's journeys: orbits, keyframes and journey files grown into PNG frames.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/hit_grid.h"
#include "engine/quilt_state.h"
#include "history/quilt_history.h"
#include "history/quilt_history_file.h"
#include "io/session_file_access.h"
#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

using testing::Join;
using testing::Render;
using testing::RenderDeep;
using testing::RenderRun;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, so two missing files would compare equal; callers first check the folder's listing
// or that the content is not empty.
std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes a saved session or a rendered frame alike: the tests pass .qlt files and .png frames,
// since a frame carries its quilt's session.
Quilt QuiltOfFile(const std::string& path) {
    QuiltState s(0.0);
    s.m_hImage.assign(kQuiltImageBytes, 0);
    AllocGrid(s, kGridCapacity);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // After a failed load the test goes on with whatever the state holds and is marked as failed.
    EXPECT_TRUE(LoadSessionFile(s, path).ok()) << path;
    return QuiltOf(s);
}

// GoogleTest builds a new fixture for each test, so each one has a scratch folder of its own and
// may reuse names such as "frames" or "%d.png".
class JourneyRunTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    // Makes missing parents too and accepts a folder that is already there, leaving its content
    // alone. The path comes back without a closing slash, so callers add "/%05d.png" themselves.
    std::string Folder(const std::string& name) const {
        std::filesystem::create_directories(scratch.path / name);
        return In(name);
    }
    // Lists every entry, not just pictures, so a stray file shows up as a wrong count or name.
    std::vector<std::string> Frames(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        // A directory is walked in no fixed order, so the names are sorted before they are
        // compared. The order is that of text: "10.png" would come before "2.png", which matters
        // to a test that numbers ten frames or more without padding.
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::ScratchDir scratch{"mosaikon_journey_run_"};
    const std::vector<std::string> kSmall = {"--seed",         "3",   "--cells",      "128",
                                             "--trajectories", "256", "--iterations", "2000000"};
};

// A 24-frame orbit: its frames the asked size, its light steady, the step back to the first
// frame one among the others; and parts of it, on one thread, are the whole run's bytes.
TEST_F(JourneyRunTest, AnOrbitLoopsAndItsPartsJoinIntoOneRun) {
    // The list holds --cells and --iterations twice, kSmall's values first and these after them,
    // so the renderer has to accept a repeated option for the run to exit with 0.
    const std::vector<std::string> orbit =
        Join(kSmall, {"--cells", "256", "--iterations", "8000000", "--orbit",
                      "beta=0.002,gamma=0.001", "--frames", "24"});
    const std::string whole = Folder("whole");
    const RenderRun run = RenderDeep(Join(orbit, {"-o", whole + "/%05d.png"}));
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(Frames(whole).size(), 24u);
    const std::string command =
        std::string(MOSAIKON_PYTHON) + " " + MOSAIKON_JOURNEY_CHECK + " " + whole + " 24 512 loop";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string parts = Folder("parts");
    // A range leaves out its end: 0:12 is frames 0 to 11 and 12:24 is frames 12 to 23, together
    // the 24 of the whole run. Both parts write into one folder, which works only because a file's
    // number is the frame's place in the journey and not in the range.
    for (const char* range : {"0:12", "12:24"}) {
        const RenderRun part = RenderDeep(
            Join(orbit, {"--threads", "1", "--frame-range", range, "-o", parts + "/%05d.png"}));
        ASSERT_EQ(part.code, 0) << part.err;
    }
    // The listings must agree before the contents are compared; otherwise a frame missing from the
    // parts would show up only as a difference from an empty string.
    ASSERT_EQ(Frames(parts), Frames(whole));
    for (const std::string& name : Frames(whole)) {
        EXPECT_EQ(Bytes(parts + "/" + name), Bytes(whole + "/" + name)) << name;
    }
}

// A journey is exposed as its pictures are, from their counts: the default, --range max and
// percentiles each give other frames, and every frame of one takes the same points.
TEST_F(JourneyRunTest, TheRangeExposesTheWholeJourney) {
    const std::vector<std::string> orbit = Join(kSmall, {"--orbit", "beta=0.002", "--frames", "3"});
    std::vector<std::string> firstFrames;
    // The first element spells out its type because the loop's list type cannot be deduced from
    // the bare inner braces. It is empty, which stands for the default range.
    for (const std::vector<std::string>& range :
         {std::vector<std::string>{}, {"--range", "max"}, {"--range", "5:95"}}) {
        // The number of frames gathered so far names the folder: r0 for the default, r1 for max,
        // r2 for 5:95. The push at the end of each turn moves it on.
        const std::string folder = Folder("r" + std::to_string(firstFrames.size()));
        const RenderRun run = RenderDeep(Join(Join(orbit, range), {"-o", folder + "/%05d.png"}));
        ASSERT_EQ(run.code, 0) << run.err;
        ASSERT_EQ(Frames(folder).size(), 3u);
        firstFrames.push_back(Bytes(folder + "/00000.png"));
    }
    // All three pairs are compared, since two frames that each differ from a third may still equal
    // one another.
    EXPECT_NE(firstFrames[0], firstFrames[1]);
    EXPECT_NE(firstFrames[0], firstFrames[2]);
    EXPECT_NE(firstFrames[1], firstFrames[2]);
}

// Two sessions as keyframes: the first frame carries the first quilt's session and the last the
// last's; the frames between move from one to the other.
TEST_F(JourneyRunTest, KeyframesGoFromTheFirstFilesQuiltToTheLast) {
    ASSERT_EQ(
        Render({"--seed", "1", "--size", "20", "--steps", "1", "--save-session", In("a.qlt")}).code,
        0);
    ASSERT_EQ(
        Render({"--seed", "2", "--size", "20", "--steps", "1", "--save-session", In("b.qlt")}).code,
        0);
    const Quilt a = QuiltOfFile(In("a.qlt"));
    const Quilt b = QuiltOfFile(In("b.qlt"));
    // If the two seeds gave one quilt, the checks on the first and last frame could not tell the
    // ends apart.
    ASSERT_FALSE(a.SameAs(b));
    const std::string frames = Folder("frames");
    // One second at 4 frames a second is four steps and so five frames, at 0, 0.25, 0.5, 0.75 and
    // 1 s: a journey that does not loop shows both of its ends. Linear easing puts f2 exactly
    // halfway, which the check on alpha below needs.
    const RenderRun run =
        RenderDeep(Join(kSmall, {"--keyframes", In("a.qlt"), In("b.qlt"), "--seconds", "1", "--fps",
                                 "4", "--easing", "linear", "-o", frames + "/f%d.png"}));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Frames(frames),
              (std::vector<std::string>{"f0.png", "f1.png", "f2.png", "f3.png", "f4.png"}));
    EXPECT_TRUE(QuiltOfFile(frames + "/f0.png").SameAs(a));
    EXPECT_TRUE(QuiltOfFile(frames + "/f4.png").SameAs(b));
    const Quilt half = QuiltOfFile(frames + "/f2.png");
    EXPECT_DOUBLE_EQ(half.alpha, a.alpha + (b.alpha - a.alpha) * 0.5);
    EXPECT_EQ(half.emm, a.emm);  // Emm holds through the stretch
}

// A journey that stands still gives still pictures: every frame grows the same trajectories
// from the same starts. Motion blur sums two sub-frames' counts exactly: on the linear tone,
// whose exposure doubles with them, the frames are the unblurred ones byte for byte.
TEST_F(JourneyRunTest, AStillJourneyGivesStillFramesAndBlurAddsCountsExactly) {
    const std::string quilt =
        R"({"lambda": -0.15952, "alpha": 0.072408, "beta": -0.46368, "gamma": -0.029431445, )"
        R"("omega": 0.0079252, "emm": 1, "shift": 0})";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the renderer opens it. Both keyframes get the same quilt text, which is
    // what makes the journey stand still.
    std::ofstream(In("still.json")) << R"({"frames": 3, "keyframes": [{"time": 0, "quilt": )"
                                    << quilt << R"(}, {"time": 1, "quilt": )" << quilt << "}]}";
    const std::vector<std::string> still =
        Join(kSmall, {"--animate", In("still.json"), "--tone", "linear"});
    const std::string sharp = Folder("sharp");
    const std::string blurred = Folder("blurred");
    ASSERT_EQ(RenderDeep(Join(still, {"-o", sharp + "/%02d.png"})).code, 0);
    const RenderRun run =
        RenderDeep(Join(still, {"--motion-blur", "2", "-o", blurred + "/%02d.png"}));
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string first = Bytes(sharp + "/00.png");
    // Without this, frames that could not be read would all be empty and pass as equal.
    ASSERT_FALSE(first.empty());
    for (const char* name : {"00.png", "01.png", "02.png"}) {
        EXPECT_EQ(Bytes(sharp + "/" + name), first) << name;
        EXPECT_EQ(Bytes(blurred + "/" + name), first) << name;
    }
}

// A journey file's keyframe from a session beside it, named from the file's folder.
TEST_F(JourneyRunTest, AJourneyFileTakesItsSessionsFromItsOwnFolder) {
    // Called only to make the folder, which has to exist before the session and the journey file
    // are written into it.
    Folder("trip");
    ASSERT_EQ(Render({"--seed", "5", "--size", "20", "--steps", "1", "--save-session",
                      In("trip/end.qlt")})
                  .code,
              0);
    // The session is named without a folder while the journey file is passed by its full path, so
    // the two can only meet if the name is resolved against the file's folder. One second at 2
    // frames a second gives frames at 0, 0.5 and 1 s, and the last is the session's quilt.
    std::ofstream(In("trip/trip.json"))
        << R"({"fps": 2, "keyframes": [{"time": 0, "quilt": {"lambda": 0.1, "alpha": -0.2, )"
        << R"("beta": 0.05, "gamma": 0.01, "omega": 0.002, "emm": 1, "shift": 0}}, )"
        << R"({"time": 1, "session": "end.qlt"}]})";
    const std::string frames = Folder("frames");
    const RenderRun run =
        RenderDeep(Join(kSmall, {"--animate", In("trip/trip.json"), "-o", frames + "/%d.png"}));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Frames(frames), (std::vector<std::string>{"0.png", "1.png", "2.png"}));
    EXPECT_TRUE(QuiltOfFile(frames + "/2.png").SameAs(QuiltOfFile(In("trip/end.qlt"))));
}

// A loop's frames go round from the first keyframe and stop before showing it again; a loop
// whose last keyframe is not its first quilt is refused.
TEST_F(JourneyRunTest, ALoopOfKeyframesShowsItsStartOnce) {
    const std::string a =
        R"({"lambda": 0.1, "alpha": -0.2, "beta": 0.05, "gamma": 0.01, "omega": 0.002, )"
        R"("emm": 1, "shift": 0})";
    const std::string b =
        R"({"lambda": -0.1, "alpha": 0.2, "beta": -0.35, "gamma": 0.05, "omega": -0.004, )"
        R"("emm": 1, "shift": 0})";
    // Runs a loop from a through b to the given last quilt. The frames folder is emptied first and
    // made again by Folder within the arguments, so that the count sees one run's frames alone.
    const auto journey = [&](const std::string& last) {
        std::ofstream(In("loop.json"))
            << R"({"fps": 3, "loop": true, "keyframes": [{"time": 0, "quilt": )" << a
            << R"(}, {"time": 1, "quilt": )" << b << R"(}, {"time": 2, "quilt": )" << last << "}]}";
        std::filesystem::remove_all(scratch.path / "frames");
        return RenderDeep(
            Join(kSmall, {"--animate", In("loop.json"), "-o", Folder("frames") + "/%d.png"}));
    };
    const RenderRun run = journey(a);
    ASSERT_EQ(run.code, 0) << run.err;
    // Two seconds at 3 frames a second are six steps. The seventh frame, at 2 s, would be the
    // start again and is left out, so the frames are 0 to 5, and frame 3 falls at 1 s, on b.
    EXPECT_EQ(Frames(In("frames")).size(), 6u);
    EXPECT_TRUE(QuiltOfFile(In("frames/0.png")).SameAs(Quilt{0.1, -0.2, 0.05, 0.01, 0.002, 1, 0}));
    EXPECT_TRUE(
        QuiltOfFile(In("frames/3.png")).SameAs(Quilt{-0.1, 0.2, -0.35, 0.05, -0.004, 1, 0}));
    // Ending on b instead of a leaves the loop open, which is refused as a usage error with exit
    // code 2.
    const RenderRun open = journey(b);
    EXPECT_EQ(open.code, 2);
    EXPECT_NE(open.err.find("its last keyframe must be the first one's quilt again"),
              std::string::npos)
        << open.err;
}

// --progress follows the whole job: the exposure frames, then the frames of the range.
TEST_F(JourneyRunTest, ProgressFollowsTheExposureThenTheFrames) {
    const RenderRun run =
        RenderDeep(Join(kSmall, {"--orbit", "lambda=0.01", "--frames", "6", "--frame-range", "2:5",
                                 "--progress", "-o", In("%d.png")}),
                   true);
    ASSERT_EQ(run.code, 0) << run.err;
    // Each text is only looked for somewhere in the output; their order is not checked. The range
    // 2:5 leaves out its end, hence "frames 2 to 4".
    for (const char* stage : {"[1/2] measuring the exposure on 4 frames",
                              "[2/2] frames 2 to 4  100.0%", "| job 100.0%"}) {
        EXPECT_NE(run.err.find(stage), std::string::npos) << stage << "\n" << run.err;
    }
}

// A keyframe from a history file: its entry in the file's order, from 0, newest first. An
// entry past the last is refused by name.
TEST_F(JourneyRunTest, AJourneyFileTakesAHistoryEntrysQuilt) {
    HistoryEntry older, newer;
    older.quilt = Quilt{0.1, -0.2, 0.05, 0.01, 0.002, 1, 0};
    newer.quilt = Quilt{-0.1, 0.2, -0.35, 0.05, -0.004, -1, 0.5};
    older.size = newer.size = 100;
    older.name = "Qs000001";
    newer.name = "Qs000002";
    // The history is built newest first, so entry 0 is newer and entry 1 is older.
    std::ofstream(In("quilts.json")) << FormatHistory(QuiltHistory({newer, older}));
    // Only the first keyframe's entry varies; the second is always entry 1. With two frames, each
    // falls on a keyframe, so the pictures carry the entries' quilts with nothing blended in
    // between.
    const auto journey = [&](int entry) {
        std::ofstream(In("trip.json"))
            << R"({"frames": 2, "keyframes": [{"time": 0, "history": "quilts.json", "entry": )"
            << entry << R"(}, {"time": 1, "history": "quilts.json", "entry": 1}]})";
        return RenderDeep(Join(kSmall, {"--animate", In("trip.json"), "-o", In("%d.png")}));
    };
    const RenderRun run = journey(0);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(QuiltOfFile(In("0.png")).SameAs(newer.quilt));
    EXPECT_TRUE(QuiltOfFile(In("1.png")).SameAs(older.quilt));
    // With two entries the last is 1, so 2 is the first number out of range. This ends with exit
    // code 1, unlike the malformed journey file and the refused options, which end with 2.
    const RenderRun past = journey(2);
    EXPECT_EQ(past.code, 1);
    EXPECT_EQ(past.err, "mosaikon-render: " + In("quilts.json") + " has 2 entries, no entry 2\n");
}

// One command line and a part of the message it must be refused with; the match is on a substring,
// so a case may give only the start of a long message.
struct Refusal {
    std::vector<std::string> args;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Refusal's own namespace.
// A failing case then shows its command line instead of the struct's raw bytes.
void PrintTo(const Refusal& r, std::ostream* out) {
    for (const std::string& a : r.args) {
        *out << a << ' ';
    }
}

class JourneyRefusal : public ::testing::TestWithParam<Refusal> {};

// Calls Render and not RenderDeep, so each case brings its own --deep and the first can leave it
// out. The session and journey files that the cases name are not created here: the refusal has to
// come without them.
TEST_P(JourneyRefusal, SaysWhy) {
    const RenderRun run = Render(GetParam().args);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

// A sound start for a command line, so that what a case appends, or leaves out, is the one thing
// wrong with it. It includes --seed because --frame-range is refused without one, before the check
// on the journey's length could be seen.
const std::vector<std::string> kOrbit = {"--deep", "--seed", "1", "--orbit", "beta=0.001"};

INSTANTIATE_TEST_SUITE_P(
    Cases, JourneyRefusal,
    ::testing::Values(
        Refusal{{"--orbit", "beta=0.001", "-o", "%d.png"}, "option '--orbit' needs --deep"},
        Refusal{{"--deep", "--motion-blur", "2", "-o", "a.png"},
                "--motion-blur needs a journey: --animate, --keyframes or --orbit"},
        Refusal{Join(kOrbit, {"--animate", "j.json", "-o", "%d.png"}),
                "--animate, --keyframes and --orbit each make a journey: give one of them"},
        Refusal{Join(kOrbit, {"--frames", "3", "--seconds", "2", "-o", "%d.png"}),
                "--frames and --seconds both give the journey's length"},
        Refusal{Join(kOrbit, {"--easing", "spline", "-o", "%d.png"}),
                "--easing: an orbit goes round at an even pace"},
        Refusal{Join(kOrbit, {"-o", "a.png"}),
                "-o a.png: a journey's frames are numbered: give the number's place as %05d"},
        Refusal{Join(kOrbit, {"--counts", "c.npy", "-o", "%d.png"}),
                "--counts: not with a journey"},
        Refusal{Join(kOrbit, {}), "a journey needs -o with a frame number in the name"},
        Refusal{{"--deep", "--orbit", "beta=0.001", "--frame-range", "0:2", "-o", "%d.png"},
                "--frame-range needs --seed"},
        Refusal{{"--deep", "--orbit", "zeta=0.1", "-o", "%d.png"},
                "--orbit zeta=0.1: an orbit is NAME=A,... with NAME one of lambda"},
        Refusal{{"--deep", "--orbit", "beta=0.1,beta=0.2", "-o", "%d.png"},
                "--orbit beta=0.1,beta=0.2: beta is named twice"},
        Refusal{{"--deep", "--orbit", "beta=0", "-o", "%d.png"},
                "beta's amplitude must be a number other than 0"},
        Refusal{{"--deep", "--seed", "1", "--keyframes", "a.qlt", "-o", "%d.png"},
                "--keyframes needs two files or more"},
        Refusal{Join(kOrbit, {"--frames", "4", "--frame-range", "2:5", "-o", "%d.png"}),
                "--frame-range: the journey has 4 frames, 0 to 3"},
        Refusal{{"--deep", "--keyframes", "a.qlt", "b.qlt", "--alpha", "0.1", "-o", "%d.png"},
                "--alpha: a journey's quilts come from its keyframes"},
        Refusal{{"--deep", "--animate", "j.txt", "-o", "%d.png"},
                "--animate j.txt: a journey file's name must end in .json"}),
    [](const ::testing::TestParamInfo<Refusal>& param) {
        // The index counts from 0 in the order of the list, so a case put in the middle renames
        // those after it.
        return "Case" + std::to_string(param.index);
    });

// Both keyframes are at 0 s, and times must rise strictly. The message counts keyframes from 1, so
// the second is "keyframe 2". Neither session file exists, so the fault in the times has to be
// reported ahead of any trouble with opening them.
TEST_F(JourneyRunTest, AJourneyFileThatIsWrongSaysWhereAndWhy) {
    std::ofstream(In("bad.json")) << R"({"keyframes": [{"time": 0, "session": "a.qlt"}, )"
                                  << R"({"time": 0, "session": "b.qlt"}]})";
    const RenderRun run =
        RenderDeep({"--animate", In("bad.json"), "-o", In("%d.png"), "--seed", "1"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "mosaikon-render: " + In("bad.json") +
                           ": keyframe 2: its time must come after the keyframe before it (0 s)\n");
    EXPECT_TRUE(Frames(scratch.path.string()).size() == 1);  // the journey file alone
}

}  // namespace
}  // namespace mosaikon
