// Two outputs of one command line that are one file, and an output that is one of its inputs,
// are refused before anything grows: by the file itself, whatever its spelling or links.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

using testing::Render;
using testing::RenderRun;

class OutputClashTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }
    testing::ScratchDir scratch{"mosaikon_output_clash_"};
};

TEST_F(OutputClashTest, TwoNamesOfOneFileAreRefusedNamingBoth) {
    // Four trajectories, grown below as the ranges 0:2 and 2:4: the two counts files are the
    // inputs of the --merge cases.
    const std::vector<std::string> tiny = {"--cells",      "20",   "--trajectories", "4",
                                           "--iterations", "1000", "--seed",         "1"};
    for (const auto& [range, file] : {std::pair{"0:2", "p0.npy"}, {"2:4", "p1.npy"}}) {
        const RenderRun part = Render(
            testing::Join({"--deep", "--trajectories-range", range, "--counts", In(file)}, tiny));
        ASSERT_EQ(part.code, 0) << part.err;
    }
    // The old picture and session must exist before the links are made: a hard link needs a file
    // to share, and the --session cases need one to name.
    ASSERT_EQ(Render({"--seed", "1", "--steps", "100", "-o", In("old.png"), "--save-session",
                      In("old.qlt")})
                  .code,
              0);
    fs::create_symlink(In("old.png"), In("link.png"));
    fs::create_hard_link(In("old.png"), In("hard.png"));
    // With no target on disk, a comparison of existing files cannot match the two names; the link
    // has to be followed to the name it would create.
    fs::create_symlink(In("new.png"), In("dangling.png"));  // points to nothing yet
    // Made so that sub/../a.png leads back to the scratch directory: the system resolves sub
    // before the two dots.
    fs::create_directory(In("sub"));
    // The two kinds of clash have their own wordings: a pair of outputs is named in command-line
    // order, while an output that meets an input is followed by that input. With --merge the file
    // named is the one that matches, p0.npy or p1.npy, not the whole list.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-o", In("a.bmp"), "--save-session", In("a.bmp")},
         "-o " + In("a.bmp") + " and --save-session " + In("a.bmp") +
             " name one file: the second would write over the first"},
        {{"-o", In("a.png"), "-o", In("sub/../a.png")},
         "-o " + In("a.png") + " and -o " + In("sub/../a.png") +
             " name one file: the second would write over the first"},
        {{"-o", In("link.png"), "-o", In("old.png")},
         "-o " + In("link.png") + " and -o " + In("old.png") +
             " name one file: the second would write over the first"},
        {{"-o", In("hard.png"), "-o", In("old.png")},
         "-o " + In("hard.png") + " and -o " + In("old.png") +
             " name one file: the second would write over the first"},
        {{"-o", In("new.png"), "-o", In("dangling.png")},
         "-o " + In("new.png") + " and -o " + In("dangling.png") +
             " name one file: the second would write over the first"},
        {{"--session", In("old.qlt"), "--save-session", In("sub/../old.qlt")},
         "--save-session " + In("sub/../old.qlt") + " names the file of --session " +
             In("old.qlt") + ": writing it would destroy what is read"},
        {{"--session", In("hard.png"), "-o", In("link.png")},
         "-o " + In("link.png") + " names the file of --session " + In("hard.png") +
             ": writing it would destroy what is read"},
        {{"--deep", "--merge", In("p0.npy"), In("p1.npy"), "--counts", In("p0.npy")},
         "--counts " + In("p0.npy") + " names the file of --merge " + In("p0.npy") +
             ": writing it would destroy what is read"},
        {{"--deep", "--merge", In("p0.npy"), In("p1.npy"), "--counts", In("./p1.npy")},
         "--counts " + In("./p1.npy") + " names the file of --merge " + In("p1.npy") +
             ": writing it would destroy what is read"},
        {{"--sheet", "4x4", "-o", In("s.png"), "--sheet-index", In("./s.png")},
         "-o " + In("s.png") + " and --sheet-index " + In("./s.png") +
             " name one file: the second would write over the first"},
    };
    // Taken after the set-up and before the refused runs, so that a run which leaves or removes a
    // file is noticed at the end.
    const std::vector<std::string> before = scratch.Entries();
    const std::string oldPng = testing::FileContent(In("old.png"));
    const std::string p0 = testing::FileContent(In("p0.npy"));
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The deep and sheet cases carry their own job; the others get a small quilt run in front,
        // so that the clash is the one thing to refuse.
        if (args[0] != "--deep" && args[0] != "--sheet") {
            args = testing::Join({"--seed", "1", "--steps", "100"}, args);
        }
        const RenderRun refused = Render(args);
        EXPECT_EQ(refused.code, 2) << c.message;
        // The whole of standard error is compared, so a second message or a progress line would
        // fail.
        EXPECT_EQ(refused.err, "mosaikon-render: " + c.message + "\n");
    }
    EXPECT_EQ(scratch.Entries(), before);
    // The list of entries alone need not show a file written over, so contents are compared as
    // well.
    EXPECT_EQ(testing::FileContent(In("old.png")), oldPng);
    EXPECT_EQ(testing::FileContent(In("p0.npy")), p0);
}

// Files of their own are written as before, and a device holds nothing to lose.
TEST_F(OutputClashTest, FilesOfTheirOwnAndADeviceTwiceAreWritten) {
    // Two names lead to one file, as link.png and old.png do above, but here it is a device, and
    // the run has to accept it.
    fs::create_symlink("/dev/null", In("null.png"));
    fs::create_symlink("/dev/null", In("null.bmp"));
    const RenderRun run =
        Render({"--seed", "1", "--steps", "100", "-o", In("a.png"), "-o", In("b.png"),
                "--save-session", In("a.qlt"), "-o", In("null.png"), "-o", In("null.bmp")});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::exists(In("a.png")) && fs::exists(In("b.png")) && fs::exists(In("a.qlt")));
}

}  // namespace
}  // namespace mosaikon
