// ProfileFile: the program's .INI profile, sections of key=value lines, kept in its own format.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace mosaikon {

class ProfileFile {
  public:
    // Reads the file; a missing or unreadable file leaves an empty profile (returns false).
    bool Load(const QString& path);
    // Writes the whole profile in one piece, so an interrupted write keeps the old file.
    bool Save(const QString& path) const;

    // Section and key names match without regard to case, so a profile edited by hand (a
    // "[settings]" line, say) is still read.
    QString GetString(const QString& section, const QString& key,
                      const QString& fallback = QString()) const;
    int GetInt(const QString& section, const QString& key, int fallback) const;
    // A value that would break the line format (a line break) is not stored.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    // Empties a section but keeps its place in the file.
    void ClearSection(const QString& section);

    // The file's text; a section without keys is left out.
    QString Text() const;
    void Parse(const QString& text);

  private:
    struct Section {
        QString name;
        std::vector<std::pair<QString, QString>> entries;
    };
    const Section* FindSection(const QString& name) const;
    Section& SectionFor(const QString& name);

    std::vector<Section> m_sections;
};

// The profile's place: the user's configuration folder, a file named after the program.
QString DefaultProfilePath();

}  // namespace mosaikon
