// mosaikon-render's manual page, its options' reference for the docs and its bash and zsh
// completion, each written from the option catalogue.
#pragma once

#include <string>

namespace mosaikon {

// The manual page in roff (man(7)), for the given version.
std::string RenderManPage(const std::string& version);

// The options, the exit statuses and the examples in Markdown.
std::string RenderOptionsMarkdown();

// A bash completion script: the options, their values' words and file names by extension.
std::string RenderBashCompletion();

// A zsh completion function (_mosaikon-render) of the same.
std::string RenderZshCompletion();

}  // namespace mosaikon
