/*
 * Describes the command line as plain data, read from the CLI11 definition that also parses it, so
 * that an option's names, group and description are written once. RenderOptionCatalogue walks the
 * defined options and copies each into an entry; WordsOf and ExtensionsOf add what the definition
 * is not asked for, matched by the option's name. Exit statuses and examples are tables kept here
 * by hand, so a change in the renderer's behaviour has to be carried over to them.
 */
#include "render/render_option_catalogue.h"

#include <CLI/CLI.hpp>

#include "deep/deep_tone.h"
#include "display/colour_maps.h"
#include "render/render_command_line.h"

namespace mosaikon {

namespace {

// Lines joined with spaces; a blank line stays a break between paragraphs.
std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    std::string current;
    std::size_t from = 0;
    // The bound includes text.size(), so text that ends in a newline gets one last empty line,
    // which only closes the paragraph. "a\nb\n\nc" gives "a b" and "c"; empty text gives none.
    while (from <= text.size()) {
        std::size_t to = text.find('\n', from);
        to = to == std::string::npos ? text.size() : to;
        const std::string line = text.substr(from, to - from);
        if (line.empty()) {
            // Several blank lines in a row, or one at the start, add no empty paragraph.
            if (!current.empty()) {
                paragraphs.push_back(current);
            }
            current.clear();
        } else {
            current += (current.empty() ? "" : " ") + line;
        }
        from = to + 1;
    }
    // The last paragraph usually has no blank line after it to close it.
    if (!current.empty()) {
        paragraphs.push_back(current);
    }
    return paragraphs;
}

// Puts the whole text on one line, with paragraph breaks turned into spaces too.
std::string Joined(const std::string& text) {
    std::string joined;
    for (const std::string& paragraph : Paragraphs(text)) {
        joined += (joined.empty() ? "" : " ") + paragraph;
    }
    return joined;
}

// The words a value may be, from the readers that take them.
std::vector<std::string> WordsOf(const std::string& option) {
    std::vector<std::string> words;
    // An option not named here gets an empty list, so a new option with fixed words needs its own
    // branch.
    if (option == "--tone") {
        for (Tone tone : {Tone::Log, Tone::Linear, Tone::ProgramRule}) {
            words.emplace_back(NameOfTone(tone));
        }
    } else if (option == "--colours") {
        for (const BuiltInColourMap& map : BuiltInColourMaps()) {
            words.emplace_back(map.name);
        }
        // Taken by --colours besides the built-in maps, so it is added after their names.
        words.emplace_back("quilt");
    } else if (option == "--background") {
        for (std::string_view name : BackgroundColourNames()) {
            words.emplace_back(name);
        }
        words.emplace_back("transparent");
    } else if (option == "--offset") {
        words = {"0", "1"};
    }
    return words;
}

// The file names a value may be: by the extension its value's name gives (FILE.npy), else
// those the renderer reads or writes for it.
std::vector<std::string> ExtensionsOf(const std::string& option, const std::string& value) {
    // Matches only while -o has no long name, since the caller passes an option's last name and
    // long names come last.
    if (option == "-o") {
        return {"png", "bmp", "pcx", "gif"};
    }
    if (option == "--session") {
        return {"qlt", "png"};
    }
    if (option == "--save-session") {
        return {"qlt"};
    }
    if (option == "--colours") {
        return {"ggr", "map"};
    }
    if (value.rfind("FILE.", 0) == 0) {
        std::string extension = value.substr(5);
        // Cuts at a further dot, if there is one: "FILE.npy" gives "npy", and "FILE.a.b" would
        // give "a".
        return {extension.substr(0, extension.find('.'))};
    }
    return {};
}

}  // namespace

const std::vector<ExitStatus>& RenderExitStatuses() {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<ExitStatus> statuses = {
        {0, "on success"},
        {1, "when a file cannot be read or written"},
        {2, "for a bad option"},
        {130,
         "when stopped by SIGINT or SIGTERM (no further file is begun; a session or PNG being "
         "saved keeps the file it would have replaced)"},
    };
    return statuses;
}

OptionCatalogue RenderOptionCatalogue() {
    // Built only for its definition: Read is not called, so no arguments are parsed. It must
    // outlive `app`, which refers into it; the catalogue holds copies.
    const RenderCommandLine commandLine;
    const CLI::App& app = commandLine.Definition();
    OptionCatalogue catalogue;
    catalogue.summary = Joined(app.get_description());
    for (const std::string& paragraph : Paragraphs(app.get_footer())) {
        // Left out of the notes because RenderExitStatuses gives the same facts as a table. The
        // footer's paragraph must begin with exactly these words to be recognised.
        if (paragraph.rfind("Exit status:", 0) != 0) {
            catalogue.notes.push_back(paragraph);
        }
    }
    for (const CLI::Option* option : app.get_options()) {
        OptionEntry entry;
        entry.group = option->get_group();
        for (const std::string& name : option->get_snames()) {
            entry.names.push_back("-" + name);
        }
        for (const std::string& name : option->get_lnames()) {
            entry.names.push_back("--" + name);
        }
        // A flag takes no value and has type size 0, so its value text is left empty.
        entry.value = option->get_type_size() == 0 ? std::string() : option->get_type_name();
        entry.description = Joined(option->get_description());
        // The long name if the option has one, else the short one, as long names were added last.
        // Each option needs at least one name, or there is no last element to take.
        const std::string& name = entry.names.back();
        entry.words = WordsOf(name);
        entry.extensions = ExtensionsOf(name, entry.value);
        // A value text with FILE in it marks a file even when no extension is known for it.
        entry.files = !entry.extensions.empty() || entry.value.find("FILE") != std::string::npos;
        entry.manyValues = option->get_expected_max() > 1;
        catalogue.options.push_back(entry);
    }
    return catalogue;
}

std::vector<RenderExample> RenderExamples() {
    // Arguments are split as a shell would pass them, without the program's name. The order
    // matters where one example continues another: the fourth colours the part.npy that the third
    // writes. Figures in the texts follow from the arguments and must change with them: 7088
    // pixels at 300 DPI are about 60 cm, a region from 0.4 to 0.6 is a fifth of the tile's width
    // and so five times closer, and 6x6 makes 36 quilts.
    return {
        {{"--seed", "0", "--info", "-o", "quilt.png"},
         "Grow the quilt of seed 0 as the program would, write its picture and print its "
         "figures."},
        {{"--deep", "--seed", "42", "--cells", "3544", "--iterations", "100000000000", "--progress",
          "--dpi", "300", "-o", "quilt.png"},
         "A smooth quilt for print, 60 cm wide at 300 DPI: 7088 pixels a side."},
        {{"--deep", "--seed", "42", "--iterations", "100000000000", "--counts", "part.npy"},
         "Grow the counts once and keep them..."},
        {{"--deep", "--merge", "part.npy", "--colours", "inferno", "--background", "transparent",
          "-o", "q2.png"},
         "...then colour them anew in seconds, without growing again."},
        {{"--deep", "--seed", "42", "--iterations", "10000000000", "--region", "0.4,0.1,0.6,0.3",
          "-o", "detail.png"},
         "A part of the tile, five times closer, as sharp as a whole picture of 2048 pixels."},
        {{"--deep", "--seed", "42", "--cells", "4096", "--iterations", "400000000000", "--threads",
          "4", "--trajectories-range", "0:256", "--counts", "part-1.npy"},
         "One of four parts of one picture, for another machine; --merge of the four counts "
         "files makes the picture a single run makes."},
        {{"--deep", "--session", "picture.png", "--seed", "0", "-o", "deep.png"},
         "A picture's own quilt grown deep, as the program's Deep Picture does."},
        {{"--sheet", "6x6", "--seed", "1", "-o", "sheet.png", "--sheet-index", "sheet.json"},
         "A contact sheet of 36 random quilts and its index."},
        {{"--seed", "0", "--loop", "255", "-o", "loop.gif"},
         "The picture as an animated GIF of one full turn of its colours."},
    };
}

}  // namespace mosaikon
