// mosaikon-render's options as its command line defines them, with what a shell may offer for
// each value, and the examples the pages show: the manual page, the reference and the shell
// completion are made from it, so they list what the renderer reads.
#pragma once

#include <string>
#include <vector>

namespace mosaikon {

struct OptionEntry {
    std::string group;               // the heading --help shows it under
    std::vector<std::string> names;  // "-h", "--help": the short ones first
    std::string value;               // the value's name as --help shows it; empty for a flag
    std::string description;         // --help's text, its lines joined into one
    // What a shell offers for the value: these words, and file names that end in one of the
    // extensions (any file when `files` holds and the list is empty).
    std::vector<std::string> words;
    std::vector<std::string> extensions;
    bool files = false;
    bool manyValues = false;  // takes values up to the next option (--merge)
};

struct RenderExample {
    std::vector<std::string> args;  // after the program's name
    std::string what;
};

struct ExitStatus {
    int code;
    const char* meaning;  // "on success", "for a bad option", ...
};

// What the renderer's exit statuses mean, the lowest first.
const std::vector<ExitStatus>& RenderExitStatuses();

struct OptionCatalogue {
    std::string summary;  // what --help says the program does, lines joined
    // The paragraphs under the options in --help, but the exit statuses, lines joined.
    std::vector<std::string> notes;
    std::vector<OptionEntry> options;
};

OptionCatalogue RenderOptionCatalogue();

// Command lines that show the options at work, each one the renderer reads.
std::vector<RenderExample> RenderExamples();

}  // namespace mosaikon
