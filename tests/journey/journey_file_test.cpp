/*
 * Checks how a journey's JSON text is read: a good text yields its fields and survives being
 * formatted and read again, while a faulty one yields nothing but an exact message. Small builders
 * splice raw JSON fragments into a valid frame, so a case made with them differs from a good file
 * only in the part under test. The refusals run as a parameterised suite, one test for each pair
 * of text and message.
 */
#include "journey/journey_file.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// Holds all seven numbers a quilt needs. The reading test expects this alpha of -0.2, so the two
// change together.
constexpr const char* kQuilt =
    R"({"lambda": 0.1, "alpha": -0.2, "beta": 0.05, "gamma": 0.01, "omega": 0.002, "emm": 1, "shift": 0})";

// top is pasted straight after the opening brace and must bring its own trailing comma, as in
// "speed": 2, followed by the keyframes.
std::string TwoKeys(const std::string& first, const std::string& second,
                    const std::string& top = "") {
    return "{" + top + R"("keyframes": [)" + first + ", " + second + "]}";
}

// time is pasted as text, which lets a case pass "-1". more goes in before the closing brace and
// must start with a comma.
std::string QuiltKey(const std::string& time, const std::string& more = "") {
    return R"({"time": )" + time + R"(, "quilt": )" + kQuilt + more + "}";
}

// The three keyframes use the three kinds of source, and the last leaves out its easing to show
// the default.
TEST(JourneyFile, ReadsEachSourceEasingAndTheRate) {
    const std::string text = R"({"fps": 30, "frames": 61, "loop": true, "keyframes": [)" +
                             QuiltKey("0", R"(, "easing": "spline")") +
                             R"(, {"time": 1.5, "session": "b.qlt", "easing": "linear"},)" +
                             R"( {"time": 2, "history": "quilts.json", "entry": 3}]})";
    std::string why;
    const std::optional<JourneyFile> file = ReadJourneyFile(text, why);
    ASSERT_TRUE(file) << why;
    EXPECT_EQ(file->fps, 30.0);
    EXPECT_EQ(file->frames, 61u);
    EXPECT_TRUE(file->loop);
    ASSERT_EQ(file->keyframes.size(), 3u);
    const KeyframeEntry& a = file->keyframes[0];
    EXPECT_EQ(a.source.kind, KeyframeSource::Kind::Quilt);
    EXPECT_EQ(a.source.quilt.alpha, -0.2);
    EXPECT_EQ(a.easing, Easing::Spline);
    EXPECT_EQ(file->keyframes[1].source.kind, KeyframeSource::Kind::Session);
    EXPECT_EQ(file->keyframes[1].source.path, "b.qlt");
    EXPECT_EQ(file->keyframes[1].easing, Easing::Linear);
    EXPECT_EQ(file->keyframes[2].source.kind, KeyframeSource::Kind::History);
    EXPECT_EQ(file->keyframes[2].source.entry, 3u);
    EXPECT_EQ(file->keyframes[2].easing, Easing::Smooth);  // when left out
    // Its own text reads back as the same file.
    std::string again;
    // Compares two optionals, so a formatted text that failed to read would be unequal to the
    // filled one, and its reason is printed.
    EXPECT_EQ(ReadJourneyFile(FormatJourneyFile(*file), again), file) << again;
}

// why is the complete message, compared word for word, so rewording one in the reader means
// changing it here too.
struct Refusal {
    std::string text;
    std::string why;
};

// googletest finds this through the namespace of Refusal and prints the JSON text for a failing
// case; without it the struct would be shown as raw bytes.
void PrintTo(const Refusal& r, std::ostream* out) {
    *out << r.text;
}

class JourneyFileRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(JourneyFileRefusal, SaysWhatIsWrong) {
    std::string why;
    EXPECT_FALSE(ReadJourneyFile(GetParam().text, why));
    EXPECT_EQ(why, GetParam().why);
}

// Messages number keyframes from 1 but entries from 0. Two keyframes both at 1 s are refused
// because times must strictly increase. The last case is well-formed JSON with every number
// present, and is refused only because lambda 1e300 exceeds the limit of 1000 on the summed sizes.
INSTANTIATE_TEST_SUITE_P(
    Cases, JourneyFileRefusal,
    ::testing::Values(
        Refusal{"{", "not JSON"}, Refusal{"[1, 2]", "a journey file holds one JSON object"},
        Refusal{R"({"keyframes": []})", "\"keyframes\" must be a list of 2 to 10000 keyframes"},
        Refusal{"{\"keyframes\": [" + QuiltKey("0") + "]}",
                "\"keyframes\" must be a list of 2 to 10000 keyframes"},
        Refusal{TwoKeys(QuiltKey("0"), QuiltKey("1"), R"("speed": 2, )"),
                "the key \"speed\" is not one of a journey's (keyframes, fps, frames, loop)"},
        Refusal{TwoKeys(QuiltKey("0"), QuiltKey("1"), R"("loop": 1, )"),
                "\"loop\" must be true or false"},
        Refusal{TwoKeys(QuiltKey("0"), QuiltKey("1"), R"("fps": 0, )"),
                "\"fps\" must be a number of frames a second from 1 to 240"},
        Refusal{TwoKeys(QuiltKey("0"), QuiltKey("1"), R"("frames": 2.5, )"),
                "\"frames\" must be a whole number from 2 to 1000000"},
        Refusal{TwoKeys(QuiltKey("0"), QuiltKey("1"), R"("frames": -3, )"),
                "\"frames\" must be a whole number from 2 to 1000000"},
        Refusal{TwoKeys(QuiltKey("1"), QuiltKey("1")),
                "keyframe 2: its time must come after the keyframe before it (1 s)"},
        Refusal{TwoKeys(QuiltKey("-1"), QuiltKey("1")),
                "keyframe 1: its \"time\" must be a number of seconds from 0 to 1000000"},
        Refusal{TwoKeys(QuiltKey("0"), R"({"time": 1})"),
                "keyframe 2: it needs exactly one of \"quilt\", \"session\" and \"history\""},
        Refusal{TwoKeys(QuiltKey("0"), R"({"time": 1, "session": "a.qlt", "history": "h"})"),
                "keyframe 2: it needs exactly one of \"quilt\", \"session\" and \"history\""},
        Refusal{TwoKeys(QuiltKey("0"), R"({"time": 1, "history": "h.json"})"),
                "keyframe 2: its \"history\" needs an \"entry\": the entry's number, from 0"},
        Refusal{TwoKeys(QuiltKey("0"), R"({"time": 1, "session": "", "entry": 1})"),
                "keyframe 2: an \"entry\" belongs with a \"history\""},
        Refusal{TwoKeys(QuiltKey("0"), R"({"time": 1, "session": 7})"),
                "keyframe 2: its \"session\" must be a file name in quotes"},
        Refusal{TwoKeys(QuiltKey("0"), R"({"time": 1, "history": "h", "entry": -1})"),
                "keyframe 2: its \"entry\" must be a whole number from 0"},
        Refusal{TwoKeys(QuiltKey("0", R"(, "easing": "bouncy")"), QuiltKey("1")),
                "keyframe 1: its \"easing\" must be \"linear\", \"smooth\" or \"spline\""},
        Refusal{TwoKeys(QuiltKey("0", R"(, "colour": 1)"), QuiltKey("1")),
                "keyframe 1: it has a key \"colour\" that a keyframe does not take"},
        Refusal{TwoKeys(QuiltKey("0"), R"({"time": 1, "quilt": {"alpha": 1}})"),
                "keyframe 2: its \"quilt\" must be an object with a number for each of lambda, "
                "alpha, beta, gamma, omega, emm and shift"},
        Refusal{TwoKeys(QuiltKey("0"),
                        R"({"time": 1, "quilt": {"lambda": 1e300, "alpha": 0, "beta": 0, )"
                        R"("gamma": 0, "omega": 0, "emm": 0, "shift": 0}})"),
                "keyframe 2: its quilt cannot be grown: the quilt's parameters are too large "
                "for the deep renderer (their sizes sum to more than 1000)"}),
    [](const ::testing::TestParamInfo<Refusal>& param) {
        // googletest accepts only letters, digits and underscores in these names and needs them
        // unique, so the index serves instead of the text. Case0 is the lone brace; a case
        // inserted in the middle renumbers those after it.
        return "Case" + std::to_string(param.index);
    });

}  // namespace
}  // namespace mosaikon
