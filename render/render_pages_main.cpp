// Writes mosaikon-render's manual page, its bash completion or its options' reference, made
// from its option model, into a file (the build makes the first two; tools/render_reference.py
// puts the third into docs/render.md).
#include <fstream>
#include <iostream>
#include <string>

#include "render/render_option_pages.h"

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    std::string text;
    if (kind == "man") {
        text = mosaikon::RenderManPage(MOSAIKON_VERSION);
    } else if (kind == "bash") {
        text = mosaikon::RenderBashCompletion();
    } else if (kind == "zsh") {
        text = mosaikon::RenderZshCompletion();
    } else if (kind == "markdown") {
        text = mosaikon::RenderOptionsMarkdown();
    } else {
        std::cerr << "usage: mosaikon-render-pages man|bash|zsh|markdown FILE\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "mosaikon-render-pages: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
