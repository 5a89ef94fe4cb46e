/*
 * Reads the render options through RenderCommandLine and turns a CommandLineRefusal into an error
 * text and a help hint in the result; other exceptions reach the caller.
 */
#include "commands/render_options.h"

#include <memory>

#include "commands/render_command_line.h"

namespace mosaikon {

RenderOptionsReader::RenderOptionsReader() : m_commandLine(std::make_unique<RenderCommandLine>()) {}

// Defaulted here, where RenderCommandLine is a complete type, which deleting it through its
// unique_ptr requires.
RenderOptionsReader::~RenderOptionsReader() = default;

ParsedOptions RenderOptionsReader::Read(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    try {
        parsed.options = m_commandLine->Read(args);
    } catch (const CommandLineRefusal& refusal) {
        parsed.error = refusal.message;
        parsed.suggestHelp = refusal.suggestHelp;
    }
    return parsed;
}

ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
    return RenderOptionsReader().Read(args);
}

std::string RenderUsage() {
    return RenderCommandLine().Help();
}

}  // namespace mosaikon
