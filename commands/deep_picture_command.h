// Quilt Deep Picture without its windows: what the dialog opens with, the order its values make
// of the quilt, the work started on it, and what the work's end tells the user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "commands/deep_picture_form.h"
#include "commands/deep_picture_task.h"
#include "engine/quilt_state.h"

namespace mosaikon {

enum class DeepPictureStatus {
    Started,  // the work runs on its own threads: follow it, then ask EndFailed of its outcome
    Refused,  // the values make no picture: the message says why, as a warning
    Failed,   // the order could not be handed to the work: the program's "Command failed."
};

struct DeepPictureStart {
    DeepPictureStatus status = DeepPictureStatus::Refused;
    std::string message;                    // when refused
    std::unique_ptr<DeepPictureTask> task;  // when started
};

// The picture the values order of the quilt as it stands now: the job from seed 0, the tone,
// the palette, the period, the density and the quilt's session in the file, on every core.
DeepPictureOrder DeepPictureOrderOf(const QuiltState& s, const DeepPictureValues& v);

// The Deep Picture dialog's preview: a small picture of the quilt, grown in well under a second
// on every core, whose counts the dialog tones in the colours chosen.
inline constexpr std::uint32_t kDeepPreviewCells = 128;
inline constexpr std::uint64_t kDeepPreviewTrajectories = 64;
inline constexpr std::uint64_t kDeepPreviewIterations = 4'000'000;
// Its counts, with no file; the quilt's palette copied (the order is made without drawing a
// palette of its own from the program's random numbers).
DeepPictureOrder DeepPreviewOrderOf(const Quilt& quilt, const PaletteTable& palette);
// The preview of the part `tile` of the tile, as a picture of the shown region is made: the
// preview `whole`'s quilt and steps grown in the part's finer grid, its picture as many pixels
// its longer side as the whole preview's.
DeepPictureOrder DeepRegionPreviewOrder(DeepPictureOrder whole, const TileRegion& tile);

// Why the order makes no picture, as the message says it; empty when it makes one.
std::string DeepPictureOrderRefusal(const DeepPictureOrder& order);

class DeepPictureCommand {
  public:
    // Why the quilt cannot be grown at all, told before the dialog opens; empty when it can.
    std::string QuiltRefusal(const Quilt& quilt) const;
    // The dialog's first values: the last ones taken, with the file named after the quilt
    // (`quiltName`, "Deep Picture" while it has none) in the folder of the last file, at
    // first in `home`; no region, which only the view being shown offers.
    DeepPictureValues Proposal(const std::string& quiltName, const std::string& home) const;
    // The dialog's values, kept for the next time, ordered of the quilt and started.
    DeepPictureStart Start(const QuiltState& s, const DeepPictureValues& values);
    // Whether the work's end is a failure to tell: a written or cancelled picture tells nothing.
    static bool EndFailed(const DeepTaskOutcome& outcome);
    // What a failed end tells, with the stop icon: what ran short and what to try in the
    // dialog, or the program's "Command failed." when the file failed.
    static std::string EndMessage(const DeepTaskOutcome& outcome);

    // The last colours and background, which the profile keeps from one start to the next.
    const DeepColourChoice& LastColour() const { return m_values.colour; }
    void TakeColour(DeepColourChoice colour) { m_values.colour = std::move(colour); }
    // The last file's bits a channel and supersampling, which the profile keeps too.
    unsigned LastDepth() const { return m_values.depth; }
    std::uint32_t LastSupersample() const { return m_values.supersample; }
    void TakePrint(unsigned depth, std::uint32_t supersample) {
        m_values.depth = depth;
        m_values.supersample = supersample;
    }
    // Whether the last picture's sparse cells were smoothed, which the profile keeps too.
    bool LastSmooth() const { return m_values.smooth; }
    void TakeSmooth(bool smooth) { m_values.smooth = smooth; }
    // The last tone and exposure, which the profile keeps too.
    Tone LastTone() const { return m_values.tone; }
    const ToneRange& LastRange() const { return m_values.range; }
    void TakeTone(Tone tone, const ToneRange& range) {
        m_values.tone = tone;
        m_values.range = range;
    }

  private:
    DeepPictureValues m_values;
};

}  // namespace mosaikon
