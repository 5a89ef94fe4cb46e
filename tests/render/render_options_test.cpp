/*
 * Gives command lines, as lists of words, to the option parser and checks the fields it fills, the
 * message it refuses with and whether it points at --help. The cases fix an order of checks: words
 * and their values are refused as they are read, from the left; the rules between options, the
 * quilt's fields and the meaning of --iterations and --period wait for the end of the line, and
 * are left out after --help or --version. A line with two mistakes therefore has one expected
 * message. The tests make none of the files they name, so parsing must not need them.
 */
#include "render/render_options.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

TEST(RenderOptionsTest, ReadsEveryOptionWithItsValue) {
    // Values are given in both forms, as the next word and after an equals sign. A value may begin
    // with a dash (-0.3, -2), since the word after such an option is taken as it is.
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
    EXPECT_EQ(o.lambda, 0.1);
    EXPECT_EQ(o.alpha, -0.3);
    EXPECT_EQ(o.emm, -2);
    EXPECT_EQ(o.offset, true);
    EXPECT_EQ(o.size, 150);
    // Without --deep, --iterations and --period land in maxIterations and viewPeriod; a deep line
    // fills deepIterations and deepPeriod instead.
    EXPECT_EQ(o.maxIterations, 200000u);
    EXPECT_TRUE(o.useRandom);
    EXPECT_EQ(o.session, "in.qlt");
    EXPECT_EQ(o.steps, 77);
    EXPECT_EQ(o.viewPeriod, 3);
    EXPECT_EQ(o.paletteSeed, 19999);
    // Repeated -o options add up in the order given, and the kind follows the extension in either
    // case: a.BMP is a Bmp.
    ASSERT_EQ(o.outputs.size(), 3u);
    EXPECT_EQ(o.outputs[0].kind, OutputKind::Bmp);
    EXPECT_EQ(o.outputs[1].kind, OutputKind::Pcx);
    EXPECT_EQ(o.outputs[2].kind, OutputKind::Png);
    EXPECT_EQ(o.saveSession, "out.qlt");
    EXPECT_TRUE(o.info && o.progress && o.SetsQuilt());
    // --info asks for a report and gives no quilt field, so SetsQuilt stays false with it alone.
    EXPECT_FALSE(ParseRenderOptions({"--info"}).options.SetsQuilt());
}

// One reader reads a command line as a new one does, whatever it read before: what a line
// gave (values, outputs, counts files, the meaning of --iterations and --period), refused or
// not, is gone by the next.
TEST(RenderOptionsTest, AReaderUsedBeforeReadsAsANewOne) {
    // Neighbouring lines show what a leftover would do: a kept a.npy would make the second line's
    // b.npy a refused second counts file, and kept p0.npy and p1.npy would join p2.npy in a list
    // of three. Some lines end in an error after valid values, such as the bare --merge behind a
    // seed and a lambda.
    const std::vector<std::vector<std::string>> lines = {
        {"--deep", "--counts", "a.npy", "--iterations", "5000", "--period", "2", "-o", "a.png"},
        {"--deep", "--counts", "b.npy"},
        {"--iterations", "200000", "--period", "3", "-o", "a.bmp", "--info"},
        {"-o", "b.pcx"},
        {"--seed", "7", "--lambda", "0.1", "--merge"},
        {"--deep", "--merge", "p0.npy", "p1.npy", "-o", "m.png"},
        {"--deep", "--merge", "p2.npy"},
        {"--size", "0", "--help"},
        {"--size", "40", "--use-random", "--emm", "2"},
        {"--lambda", "x"},
        {"--deep", "--seed", "1", "--trajectories", "10", "--trajectories-range", "0:5"},
        {"--deep", "--seed", "1", "--trajectories-range", "0:5"},
        {},
    };
    RenderOptionsReader reader;
    // The second round makes the first line follow the last one, and meets each line with a reader
    // that has already read them all.
    for (int round = 0; round < 2; ++round) {
        for (const std::vector<std::string>& args : lines) {
            const ParsedOptions used = reader.Read(args);
            const ParsedOptions fresh = ParseRenderOptions(args);
            const std::string line = ::testing::PrintToString(args);
            EXPECT_EQ(used.error, fresh.error) << line;
            EXPECT_EQ(used.suggestHelp, fresh.suggestHelp) << line;
            EXPECT_TRUE(used.options == fresh.options) << line;
        }
    }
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
        // rfind from position 0 finds the text only at the start, so a case may stop before the
        // part of the message it does not fix, such as the upper bound of --steps.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The deep options, less --merge, which takes the job from its files instead.
const std::vector<std::string> kDeepOptions = {"--cells",
                                               "8192",
                                               "--trajectories=16777216",
                                               "--threads",
                                               "3",
                                               "--tone",
                                               "linear",
                                               "--tone-gamma",
                                               "2.5",
                                               "--dpi",
                                               "300",
                                               "--counts",
                                               "c.NPY",
                                               "--trajectories-range",
                                               "10:20",
                                               "--seed",
                                               "1",
                                               "--info"};

// Works on its own copy, so the caller's list stays without --deep: kDeepOptions is used both
// ways, here to be read and bare to be refused.
std::vector<std::string> Deep(std::vector<std::string> args) {
    args.insert(args.begin(), "--deep");
    return args;
}

TEST(RenderOptionsTest, ReadsTheDeepOptions) {
    const ParsedOptions p = ParseRenderOptions(Deep(kDeepOptions));
    ASSERT_EQ(p.error, "");
    const RenderOptions& o = p.options;
    EXPECT_TRUE(o.deep);
    EXPECT_EQ(o.cells, 8192u);
    EXPECT_EQ(o.trajectories, 16777216u);
    EXPECT_EQ(o.threads, 3u);
    EXPECT_EQ(o.tone, Tone::Linear);
    EXPECT_EQ(o.toneGamma, 2.5);
    // Read on a line of its own: kDeepOptions has --tone-gamma, which the program tone refuses.
    EXPECT_EQ(ParseRenderOptions(Deep({"--tone", "program", "--info"})).options.tone,
              Tone::ProgramRule);
    EXPECT_EQ(o.dpi, 300u);
    EXPECT_EQ(o.counts, "c.NPY");
    EXPECT_EQ(o.trajectoriesRange, (std::pair<std::uint64_t, std::uint64_t>{10, 20}));
    EXPECT_TRUE(o.info);
    // --merge takes words up to the next option, and a second --merge adds to the list, so the
    // three files come out as one list in the order given.
    const ParsedOptions merged =
        ParseRenderOptions({"--deep", "--merge", "a.npy", "b.npy", "--info", "--merge", "c.npy"});
    ASSERT_EQ(merged.error, "");
    EXPECT_EQ(merged.options.merge, (std::vector<std::string>{"a.npy", "b.npy", "c.npy"}));
    EXPECT_TRUE(merged.options.info);
    // Without --deep the first of them, in the order of the help, is named.
    EXPECT_EQ(ParseRenderOptions(kDeepOptions).error, "option '--cells' needs --deep");
    EXPECT_EQ(ParseRenderOptions({"--deep", "--info"}).error, "");
}

TEST(RenderOptionsTest, ReadsTheColoursAndTheBackground) {
    using Kind = DeepColours::Kind;
    // The text alone picks the kind: the word quilt, a known map's name, or an ending of .ggr or
    // .map. quilt.map is a File, so quilt must match as a whole word and not as a beginning.
    const struct {
        const char* text;
        DeepColours want;
    } colours[] = {
        {"quilt", {Kind::Quilt, "quilt"}},
        {"magma", {Kind::Map, "magma"}},
        {"twilight", {Kind::Map, "twilight"}},
        {"maps/sunset.ggr", {Kind::File, "maps/sunset.ggr"}},
        {"quilt.map", {Kind::File, "quilt.map"}},
    };
    for (const auto& c : colours) {
        const ParsedOptions p = ParseRenderOptions(Deep({"--colours", c.text, "--info"}));
        ASSERT_EQ(p.error, "") << c.text;
        EXPECT_EQ(p.options.colours, c.want) << c.text;
    }
    // #FF8000 is read as pairs of hex digits: FF is 255, 80 is 128 and 00 is 0.
    const ParsedOptions p = ParseRenderOptions(Deep({"--background", "#FF8000", "--info"}));
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.background, (Background{Background::Kind::Colour, Rgb{255, 128, 0}}));
    EXPECT_EQ(
        ParseRenderOptions(Deep({"--background", "transparent", "--info"})).options.background,
        (Background{Background::Kind::Transparent, {}}));
    // Options not given stay unset, which differs from an explicit quilt, so a choice can be told
    // from a default.
    const RenderOptions none = ParseRenderOptions(Deep({"--info"})).options;
    EXPECT_FALSE(none.colours || none.background);
    EXPECT_EQ(ParseRenderOptions({"--colours", "magma"}).error, "option '--colours' needs --deep");
    EXPECT_EQ(ParseRenderOptions({"--background", "white"}).error,
              "option '--background' needs --deep");
    // The program's tone takes the quilt's palette, named or not.
    EXPECT_EQ(ParseRenderOptions(Deep({"--tone", "program", "--colours", "quilt", "--info"})).error,
              "");
}

TEST(RenderOptionsTest, RefusesDeepValuesOutOfTheirRanges) {
    // No case has --deep, so a bad value must be refused before the rule that these options need
    // it. The integer cases lie one step outside their ranges: 19 and 8193 for 20 to 8192, 0 and
    // 257 for 1 to 256. 5:5 is refused because a range must hold at least one trajectory, and B is
    // the first one left out.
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
        {{"--tone", "sqrt"}, "--tone sqrt: the tone is log, linear, eq-hist or program"},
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
        {{"--colours", "jet"},
         "--colours jet: the colours are quilt (the quilt's palette), a map (viridis, magma, "
         "inferno, plasma, cividis, twilight, fire, bmy, bmw, bgyw, kbc, kgy, gray) or a file "
         "ending in .ggr or .map"},
        {{"--colours", "sunset.GGR"}, "--colours sunset.GGR: the colours are quilt"},
        {{"--colours", ""}, "--colours : the colours are quilt"},
        {{"--background", "#abc"},
         "--background #abc: the background is a colour's name (black, white, gray, grey, "},
        {{"--background", "clear"}, "--background clear: the background is"},
    };
    // An ending of .GGR in capitals is refused for the colours, though c.NPY and a.BMP are
    // accepted as names of outputs.
    for (const auto& c : cases) {
        const std::string error = ParseRenderOptions(c.args).error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The rules between options are refused as the command line is read, each in its own words;
// only a deep option without --deep points at --help.
TEST(RenderOptionsTest, RefusesOptionsThatDoNotGoTogether) {
    // The first case gives --dpi first, yet --tone is named, because the options are checked in
    // the order of the help. Where two rules are broken one goes first: -o a.bmp is refused before
    // the seed that --merge does not take. 0:1025 reaches one past the 1024 trajectories a job has
    // when --trajectories is not given.
    const struct {
        std::vector<std::string> args;
        const char* error;
        bool suggestHelp;
    } cases[] = {
        {{"--dpi", "300", "--tone", "log"}, "option '--tone' needs --deep", true},
        {{"--merge", "a.npy"}, "option '--merge' needs --deep", true},
        {{"--deep", "--steps", "5"},
         "--steps: a deep picture records --iterations steps in all",
         false},
        {{"--deep", "--size", "100", "--steps", "5"}, "--steps: a deep picture records", false},
        {{"--deep", "-o", "a.png", "-o", "b.pcx"},
         "-o b.pcx: deep pictures are written as PNG only",
         false},
        {{"--deep", "--merge", "a.npy", "--offset", "1"},
         "--merge takes the quilt, the seed",
         false},
        {{"--deep", "-o", "a.bmp", "--merge", "a.npy", "--seed", "1"},
         "-o a.bmp: deep pictures are written as PNG only",
         false},
        {{"--deep", "--trajectories-range", "0:5"}, "--trajectories-range needs --seed", false},
        {{"--deep", "--seed", "0", "--trajectories-range", "0:1025"},
         "--trajectories-range: the range must lie within the 1024 trajectories",
         false},
    };
    for (const auto& c : cases) {
        const ParsedOptions p = ParseRenderOptions(c.args);
        EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << p.error;
        EXPECT_EQ(p.suggestHelp, c.suggestHelp) << p.error;
    }
    EXPECT_EQ(ParseRenderOptions({"--deep", "--merge", "a.npy", "-o", "m.png"}).error, "");
}

// --iterations and --period are read once the whole command line tells their meaning.
// What would be dropped without a word is refused, once the values have been read: the
// first of two counts files, a gamma the program tone does not use, a whole deep picture
// that nothing is made of.
TEST(RenderOptionsTest, RefusesWhatADeepPictureWouldDropWithoutAWord) {
    // Three counts files still give the message for the second one, b.npy, against the first,
    // a.npy. The empty list is --deep alone, and --progress does not help a --merge line: it
    // counts neither as an output nor as --info.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--counts", "a.npy", "--counts", "b.npy"},
         "--counts b.npy: a deep picture writes one counts file, and --counts a.npy was given "
         "before"},
        {{"--merge", "p.npy", "--counts", "a.npy", "--counts=b.npy", "--counts", "c.npy"},
         "--counts b.npy: a deep picture writes one counts file, and --counts a.npy was given "
         "before"},
        {{"--tone", "program", "--tone-gamma", "2", "-o", "p.png"},
         "--tone-gamma: the program tone takes no gamma (it is for the log and linear tones)"},
        {{"--tone-gamma", "1", "--merge", "p.npy", "--tone", "program", "--info"},
         "--tone-gamma: the program tone takes no gamma (it is for the log and linear tones)"},
        {{"--colours", "a.map", "--tone", "program", "--info"},
         "--colours a.map: the program tone takes the quilt's own palette (its pictures hold "
         "the palette's indices)"},
        {{"--tone", "program", "--background", "black", "--info"},
         "--background: the program tone gives the empty cells their palette index as the "
         "program's own picture does"},
        {{},
         "--deep needs -o FILE.png, --counts FILE.npy or --info: without one the picture "
         "would be grown, then neither written nor shown"},
        {{"--merge", "p.npy", "--progress"}, "--deep needs -o FILE.png, --counts FILE.npy or"},
        {{"--iterations", "0"}, "--iterations 0: Please enter an integer between 1 and"},
    };
    for (const auto& c : cases) {
        const ParsedOptions p = ParseRenderOptions(Deep(c.args));
        EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << p.error;
        EXPECT_FALSE(p.suggestHelp) << p.error;
    }
    // One sentence, one full stop; and a value refused as it is read comes first.
    EXPECT_EQ(ParseRenderOptions(Deep({"--tone-gamma", "0.05"})).error,
              "--tone-gamma 0.05: Please enter a number between 0.1 and 10.");
    EXPECT_EQ(
        ParseRenderOptions(Deep({"--tone-gamma", "20", "--counts", "a.npy", "--counts", "b.npy"}))
            .error,
        "--tone-gamma 20: Please enter a number between 0.1 and 10.");
    // One output, one counts file or --info is enough for a deep line, with a tone or without. The
    // first vector is spelled out because it fixes the type of the braced list.
    for (const std::vector<std::string>& enough : {std::vector<std::string>{"-o", "p.png"},
                                                   {"--counts", "c.npy"},
                                                   {"--info"},
                                                   {"--tone", "log", "--tone-gamma", "2", "--info"},
                                                   {"--tone", "program", "--info"}}) {
        EXPECT_EQ(ParseRenderOptions(Deep(enough)).error, "") << enough.front();
    }
    EXPECT_EQ(
        ParseRenderOptions({"--help", "--deep", "--counts", "a.npy", "--counts", "b.npy"}).error,
        "");
}

TEST(RenderOptionsTest, IterationsAndPeriodMeanWhatDeepMakesThem) {
    // --iterations 200000 is within a run's range, so the error is the period's, worded without
    // bounds.
    const ParsedOptions run = ParseRenderOptions({"--iterations", "200000", "--period", "70000"});
    EXPECT_EQ(run.error, "--period 70000: Please enter an integer.");
    // --deep comes after both values and still decides what they mean: 1000 is below the 100000 a
    // run needs, but a deep picture takes any number from 1.
    const ParsedOptions deep =
        ParseRenderOptions({"--iterations", "1000", "--period", "7", "--deep", "--info"});
    ASSERT_EQ(deep.error, "");
    EXPECT_EQ(deep.options.deepIterations, 1000u);
    EXPECT_EQ(deep.options.deepPeriod, 7u);
    // Each value is stored for one meaning only; the run's fields stay empty, so the deep numbers
    // cannot be taken for a run's.
    EXPECT_FALSE(deep.options.maxIterations || deep.options.viewPeriod);
    // Only the last text is read, at the end of the line, so the x before it raises no error.
    const ParsedOptions last = ParseRenderOptions({"--iterations", "x", "--iterations", "300000"});
    ASSERT_EQ(last.error, "");
    EXPECT_EQ(last.options.maxIterations, 300000u);
    EXPECT_FALSE(last.suggestHelp);
    EXPECT_EQ(ParseRenderOptions({"--iterations", "99999"}).error,
              "--iterations 99999: Please enter an integer between 100000 and 1000000000.");
}

// The quilt's fields are checked as the Set Quilt form checks them: the last text given, the
// fields in the form's order, the form's own message.
TEST(RenderOptionsTest, QuiltFieldsAreCheckedAsTheFormChecksThem) {
    // --emm stands first on the line, but gamma is the field named, since the form's order puts it
    // earlier. The bounds are compared as the form prints them, -5.e-002 included.
    EXPECT_EQ(ParseRenderOptions({"--emm", "9", "--gamma", "0.2"}).error,
              "--gamma 0.2: Please enter a number between -5.e-002 and 0.1111.");
    const ParsedOptions last = ParseRenderOptions({"--lambda", "5", "--lambda", "0.1"});
    ASSERT_EQ(last.error, "");
    EXPECT_EQ(last.options.lambda, 0.1);
    const ParsedOptions refused = ParseRenderOptions({"--size", "19"});
    EXPECT_EQ(refused.error, "--size 19: Please enter an integer between 20 and 299.");
    EXPECT_FALSE(refused.suggestHelp);
}

TEST(RenderOptionsTest, HelpAndVersionGoBeforeTheRulesAndTheForms) {
    for (const char* first : {"--help", "-h", "--version"}) {
        // At least two rules are broken here: --tone lacks --deep, and 1 is below the 100000
        // iterations of a run. Both are checks made once the whole line is read, which --help and
        // --version leave out.
        const ParsedOptions p =
            ParseRenderOptions({first, "--tone", "log", "--lambda", "5", "--iterations", "1"});
        EXPECT_EQ(p.error, "") << first;
    }
    // A bad seed is found as its word is read, and so is an unknown option, so neither is excused
    // by --help.
    EXPECT_EQ(ParseRenderOptions({"--help", "--seed", "x"}).error.rfind("--seed x: ", 0), 0u);
    EXPECT_EQ(ParseRenderOptions({"--help", "--colour"}).error, "unknown option '--colour'");
}

TEST(RenderOptionsTest, ArgumentsThatAreNoOptionsAreRefusedInTheirOrder) {
    // The first mistake from the left is reported, and it comes before the rules: --colour hides
    // that --steps does not go with --deep. The word after --seed is taken as its value even when
    // it is an option's name, while --merge stops at a word that begins with a dash and leaves -5
    // to be refused. A bare -- has no meaning of its own, and -o takes no equals sign.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--seed", "1", "picture.png"}, "unknown option 'picture.png'"},
        {{"--size", "", "", "--info"}, "unknown option ''"},
        {{"--colour", "--seed", "x"}, "unknown option '--colour'"},
        {{"--seed", "x", "--colour"}, "--seed x: Please enter an integer."},
        {{"--colour", "--deep", "--steps", "1"}, "unknown option '--colour'"},
        {{"--", "--info"}, "unknown option '--'"},
        {{"-o=a.png"}, "unknown option '-o=a.png'"},
        {{"--help=1"}, "unknown option '--help=1'"},
        {{"--deep", "--merge", "a.npy", "-5"}, "unknown option '-5'"},
        {{"--seed", "--info"}, "--seed --info: Please enter an integer."},
        {{"-o"}, "option '-o' needs a value"},
    };
    for (const auto& c : cases) {
        const ParsedOptions p = ParseRenderOptions(c.args);
        EXPECT_EQ(p.error, c.error);
        // A seed refused as it is read points at --help, while a quilt field refused at the end of
        // the line, like --size 19 above, does not.
        EXPECT_TRUE(p.suggestHelp) << p.error;
    }
}

TEST(RenderOptionsTest, TheHelpListsEveryOptionInItsGroup) {
    const std::string help = RenderUsage();
    const char* const options[] = {
        "-h,--help",      "--version",    "--seed",         "--session",
        "--alpha",        "--beta",       "--gamma",        "--lambda",
        "--omega",        "--size",       "--emm",          "--offset",
        "--use-random",   "--iterations", "--steps",        "--period",
        "--palette-seed", "-o FILE",      "--save-session", "--info",
        "--progress",     "--deep",       "--cells",        "--trajectories",
        "--threads",      "--tone",       "--tone-gamma",   "--colours",
        "--background",   "--dpi",        "--counts",       "--trajectories-range",
        "--merge"};
    for (const char* option : options) {
        // The space after the name matters: without it --tone would be found in the line of
        // --tone-gamma.
        EXPECT_NE(help.find(std::string("\n  ") + option + ' '), std::string::npos) << option;
    }
    std::size_t at = 0;
    for (const char* group : {"\nQuilt, ", "\nRun:", "\nOutput:", "\nDeep pictures, with --deep:",
                              "\nParts of one deep picture", "\nExit status:"}) {
        // The search goes on from the last group found, so the groups must come in this order;
        // once one is missing, at is npos and the later ones fail with it.
        at = help.find(group, at);
        EXPECT_NE(at, std::string::npos) << group;
    }
}

}  // namespace
}  // namespace mosaikon
