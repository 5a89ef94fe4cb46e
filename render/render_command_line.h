// mosaikon-render's command line in CLI11: every option once, in its group, with its check.
#pragma once

#include <string>
#include <vector>

#include <CLI/App.hpp>

#include "render/render_option_rules.h"
#include "render/render_options.h"

namespace mosaikon {

class RenderCommandLine {
  public:
    RenderCommandLine();
    RenderCommandLine(const RenderCommandLine&) = delete;
    RenderCommandLine& operator=(const RenderCommandLine&) = delete;

    // The options of one command line (the arguments after the program's name), each value
    // read by its check; throws CommandLineRefusal for the first thing refused. One object
    // reads any number of command lines, each as a new one would.
    const RenderOptions& Read(const std::vector<std::string>& args);

    std::string Help() const;
    // Every option as defined, for the pages and the completion made from them.
    const CLI::App& Definition() const { return m_app; }

  private:
    void AddQuiltGroup();
    void AddRunGroup();
    void AddOutputGroup();
    void AddDeepGroup();
    void AddMachinesGroup();
    void AddSheetGroup();
    void AddJourneyGroup();
    void RefuseUnknownOption() const;
    [[noreturn]] void RefuseMissingValue(const CLI::ArgumentMismatch& mismatch) const;
    void ReadByMeaning();

    RenderOptions m_options;
    // --iterations and --period as typed, until the whole command line tells whether they
    // are a run's or a deep picture's.
    std::string m_iterations, m_period;
    std::vector<std::string> m_countsGiven;  // every --counts, of which only one can be written
    CLI::App m_app;
    CLI::Option* m_deep = nullptr;
    std::vector<CLI::Option*> m_deepOptions;  // what only a deep picture takes, but --deep
};

}  // namespace mosaikon
