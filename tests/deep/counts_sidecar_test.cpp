/*
 * Writes a job as sidecar text, parses it back and compares the fields, then damages valid text in
 * one place at a time and expects a refusal with a reason. All the tests start from the same half
 * range of a job, so the edits can name exact pieces of its text.
 */
#include "deep/counts_sidecar.h"

#include <gtest/gtest.h>

#include "deep_fixture.h"

namespace mosaikon {
namespace {

DeepJob Part() {
    DeepJob job = testing::SmallJob(testing::SeedZeroQuilt(), 1024, 1000, 9'000'000'000'300,
                                    -9007199254740992.0);
    job.quilt.gamma = 0.1 + 0.2;  // a double whose shortest text has 17 digits
    job.first = 250;
    job.last = 750;
    return job;
}

TEST(CountsSidecar, ReadsBackTheJobBitForBit) {
    const DeepJob job = Part();
    const std::string text = FormatCountsSidecar(job);
    EXPECT_NE(text.find("\"range\": [250, 750]"), std::string::npos) << text;
    // Each trajectory records 9000000000 steps and the first 300 one more. The range holds 500
    // trajectories, 50 of them (250 to 299) with the extra step: 500 * 9000000000 + 50.
    EXPECT_NE(text.find("\"recorded\": 4500000000050"), std::string::npos) << text;
    std::string why;
    const std::optional<DeepJob> read = ParseCountsSidecar(text, why);
    ASSERT_TRUE(read) << why;
    EXPECT_TRUE(read->quilt.SameAs(job.quilt));
    EXPECT_EQ(read->seed, job.seed);
    EXPECT_EQ(read->cells, job.cells);
    EXPECT_EQ(read->trajectories, job.trajectories);
    EXPECT_EQ(read->iterations, job.iterations);
    EXPECT_EQ(read->first, 250u);
    EXPECT_EQ(read->last, 750u);
}

struct Edit {
    const char* from;
    const char* to;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter of a failing case.
void PrintTo(const Edit& e, std::ostream* os) {
    *os << e.from << " -> " << e.to;
}

class BadSidecarTest : public ::testing::TestWithParam<Edit> {};

TEST_P(BadSidecarTest, IsRefusedWithAReason) {
    std::string text = FormatCountsSidecar(Part());
    const std::size_t at = text.find(GetParam().from);
    // Without this, an edit whose text is no longer in the format would change nothing.
    ASSERT_NE(at, std::string::npos) << GetParam().from;
    text.replace(at, std::string(GetParam().from).size(), GetParam().to);
    std::string why;
    EXPECT_FALSE(ParseCountsSidecar(text, why)) << text;
    EXPECT_FALSE(why.empty());
}

// Some edits are well-formed but contradict the rest: a recorded count off by one, or a range past
// the 1000 trajectories. The cells value 4294968320 is 2 to the power 32 plus 1024 and would pass
// as 1024 if cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Edits, BadSidecarTest,
    ::testing::Values(
        Edit{"mosaikon deep counts", "other"}, Edit{"\"version\": 1", "\"version\": 2"},
        Edit{"\"recorded\": 4500000000050", "\"recorded\": 4500000000051"},
        Edit{"[250, 750]", "[750, 250]"}, Edit{"[250, 750]", "[250, 1001]"},
        Edit{"[250, 750]", "[250]"}, Edit{"[250, 750]", "[250, -1]"},
        Edit{"\"cells\": 1024", "\"cells\": 19"}, Edit{"\"cells\": 1024", "\"cells\": 4294968320"},
        Edit{"\"cells\": 1024", "\"cells\": 1024.5"},
        Edit{"\"trajectories\": 1000", "\"trajectories\": 0"},
        Edit{"\"iterations\": 9000000000300", "\"iterations\": 10000000000001"},
        Edit{"\"lambda\": ", "\"lambda\": \"x\", \"l\": "}, Edit{"\"emm\": 0", "\"emm\": 1e999"},
        Edit{"\"emm\": 0", "\"emm\": 2000"}, Edit{"\"seed\"", "\"sead\""}, Edit{"}\n", "} x"}));

TEST(CountsSidecar, RefusesATextTooLongToBeOne) {
    std::string text = FormatCountsSidecar(Part());
    // Blanks are harmless to JSON here, so the length is what gets the text refused.
    text.insert(1, std::string(kCountsSidecarMaxBytes, ' '));
    std::string why;
    EXPECT_FALSE(ParseCountsSidecar(text, why));
}

}  // namespace
}  // namespace mosaikon
