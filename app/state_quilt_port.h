// StateQuiltPort: the history's questions about the program's quilt, answered from its state.
#pragma once

#include "app/history_keeper.h"
#include "engine/quilt_state.h"

namespace mosaikon {

class StateQuiltPort final : public HistoryQuiltPort {
  public:
    explicit StateQuiltPort(QuiltState& state) : m_state(state) {}

    std::optional<HistoryEntry> ProgramEntry(std::int64_t when) const override;
    void OpenProgramEntry(const HistoryEntry& entry) override;
    QImage ProgramPicture() const override;

  private:
    QuiltState& m_state;
};

}  // namespace mosaikon
