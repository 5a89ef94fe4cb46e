// A counts file and its sidecar are written as one: the renderer as a process, stopped by a
// signal or failed at each step of the write, leaves the old pair whole or the new pair whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_run.h"
#include "render_fixture.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// mosaikon-render run to its end with the call gate set to `gate` (none when empty); its
// standard error goes to `errFile`. Returns its exit status, or -1 when it did not exit.
int RunGated(const std::vector<std::string>& args, const std::string& gate,
             const std::string& errFile) {
    return testing::RunChildProgram(MOSAIKON_RENDER_PROGRAM, args, [&] {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(err, STDERR_FILENO);
        ::dup2(null, STDOUT_FILENO);
        for (int signal : {SIGINT, SIGTERM}) {
            ::signal(signal, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!gate.empty()) {
            ::setenv("MOSAIKON_CALL_GATE", gate.c_str(), 1);
            ::setenv("LD_PRELOAD", MOSAIKON_CALL_GATE_LIBRARY, 1);
            // A sanitizer build wants its own runtime first in the list of libraries.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
            ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        }
    });
}

std::vector<std::string> Job(const std::string& seed, const std::string& counts) {
    return {"--deep", "--seed",    seed, "--cells",  "20",  "--trajectories", "6", "--iterations",
            "4000",   "--threads", "1",  "--counts", counts};
}

struct Pair {
    std::string npy;
    std::string sidecar;  // empty: no pair

    friend bool operator==(const Pair&, const Pair&) = default;
};

// A failed check shows the pair's size, not its bytes.
void PrintTo(const Pair& pair, std::ostream* os) {
    *os << (pair.sidecar.empty() ? std::string("no pair")
                                 : "a pair of " + std::to_string(pair.npy.size()) + " and " +
                                       std::to_string(pair.sidecar.size()) + " bytes, sidecar " +
                                       pair.sidecar.substr(pair.sidecar.find("\"seed\""), 12));
}

class CountsPairTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(work);
        fs::create_directory(reference);
        ASSERT_EQ(RunGated(Job("5", (reference / "old.npy").string()), "", Err()), 0);
        ASSERT_EQ(RunGated(Job("6", (reference / "new.npy").string()), "", Err()), 0);
        oldPair = PairAt(reference / "old.npy");
        newPair = PairAt(reference / "new.npy");
        ASSERT_NE(oldPair.npy, newPair.npy);
        ASSERT_NE(oldPair.sidecar, newPair.sidecar);
    }

    std::string Err() const { return (scratch.path / "err.txt").string(); }

    static Pair PairAt(const fs::path& npy) {
        if (!fs::exists(npy)) {
            return {};
        }
        return {testing::FileContent(npy), testing::FileContent(npy.string() + ".json")};
    }

    // The work folder with the old pair in it, or empty.
    void Prepare(bool withOldPair) {
        fs::remove_all(work);
        fs::create_directory(work);
        if (withOldPair) {
            fs::copy_file(reference / "old.npy", work / "p.npy");
            fs::copy_file(reference / "old.npy.json", work / "p.npy.json");
        }
    }

    std::vector<std::string> WorkEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::ScratchDir scratch{"mosaikon_counts_pair_"};
    const fs::path work = scratch.path / "work";
    const fs::path reference = scratch.path / "reference";
    Pair oldPair;
    Pair newPair;
};

// The write's steps in order: the counts' temporary is made, written and forced onto the
// disk, then the sidecar's; then both are renamed into place.
struct Step {
    const char* gate;
    bool newPairAfterSignal;  // a failure always keeps the old pair
    const char* failedFile;
};

constexpr Step kSteps[] = {
    {"create,1", false, "p.npy"},      {"fsync,1", false, "p.npy"},
    {"create,2", false, "p.npy.json"}, {"fsync,2", false, "p.npy.json"},
    {"rename,1", true, "p.npy"},       {"rename,2", true, "p.npy.json"},
};

TEST_F(CountsPairTest, ASignalOrAFailureAtAnyStepLeavesTheOldPairOrTheNewPairWhole) {
    const std::string target = (work / "p.npy").string();
    for (const bool withOldPair : {true, false}) {
        const Pair before = withOldPair ? oldPair : Pair{};
        for (const Step& step : kSteps) {
            const std::string what = std::string(step.gate) + (withOldPair ? " over" : " new");
            Prepare(withOldPair);
            const int signalled =
                RunGated(Job("6", target), std::string(step.gate) + ",signal", Err());
            EXPECT_EQ(signalled, kExitInterrupted) << what << ": " << testing::FileContent(Err());
            EXPECT_EQ(PairAt(target), step.newPairAfterSignal ? newPair : before) << what;
            const std::vector<std::string> pairNames = {"p.npy", "p.npy.json"};
            EXPECT_EQ(WorkEntries(), step.newPairAfterSignal || withOldPair
                                         ? pairNames
                                         : std::vector<std::string>{})
                << what;

            Prepare(withOldPair);
            const int failed = RunGated(Job("6", target),
                                        std::string(step.gate) + "," + std::to_string(EIO), Err());
            EXPECT_EQ(failed, 1) << what;
            EXPECT_EQ(
                testing::FileContent(Err()).rfind(
                    "mosaikon-render: cannot write " + (work / step.failedFile).string() + ": ", 0),
                0u)
                << what << ": " << testing::FileContent(Err());
            EXPECT_EQ(PairAt(target), before) << what;
            EXPECT_EQ(WorkEntries().size(), withOldPair ? 2u : 0u) << what;
        }
    }
}

// A process killed (SIGKILL, which nothing can catch) while it writes the pair leaves no
// temporary of the counts behind: they are written without a name. Killed between the two
// renames, where the temporaries have names, it leaves them; the next write of the pair clears
// them, and temporaries of the older naming ("p.npy.tmp<pid>-<n>") too.
TEST_F(CountsPairTest, AKilledWriteLeavesNoTemporaryThatTheNextWriteDoesNotClear) {
    const std::string target = (work / "p.npy").string();
    const std::vector<std::string> pairNames = {"p.npy", "p.npy.json"};
    for (const bool withOldPair : {true, false}) {
        for (const char* gate : {"create,2", "fsync,1", "fsync,2"}) {
            const std::string what = std::string(gate) + (withOldPair ? " over" : " new");
            Prepare(withOldPair);
            EXPECT_EQ(RunGated(Job("6", target), std::string(gate) + ",kill", Err()), -1) << what;
            EXPECT_EQ(PairAt(target), withOldPair ? oldPair : Pair{}) << what;
            EXPECT_EQ(WorkEntries(), withOldPair ? pairNames : std::vector<std::string>{}) << what;
        }
        Prepare(withOldPair);
        EXPECT_EQ(RunGated(Job("6", target), "rename,2,kill", Err()), -1);
        // Left over from a write of the older naming, killed while it wrote.
        std::ofstream(work / "p.npy.tmp4194303-0") << "380 MB of counts";
        std::ofstream(work / "p.npy.json.tmp4194303-1") << "{";
        EXPECT_GT(WorkEntries().size(), 2u);
        ASSERT_EQ(RunGated(Job("6", target), "", Err()), 0) << testing::FileContent(Err());
        EXPECT_EQ(PairAt(target), newPair);
        EXPECT_EQ(WorkEntries(), pairNames);
    }
}

// A sidecar that cannot be written is found before anything is replaced: the old counts
// stay, and the message names the sidecar.
TEST_F(CountsPairTest, ASidecarThatCannotBeWrittenKeepsTheOldCounts) {
    Prepare(true);
    fs::remove(work / "p.npy.json");
    fs::create_directory(work / "p.npy.json");
    const std::string target = (work / "p.npy").string();
    EXPECT_EQ(RunGated(Job("6", target), "", Err()), 1);
    EXPECT_EQ(
        testing::FileContent(Err()).rfind("mosaikon-render: cannot write " + target + ".json: ", 0),
        0u)
        << testing::FileContent(Err());
    EXPECT_EQ(testing::FileContent(work / "p.npy"), oldPair.npy);
    EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"p.npy", "p.npy.json"}));
}

}  // namespace
}  // namespace mosaikon
