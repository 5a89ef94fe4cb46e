/*
 * Keeps the sections and their entries in memory, in file order, and turns them into text and
 * back. Load and Save put file handling around Parse and Text; nothing written reaches the disk
 * before Save. Lookups use FindSection, which changes nothing, while parsing, writing and clearing
 * use SectionFor, which appends a missing section. Comments and lines that are neither section nor
 * key are dropped by Parse, so a load and a save remove them from the file.
 */
#include "app/profile_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace mosaikon {

namespace {

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool ProfileFile::Load(const QString& path) {
    m_sections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    Parse(QString::fromUtf8(file.readAll()));
    return true;
}

bool ProfileFile::Save(const QString& path) const {
    // QSaveFile creates no folders, so a first save needs this. The result is not looked at: a
    // folder that could not be made shows as a failed open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = Text().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // Until the commit the bytes lie in a temporary file; a failed commit also returns false.
    return file.commit();
}

void ProfileFile::Parse(const QString& text) {
    m_sections.clear();
    // Points into m_sections, which may move when it grows. It stays valid because only SectionFor
    // adds sections here, and its result replaces the pointer at once.
    Section* current = nullptr;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Trimming also takes off the '\r' of files with CRLF line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A section name that occurs twice leads back to the first section, so the entries of
            // both are merged.
            current = &SectionFor(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        // The first '=' divides the line: "a=b=c" gives key "a" and value "b=c". A line without
        // '=' (-1) or with nothing before it (0) is skipped, as is one ahead of the first section.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (current == nullptr || eq <= 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool replaced = false;
        for (auto& entry : current->entries) {
            if (SameName(entry.first, key)) {
                replaced = true;  // the first of two equal keys wins, as a lookup would find it
                break;
            }
        }
        if (!replaced) {
            current->entries.emplace_back(key, value);
        }
    }
}

QString ProfileFile::Text() const {
    QString out;
    for (const Section& section : m_sections) {
        if (section.entries.empty()) {
            continue;
        }
        // A blank line goes between written sections only; skipped empty ones leave no gap.
        if (!out.isEmpty()) {
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('[') + section.name + QLatin1String("]\n");
        for (const auto& [key, value] : section.entries) {
            out += key + QLatin1Char('=') + value + QLatin1Char('\n');
        }
    }
    return out;
}

const ProfileFile::Section* ProfileFile::FindSection(const QString& name) const {
    for (const Section& section : m_sections) {
        if (SameName(section.name, name)) {
            return &section;
        }
    }
    return nullptr;
}

ProfileFile::Section& ProfileFile::SectionFor(const QString& name) {
    for (Section& section : m_sections) {
        if (SameName(section.name, name)) {
            return section;
        }
    }
    // Adding may move all sections, so references returned earlier must not be used after this.
    m_sections.push_back(Section{name, {}});
    return m_sections.back();
}

QString ProfileFile::GetString(const QString& section, const QString& key,
                               const QString& fallback) const {
    if (const Section* found = FindSection(section)) {
        for (const auto& entry : found->entries) {
            if (SameName(entry.first, key)) {
                return entry.second;
            }
        }
    }
    // Reached when the section or the key is missing; a key stored with an empty value returns
    // that empty text instead.
    return fallback;
}

int ProfileFile::GetInt(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    // A missing key gives an empty string, which toInt refuses just as it does "12px" or a number
    // too large for int, so all of these end in the fallback.
    const int value = GetString(section, key).toInt(&ok);
    return ok ? value : fallback;
}

bool ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
        return false;
    }
    // Looked up only after the value is accepted, so a refused write adds no section.
    Section& target = SectionFor(section);
    for (auto& entry : target.entries) {
        if (SameName(entry.first, key)) {
            // The entry keeps its place and the spelling of its key.
            entry.second = value;
            return true;
        }
    }
    target.entries.emplace_back(key, value);
    return true;
}

void ProfileFile::ClearSection(const QString& section) {
    SectionFor(section).entries.clear();
}

QString DefaultProfilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    return QDir(folder).filePath(QStringLiteral("mosaikon.INI"));
}

}  // namespace mosaikon
