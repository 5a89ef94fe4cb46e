/*
 * Checks the texts made from the renderer's options against each other: the help, the catalogue,
 * the manual page, the Markdown page and the bash completion. The help is the measure for names:
 * OptionsOfTheHelp cuts them out of its lines, and the catalogue and manual page must hold them.
 * The examples go through the real option parser, and chosen passages of the other texts are
 * compared word for word, so a change of wording or spacing has to be made here too. The last test
 * does the same for the version text and the deep kernels it names.
 */
#include "render/render_option_pages.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "deep/build_version.h"
#include "deep/deep_kernel.h"
#include "render/render_option_catalogue.h"
#include "render/render_options.h"
#include "render_fixture.h"

namespace mosaikon {
namespace {

// The options --help lists: the words that begin an indented line with "-".
std::set<std::string> OptionsOfTheHelp() {
    std::set<std::string> names;
    std::istringstream lines(RenderUsage());
    std::string line;
    while (std::getline(lines, line)) {
        // rfind from position 0 is a test for a prefix; text that is indented further has a space
        // where the dash must be and is passed over.
        if (line.rfind("  -", 0) == 0) {
            // The word runs from the indent to the next space: "  -h,--help ..." gives
            // "-h,--help". With no space the length is huge and substr stops at the line's end.
            std::string first = line.substr(2, line.find(' ', 2) - 2);
            // Each turn cuts off the name before a comma; the last, or only, name is left for the
            // insert after the loop.
            for (std::size_t comma; (comma = first.find(',')) != std::string::npos;) {
                names.insert(first.substr(0, comma));
                first.erase(0, comma + 1);
            }
            names.insert(first);
        }
    }
    return names;
}

// The manual page writes a dash with a backslash before it, so a name from the help must be
// changed the same way before it is looked for.
std::string Roffed(const std::string& name) {
    std::string out;
    for (char c : name) {
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return out;
}

TEST(RenderOptionPagesTest, TheCatalogueHoldsEveryOptionOfTheHelpWithItsValueAndText) {
    const OptionCatalogue catalogue = RenderOptionCatalogue();
    std::set<std::string> names;
    for (const OptionEntry& entry : catalogue.options) {
        names.insert(entry.names.begin(), entry.names.end());
        EXPECT_FALSE(entry.description.empty()) << entry.names.back();
        EXPECT_EQ(entry.description.find('\n'), std::string::npos) << entry.names.back();
    }
    // Equality works both ways: an option missing from either the help or the catalogue fails. The
    // floor of 40 keeps two empty sets from passing.
    EXPECT_EQ(names, OptionsOfTheHelp());
    EXPECT_GE(names.size(), 40u);
}

TEST(RenderOptionPagesTest, TheManualPageListsEveryOptionExitStatusAndExample) {
    const std::string page = RenderManPage("9.8.7");
    EXPECT_EQ(page.rfind(".TH MOSAIKON\\-RENDER 1 \"\" \"mosaikon 9.8.7\"", 0), 0u) << page;
    for (const char* section : {"\n.SH NAME\n", "\n.SH SYNOPSIS\n", "\n.SH DESCRIPTION\n",
                                "\n.SH OPTIONS\n", "\n.SH EXIT STATUS\n", "\n.SH EXAMPLES\n"}) {
        EXPECT_NE(page.find(section), std::string::npos) << section;
    }
    // The names come from the help, so an option added there must reach the page too.
    for (const std::string& name : OptionsOfTheHelp()) {
        EXPECT_NE(page.find("\\fB" + Roffed(name) + "\\fR"), std::string::npos) << name;
    }
    // A value's range and default are in its option's text.
    EXPECT_NE(page.find("\\fB\\-\\-cells\\fR \\fIN\\fR\ncells along each axis (20 to 8192; "
                        "default 1024)\n"),
              std::string::npos);
    EXPECT_NE(page.find("\\fB\\-\\-alpha\\fR \\fIX\\fR\nthe parameter alpha (\\-0.4 to 0.4)\n"),
              std::string::npos);
    for (int code : {0, 1, 2, 130}) {
        EXPECT_NE(page.find(".TP\n.B " + std::to_string(code) + "\n"), std::string::npos) << code;
    }
    // No text line is taken for a request: every line that starts with a dot or an
    // apostrophe is one of the page's own macros.
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
            // For ".SH NAME" the space is at 3, so two characters from position 1 give "SH". A
            // line without a space, such as ".EX", gives the rest of the line.
            const std::string macro = line.substr(1, line.find(' ') - 1);
            EXPECT_TRUE((std::set<std::string>{"TH", "SH", "SS", "TP", "PP", "B", "BR", "RS", "RE",
                                               "EX", "EE"})
                            .count(macro))
                << line;
        }
    }
}

TEST(RenderOptionPagesTest, EveryExampleIsACommandLineTheRendererReads) {
    const std::vector<RenderExample> examples = RenderExamples();
    ASSERT_GE(examples.size(), 5u);
    for (const RenderExample& example : examples) {
        // Parsed but not run, so an example may name files that do not exist; what is checked is
        // that the line breaks no rule.
        const ParsedOptions parsed = ParseRenderOptions(example.args);
        EXPECT_EQ(parsed.error, "") << example.what;
        EXPECT_FALSE(example.what.empty());
    }
    const std::string markdown = RenderOptionsMarkdown();
    EXPECT_NE(markdown.find("```sh\nmosaikon-render --deep --merge part.npy"), std::string::npos);
    EXPECT_NE(markdown.find("- `--colours NAME`: the log and linear tones' colours: a map, one "
                            "of viridis, magma,"),
              std::string::npos)
        << markdown;
}

TEST(RenderOptionPagesTest, TheHelpTellsTheExitStatusesAsBefore) {
    EXPECT_NE(RenderUsage().find(
                  "\nExit status: 0 on success, 1 when a file cannot be read or written, 2 for a "
                  "bad option,\n130 when stopped by SIGINT or SIGTERM (no further file is begun; "
                  "a session or PNG being\nsaved keeps the file it would have replaced).\n"),
              std::string::npos)
        << RenderUsage();
}

TEST(RenderOptionPagesTest, TheCompletionOffersEachValueItsWordsAndFiles) {
    // The script is compared as text, spaces and line ends included, and is not run by a shell.
    const std::string script = RenderBashCompletion();
    EXPECT_NE(script.find("        --tone)\n            _mosaikon_render_words 'log linear "
                          "program'\n            return ;;\n"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("        --counts)\n            _mosaikon_render_files 'npy'\n"),
              std::string::npos);
    EXPECT_NE(script.find("        -o)\n            _mosaikon_render_files 'png bmp pcx gif'\n"),
              std::string::npos);
    EXPECT_NE(script.find("\ncomplete -F _mosaikon_render mosaikon-render\n"), std::string::npos);
}

TEST(BuildVersionTest, VersionNamesTheKernelPathsAndTheOneTaken) {
    std::vector<std::string> built;
    for (const DeepKernel kernel : BuiltDeepKernels()) {
        built.emplace_back(DeepKernelName(kernel));
    }
    // The order counts as well as the names: the version text below lists the kernels in it.
    EXPECT_EQ(built, (std::vector<std::string>{"baseline", "avx2", "avx512"}));
    EXPECT_NE(std::find(built.begin(), built.end(), TakenDeepKernel()), built.end());
    const std::string text = VersionText("mosaikon-render", "1.2.3");
    EXPECT_EQ(text.rfind("mosaikon-render 1.2.3\ndeep kernels: baseline, avx2, avx512 (", 0), 0u)
        << text;
    // Which kernel is taken depends on the processor, so the expected text is put together from
    // the same call.
    EXPECT_NE(text.find(" (this processor takes " + TakenDeepKernel() + ")\n"), std::string::npos);
    const testing::RenderRun run = testing::Render({"--version"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, VersionText("mosaikon-render", MOSAIKON_VERSION));
}

}  // namespace
}  // namespace mosaikon
