// RecentFileList: the four session files opened or saved last, newest first, kept in the profile.
#pragma once

#include <QString>
#include <QStringList>

#include "app/profile_file.h"

namespace mosaikon {

class RecentFileList {
  public:
    static constexpr int kMaxEntries = 4;
    static inline const QString kSection = QStringLiteral("Recent File List");

    // Keys File1 to File4; an empty or missing key ends nothing, it is skipped.
    void Load(const ProfileFile& profile);
    // Rewrites the section with one key per entry, so dropped entries leave no stale key.
    void Save(ProfileFile& profile) const;

    // Puts the file at the front; an entry for the same file moves rather than repeats.
    void Add(const QString& path);
    void Remove(int index);

    const QStringList& Entries() const { return m_entries; }

  private:
    QStringList m_entries;
};

}  // namespace mosaikon
