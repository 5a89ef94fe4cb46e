/*
 * Turns the refusal a command line reader throws into an error text, so callers inspect a result.
 */
#include "commands/render_options.h"

#include "commands/render_command_line.h"

namespace mosaikon {

ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    RenderCommandLine commandLine;
    try {
        parsed.options = commandLine.Read(args);
    } catch (const CommandLineRefusal& refusal) {
        // The throw skipped the assignment, so the options keep their defaults.
        parsed.error = refusal.message;
        parsed.suggestHelp = refusal.suggestHelp;
    }
    return parsed;
}

std::string RenderUsage() {
    return RenderCommandLine().Help();
}

}  // namespace mosaikon
