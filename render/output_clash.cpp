/*
 * Turns the options into two lists of paths, those written and those read, each path with the
 * words a message calls it by, and looks for two entries that SameFile takes for one file. An
 * output is compared with the outputs listed before it, then with the inputs. The first clash
 * found becomes the returned sentence and the search stops there; no clash gives an empty string.
 */
#include "render/output_clash.h"

#include <sys/stat.h>

#include <vector>

#include "io/counts_file.h"
#include "io/same_file.h"

namespace mosaikon {

namespace {

// A file of the command line, named as the user gave it.
struct NamedFile {
    std::string option;  // as "-o a.png", or "the sidecar a.npy.json of --counts a.npy"
    std::string path;
};

NamedFile Given(const std::string& option, const std::string& path) {
    return {option + " " + path, path};
}

// The file beside a counts file is listed too, though the user did not type its name: --counts
// a.npy with --save-session a.npy.json is a clash.
NamedFile SidecarOf(const std::string& option, const std::string& path) {
    const std::string sidecar = SidecarPathOf(path);
    return {"the sidecar " + sidecar + " of " + option + " " + path, sidecar};
}

std::vector<NamedFile> Outputs(const RenderOptions& o) {
    std::vector<NamedFile> files;
    for (const RenderOutput& output : o.outputs) {
        files.push_back(Given("-o", output.path));
    }
    if (o.saveSession) {
        files.push_back(Given("--save-session", *o.saveSession));
    }
    if (o.counts) {
        files.push_back(Given("--counts", *o.counts));
        files.push_back(SidecarOf("--counts", *o.counts));
    }
    if (o.sheetIndex) {
        files.push_back(Given("--sheet-index", *o.sheetIndex));
    }
    return files;
}

std::vector<NamedFile> Inputs(const RenderOptions& o) {
    std::vector<NamedFile> files;
    if (o.session) {
        files.push_back(Given("--session", *o.session));
    }
    for (const std::string& part : o.merge) {
        files.push_back(Given("--merge", part));
        files.push_back(SidecarOf("--merge", part));
    }
    if (o.colours && o.colours->kind == DeepColours::Kind::File) {
        files.push_back(Given("--colours", o.colours->name));
    }
    return files;
}

// A path that stat cannot read, such as an output not made yet, counts as no device and goes on to
// the comparisons.
bool Device(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

}  // namespace

std::string OutputClash(const RenderOptions& o) {
    const std::vector<NamedFile> outputs = Outputs(o);
    const std::vector<NamedFile> inputs = Inputs(o);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        if (Device(outputs[k].path)) {
            continue;
        }
        // Only earlier outputs are compared, so a pair is tested once and the message names the
        // two in the order of Outputs.
        for (std::size_t e = 0; e < k; ++e) {
            if (SameFile(outputs[e].path, outputs[k].path)) {
                return outputs[e].option + " and " + outputs[k].option +
                       " name one file: the second would write over the first";
            }
        }
        for (const NamedFile& input : inputs) {
            if (SameFile(input.path, outputs[k].path)) {
                return outputs[k].option + " names the file of " + input.option +
                       ": writing it would destroy what is read";
            }
        }
    }
    return {};
}

}  // namespace mosaikon
