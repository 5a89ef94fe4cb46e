/*
 * Translates between the live quilt state and history entries, holding the state by reference so
 * that each call sees it as it is then and reopening an entry writes into it.
 */
#include "app/state_quilt_port.h"

#include <cstring>
#include <string_view>

#include "app/quilt_view.h"

namespace mosaikon {

std::optional<HistoryEntry> StateQuiltPort::ProgramEntry(std::int64_t when) const {
    const std::optional<QuiltFormValues> values = ReopenableForm(m_state);
    if (!values) {
        return std::nullopt;
    }
    // The length is capped at the array's size, so a name that fills it without a terminating zero
    // is not read past its end.
    const std::string_view name(m_state.m_szQuiltName,
                                ::strnlen(m_state.m_szQuiltName, sizeof m_state.m_szQuiltName));
    return HistoryEntryOf(*values, name, m_state.m_lQuiltNumber, when);
}

void StateQuiltPort::OpenProgramEntry(const HistoryEntry& entry) {
    ReopenQuiltForm(EntryForm(entry), entry.name, entry.number, m_state);
}

QImage StateQuiltPort::ProgramPicture() const {
    return m_state.m_bImageReady == 1 ? QuiltPicture(m_state) : QImage();
}

}  // namespace mosaikon
