/*
 * Turns the option catalogue into four texts: a roff manual page, a Markdown reference, a bash
 * completion script and a zsh one. Each public function fetches the catalogue anew, walks its
 * options in order and returns one string, so no state is kept here between calls. The helpers in
 * the unnamed namespace do the quoting, and each fits one target only: text escaped for roff would
 * be wrong in a shell script. Control flows one way, from catalogue entry to helper to page, so a
 * new option needs no change here unless its value is completed in a new manner.
 */
#include "render/render_option_pages.h"

#include <set>

#include "render/render_option_catalogue.h"

namespace mosaikon {

namespace {

// Goes into the example commands only. The manual page and both scripts spell the name out in
// their own text, so a rename has to change those too.
constexpr const char* kProgram = "mosaikon-render";
// The group of the options given no heading of their own (--help, --version).
constexpr const char* kGeneralGroup = "Options";

// Text set as roff: backslashes and minus signs escaped, no line taken for a request.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // "\&" prints nothing but moves the character off the line's start. Only the start of the
    // whole text is looked at, so a text of several lines must not begin a later one with either
    // character; WrappedCommand's further lines begin with spaces.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// The font escapes go around text that Roff has already treated; run through Roff themselves,
// their backslashes would be printed. The names "-h" and "--help" become "\fB\-h\fR,
// \fB\-\-help\fR".
std::string ManOption(const OptionEntry& entry) {
    std::string line;
    for (const std::string& name : entry.names) {
        line += (line.empty() ? "" : ", ") + ("\\fB" + Roff(name) + "\\fR");
    }
    if (!entry.value.empty()) {
        line += " \\fI" + Roff(entry.value) + "\\fR";
    }
    return line;
}

// The command in short lines, each but the last ending in a backslash.
std::string WrappedCommand(const RenderExample& example) {
    // `text` is the whole command, `line` a copy of its current line, kept to measure it.
    std::string text = kProgram, line = kProgram;
    for (const std::string& arg : example.args) {
        // An option's value stays beside it.
        const bool value = arg.empty() || arg.front() != '-';
        // With 35 characters on the line, "--iterations" makes 35 + 1 + 12 = 48 and stays; with 36
        // it would wrap. Values are not measured, so a line may run past 48.
        if (!value && line.size() + 1 + arg.size() > 48) {
            text += " \\\n   ";
            // Three spaces, and the one put before every argument, indent the further lines by
            // four.
            line = "   ";
        }
        text += ' ' + arg;
        line += ' ' + arg;
    }
    return text;
}

std::string Names(const OptionEntry& entry) {
    std::string line;
    for (const std::string& name : entry.names) {
        line += (line.empty() ? "" : ", ") + name;
    }
    return line;
}

// A bash word list, quoted for the script: every word here is letters, digits and '-'.
std::string WordList(const std::vector<std::string>& words) {
    std::string list;
    for (const std::string& word : words) {
        list += (list.empty() ? "" : " ") + word;
    }
    // An empty list gives '', which still passes an argument; _mosaikon_render_files reads it as
    // "any file".
    return "'" + list + "'";
}

// A description cut to its first clause, for the one line zsh shows beside an option.
std::string ShortDescription(const std::string& description) {
    // Without "; " find returns npos, and substr then keeps the whole text.
    std::string text = description.substr(0, description.find("; "));
    if (text.size() > 70) {
        // Cuts at the last space at or before index 67, so at most 67 characters and the three
        // dots make 70. A text with no space there is cut inside its word.
        const std::size_t cut = text.rfind(' ', 67);
        text = text.substr(0, cut == std::string::npos ? 67 : cut) + "...";
    }
    return text;
}

// Text inside a single-quoted option description of _arguments: its brackets and colons taken
// literally.
std::string ZshText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\'') {
            // A single-quoted string cannot hold a quote: this closes it, adds an escaped quote
            // and opens it again.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out;
}

// "_files -g '*.(npy|json)(-.)'": the files of those extensions, and folders to reach them.
std::string ZshFiles(const std::vector<std::string>& extensions) {
    if (extensions.empty()) {
        return "_files";
    }
    std::string list;
    for (const std::string& extension : extensions) {
        list += (list.empty() ? "" : "|") + extension;
    }
    // "(#i)" lets the extension match in either case, and "(-.)" keeps plain files, links to them
    // included. The pattern is in double quotes because the whole action ends up inside a
    // single-quoted argument.
    return "_files -g \"*.(#i)(" + list + ")(-.)\"";
}

// The action of an option's value; a value of words and files gets a function of its own,
// added to `functions`.
std::string ZshValueAction(const OptionEntry& entry, std::string& functions) {
    std::string words;
    for (const std::string& word : entry.words) {
        words += (words.empty() ? "" : " ") + word;
    }
    if (!entry.words.empty() && entry.files) {
        // Named after the option's last name, the long one where there are both. "--colours" would
        // give "_mosaikon_render__colours", as each '-' becomes '_'.
        std::string name = "_mosaikon_render" + entry.names.back();
        for (char& c : name) {
            c = c == '-' ? '_' : c;
        }
        functions += name + "() {\n  _alternative 'words:" + entry.value + ":(" + words +
                     ")' 'files:file:" + ZshFiles(entry.extensions) + "'\n}\n\n";
        return name;
    }
    if (!entry.words.empty()) {
        return "(" + words + ")";
    }
    if (entry.files) {
        return ZshFiles(entry.extensions);
    }
    // A single space tells _arguments that a value is due but that there is nothing to offer for
    // it.
    return " ";
}

}  // namespace

std::string RenderManPage(const std::string& version) {
    const OptionCatalogue catalogue = RenderOptionCatalogue();
    std::string page;
    page += ".TH MOSAIKON\\-RENDER 1 \"\" \"mosaikon " + Roff(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\n";
    page += "mosaikon\\-render \\- grow a quilt fractal without a window and write its pictures\n";
    page += ".SH SYNOPSIS\n";
    page += ".B mosaikon\\-render\n";
    page += "[\\fIOPTION\\fR]...\n";
    page += ".SH DESCRIPTION\n";
    page += Roff(catalogue.summary) + "\n";
    for (const std::string& note : catalogue.notes) {
        page += ".PP\n" + Roff(note) + "\n";
    }
    page += ".SH OPTIONS\n";
    page +=
        "Options take their value as the next argument or after \"=\" (\\fB\\-\\-seed=5\\fR); "
        "\\fB\\-o\\fR takes the next argument only.\n";
    // A heading is written whenever the group changes, so the entries of a group must stand
    // together in the catalogue or its heading comes twice. The general group gets none: its
    // options belong first, since after another group they would read as part of it.
    std::string group;
    for (const OptionEntry& entry : catalogue.options) {
        if (entry.group != group) {
            group = entry.group;
            page += group == kGeneralGroup ? "" : ".SS \"" + Roff(group) + "\"\n";
        }
        page += ".TP\n" + ManOption(entry) + "\n" + Roff(entry.description) + "\n";
    }
    page += ".SH EXIT STATUS\n";
    for (const ExitStatus& status : RenderExitStatuses()) {
        page += ".TP\n.B " + std::to_string(status.code) + "\n" + Roff(status.meaning) + "\n";
    }
    page += ".SH EXAMPLES\n";
    for (const RenderExample& example : RenderExamples()) {
        // Roff comes after the wrapping, so that the backslashes ending the lines are printed and
        // not read as escapes; .EX keeps the line breaks.
        page += Roff(example.what) + "\n.PP\n.RS\n.EX\n" + Roff(WrappedCommand(example)) +
                "\n.EE\n.RE\n.PP\n";
    }
    page += ".SH SEE ALSO\n";
    page += ".BR mosaikon (1)\n";
    return page;
}

// Catalogue text goes in as it is, without escaping, and names and values stand between backticks.
// Groups are handled as in RenderManPage, but the general one has a heading here.
std::string RenderOptionsMarkdown() {
    const OptionCatalogue catalogue = RenderOptionCatalogue();
    std::string text;
    std::string group;
    for (const OptionEntry& entry : catalogue.options) {
        if (entry.group != group) {
            group = entry.group;
            text += "\n### " + (group == kGeneralGroup ? "General" : group) + "\n\n";
        }
        text += "- `" + Names(entry) + (entry.value.empty() ? "" : " " + entry.value) +
                "`: " + entry.description + "\n";
    }
    text += "\n### Exit status\n\n";
    for (const ExitStatus& status : RenderExitStatuses()) {
        text += "- " + std::to_string(status.code) + " " + status.meaning + "\n";
    }
    text += "\n### Examples\n";
    for (const RenderExample& example : RenderExamples()) {
        text += "\n" + example.what + "\n\n```sh\n" + WrappedCommand(example) + "\n```\n";
    }
    return text;
}

std::string RenderBashCompletion() {
    const OptionCatalogue catalogue = RenderOptionCatalogue();
    std::vector<std::string> names;
    std::string cases;
    std::vector<std::string> many;
    for (const OptionEntry& entry : catalogue.options) {
        std::string pattern;
        for (const std::string& name : entry.names) {
            // Collected before flags are skipped below, so that flags are offered among the names
            // too.
            names.push_back(name);
            pattern += (pattern.empty() ? "" : "|") + name;
        }
        if (entry.manyValues) {
            many.push_back(entry.names.back());
        }
        if (entry.value.empty()) {
            continue;
        }
        cases += "        " + pattern + ")\n";
        if (!entry.words.empty()) {
            cases += "            _mosaikon_render_words " + WordList(entry.words) + "\n";
        }
        if (entry.files) {
            cases += "            _mosaikon_render_files " + WordList(entry.extensions) + "\n";
        }
        // Every option with a value returns here, even one with neither words nor files: nothing
        // is offered, rather than option names in the value's place.
        cases += "            return ;;\n";
    }
    std::string script;
    script +=
        "# bash completion for mosaikon-render, made from its options: the options, the words\n"
        "# their values take (colour maps, tones, backgrounds) and file names by extension.\n\n";
    // `cur` is not passed in: bash shows a function the locals of its caller, here
    // _mosaikon_render. Both helpers add to COMPREPLY, so an option with words and files can call
    // one after the other.
    script +=
        "_mosaikon_render_words()\n{\n"
        "    local IFS=$' \\t\\n' word\n"
        "    for word in $(compgen -W \"$1\" -- \"$cur\"); do COMPREPLY+=(\"$word\"); done\n"
        "}\n\n";
    script +=
        "# Folders, and the files whose name ends in one of the extensions (any file when none "
        "is given).\n";
    // The loop reads from a process substitution, not a pipe: a pipe would run it in a subshell
    // and lose what it adds to COMPREPLY. The name is put in lower case before the comparison, so
    // the catalogue's extensions must be lower case.
    script +=
        "_mosaikon_render_files()\n{\n"
        "    local -a extensions\n"
        "    local name extension\n"
        "    read -ra extensions <<< \"$1\"\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    while IFS= read -r name; do\n"
        "        [[ -n $name ]] || continue\n"
        "        if [[ -d $name || ${#extensions[@]} -eq 0 ]]; then\n"
        "            COMPREPLY+=(\"$name\")\n"
        "            continue\n"
        "        fi\n"
        "        for extension in \"${extensions[@]}\"; do\n"
        "            if [[ ${name,,} == *.\"$extension\" ]]; then\n"
        "                COMPREPLY+=(\"$name\")\n"
        "                break\n"
        "            fi\n"
        "        done\n"
        "    done < <(compgen -f -- \"$cur\")\n"
        "}\n\n";
    script +=
        "_mosaikon_render()\n{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    COMPREPLY=()\n"
        "    case $prev in\n" +
        cases + "    esac\n";
    // Comes after the case on $prev, so a word that follows an option with a value is completed as
    // that value even when it starts with '-'.
    script +=
        "    if [[ $cur == -* ]]; then\n"
        "        _mosaikon_render_words " +
        WordList(names) + "\n        return\n    fi\n";
    // An option of many values takes files up to the next option.
    for (const std::string& name : many) {
        // Always found, since `many` was filled from the last names in this same catalogue.
        const OptionEntry* entry = nullptr;
        for (const OptionEntry& e : catalogue.options) {
            if (e.names.back() == name) {
                entry = &e;
            }
        }
        // Walks back from the word before the cursor. In "mosaikon-render --deep --merge a.npy
        // b.npy" with a sixth word begun, k goes 4, 3, 2 and meets --merge, so files are offered.
        // The name is tested before the break, as it starts with '-' itself; another option met
        // first ends the walk.
        script +=
            "    local k\n"
            "    for ((k = COMP_CWORD - 1; k > 0; k--)); do\n"
            "        if [[ ${COMP_WORDS[k]} == " +
            name +
            " ]]; then\n"
            "            _mosaikon_render_files " +
            WordList(entry->extensions) +
            "\n"
            "            return\n"
            "        fi\n"
            "        [[ ${COMP_WORDS[k]} == -* ]] && break\n"
            "    done\n";
    }
    script += "}\n\ncomplete -F _mosaikon_render mosaikon-render\n";
    return script;
}

std::string RenderZshCompletion() {
    const OptionCatalogue catalogue = RenderOptionCatalogue();
    // ZshValueAction adds to `functions` while `described` grows, and the script prints the
    // functions first, so that they exist when _arguments calls them.
    std::string functions, described;
    for (const OptionEntry& entry : catalogue.options) {
        std::string option;
        if (entry.names.size() > 1) {
            std::string all, braces;
            for (const std::string& name : entry.names) {
                all += (all.empty() ? "" : " ") + name;
                braces += (braces.empty() ? "" : ",") + name;
            }
            // "-h" and "--help" give '(-h --help)'{-h,--help}' and leave the last quote open for
            // the description. The list in parentheses stops zsh from offering one name once the
            // other is given.
            option = "'(" + all + ")'{" + braces + "}'";
        } else {
            // -o takes the next argument only and may be given again; the others take it
            // after "=" too.
            const bool repeated = entry.names.front() == "-o";
            option = std::string("'") + (repeated ? "*" : "") + entry.names.front() +
                     (entry.value.empty() || repeated ? "" : "=");
        }
        option += '[';
        option += ZshText(ShortDescription(entry.description));
        option += ']';
        if (!entry.value.empty()) {
            const std::string action = ZshValueAction(entry, functions);
            // ":*-*:" makes _arguments take every word up to one that matches "-*" as a value; a
            // plain ":" takes one.
            option += (entry.manyValues ? ":*-*:" : ":") + ZshText(entry.value) + ":" + action;
        }
        // Closes the quote that both branches above left open.
        described += " \\\n  " + option + "'";
    }
    return "#compdef mosaikon-render\n"
           "# zsh completion for mosaikon-render, made from its options: the options, the words\n"
           "# their values take (colour maps, tones, backgrounds) and file names by "
           "extension.\n\n" +
           functions + "_arguments -s" + described + "\n";
}

}  // namespace mosaikon
