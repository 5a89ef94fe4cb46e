/*
 * Turns an argument list into a ParsedOptions: RenderCommandLine does the reading, and a
 * CommandLineRefusal it throws becomes the error text here instead of leaving Read.
 */
#include "render/render_options.h"

#include <memory>

#include "commands/quilt_form.h"
#include "render/render_command_line.h"

namespace mosaikon {

RenderOptionsReader::RenderOptionsReader() : m_commandLine(std::make_unique<RenderCommandLine>()) {}

// Defined here, where RenderCommandLine is a complete type, because unique_ptr cannot delete a
// type that is only declared.
RenderOptionsReader::~RenderOptionsReader() = default;

ParsedOptions RenderOptionsReader::Read(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    try {
        parsed.options = m_commandLine->Read(args);
    } catch (const CommandLineRefusal& refusal) {
        // The throw comes before the assignment, so the options keep their defaults.
        parsed.error = refusal.message;
        parsed.suggestHelp = refusal.suggestHelp;
    }
    return parsed;
}

void RenderOptions::TypeQuilt(const Quilt& quilt) {
    const QuiltFormValues v = FormOfQuilt(quilt);
    lambda = v.m_lambda;
    alpha = v.m_alpha;
    beta = v.m_beta;
    gamma = v.m_gamma;
    omega = v.m_omega;
    emm = v.m_emm;
    offset = v.m_offset != 0;
}

ParsedOptions ParseRenderOptions(const std::vector<std::string>& args) {
    return RenderOptionsReader().Read(args);
}

std::string RenderUsage() {
    return RenderCommandLine().Help();
}

}  // namespace mosaikon
