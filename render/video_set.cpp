/*
 * Feeds the frames of one run to several video writers. Open fills the list, Add passes a frame
 * along it and Finish ends the writers. The writers report by text, where an empty one means
 * success; the first failure is printed and ends the call.
 */
#include "render/video_set.h"

namespace mosaikon {

namespace {

int Fail(std::ostream& err, int code, const std::string& message) {
    err << "mosaikon-render: " << message << '\n';
    return code;
}

}  // namespace

int VideoSet::Open(const std::vector<RenderOutput>& outputs, std::uint32_t width,
                   std::uint32_t height, double fps, std::ostream& err) {
    for (const RenderOutput& output : outputs) {
        if (output.kind != OutputKind::Video) {
            continue;
        }
        // An output of kind Video must have a name that VideoKindOfName knows, as the result is
        // read without a test.
        const VideoKind kind = *VideoKindOfName(output.path);
        if (std::string why = WhyNoVideo(kind); !why.empty()) {
            return Fail(err, 2, "-o " + output.path + ": " + why);
        }
        std::string why;
        std::unique_ptr<VideoWriter> writer =
            OpenVideoWriter(output.path, kind, width, height, fps, why);
        if (!writer) {
            return Fail(err, 1, "cannot write " + output.path + ": " + why);
        }
        m_writers.emplace_back(output.path, std::move(writer));
    }
    return 0;
}

int VideoSet::Add(const std::uint8_t* rgb, std::ostream& err) {
    for (auto& [path, writer] : m_writers) {
        // After a failure the writers before this one have the frame and those behind it do not,
        // so the videos are no longer in step.
        if (std::string why = writer->AddFrame(rgb); !why.empty()) {
            return Fail(err, 1, "cannot write " + path + ": " + why);
        }
    }
    return 0;
}

int VideoSet::Finish(std::ostream& err) {
    for (auto& [path, writer] : m_writers) {
        if (std::string why = writer->Finish(); !why.empty()) {
            return Fail(err, 1, "cannot write " + path + ": " + why);
        }
    }
    return 0;
}

}  // namespace mosaikon
