/*
 * Keeps a short list of absolute paths in m_entries, newest at the front. Load and Save carry it
 * between memory and a profile section; Add and Remove change only memory, so a change lasts only
 * once Save has run.
 */
#include "app/recent_file_list.h"

#include <QFileInfo>

namespace mosaikon {

namespace {

QString KeyOf(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

}  // namespace

void RecentFileList::Load(const ProfileFile& profile) {
    m_entries.clear();
    for (int i = 0; i < kMaxEntries; ++i) {
        const QString path = profile.GetString(kSection, KeyOf(i));
        if (!path.isEmpty() && !m_entries.contains(path)) {
            m_entries.append(path);
        }
    }
}

void RecentFileList::Save(ProfileFile& profile) const {
    profile.ClearSection(kSection);
    int key = 0;
    for (const QString& path : m_entries) {
        // The key moves on only after a successful write: if the second path is refused, the third
        // takes File2 and the numbering has no gap.
        if (profile.WriteString(kSection, KeyOf(key), path)) {
            ++key;
        }
    }
}

void RecentFileList::Add(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_entries.removeAll(absolute);
    m_entries.prepend(absolute);
    while (m_entries.size() > kMaxEntries) {
        m_entries.removeLast();
    }
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < m_entries.size()) {
        m_entries.removeAt(index);
    }
}

}  // namespace mosaikon
