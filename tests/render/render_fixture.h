// A renderer run in this process, and what it wrote, for the tests of render/.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/render_run.h"

namespace mosaikon::testing {

struct RenderRun {
    int code;
    std::string out;
    std::string err;

    // The --info lines, key to value.
    std::map<std::string, std::string> Info() const {
        std::map<std::string, std::string> info;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t colon = line.find(": ");
            info[line.substr(0, colon)] = line.substr(colon + 2);
        }
        return info;
    }
    double Real(const std::string& key) const { return std::stod(Info().at(key)); }
};

// `terminal` tells the renderer its standard error is a terminal, which --progress needs.
inline RenderRun Render(const std::vector<std::string>& args, bool terminal = false) {
    std::ostringstream out, err;
    const int code = RenderMain(args, {out, err, terminal});
    return {code, out.str(), err.str()};
}

// The same with --deep in front: a deep picture's run.
inline RenderRun RenderDeep(std::vector<std::string> args, bool terminal = false) {
    args.insert(args.begin(), "--deep");
    return Render(args, terminal);
}

inline std::vector<std::string> Join(std::vector<std::string> a,
                                     const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace mosaikon::testing
