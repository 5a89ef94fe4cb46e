// The videos a run writes, side by side, each fed the same frames.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "io/video_writer.h"
#include "render/render_options.h"

namespace mosaikon {

class VideoSet {
  public:
    // Opens a writer for each video among the outputs. Returns 0, or 1 with the message gone
    // to `err` when one cannot be written (2 when this build writes no such file).
    int Open(const std::vector<RenderOutput>& outputs, std::uint32_t width, std::uint32_t height,
             double fps, std::ostream& err);
    bool empty() const { return m_writers.empty(); }
    // The next frame, RGB, to every video; 0 or 1 as Open.
    int Add(const std::uint8_t* rgb, std::ostream& err);
    // Ends every video and puts it in place; 0 or 1 as Open. Videos not finished are removed
    // when the set goes.
    int Finish(std::ostream& err);

  private:
    std::vector<std::pair<std::string, std::unique_ptr<VideoWriter>>> m_writers;
};

}  // namespace mosaikon
