// HistoryKeeper: the program's quilt history, its file, and the thumbnails taken from the view.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/quilt_history.h"
#include "history/quilt_history_writer.h"

class QWidget;

namespace mosaikon {

// The side of an entry's thumbnail, in pixels.
inline constexpr int kThumbnailSide = 64;

// The thumbnail of a picture: scaled to kThumbnailSide square, as a PNG in 256 colours at most,
// so that it stays within the history's bound on one thumbnail.
std::string ThumbnailPng(const QImage& picture);
// A thumbnail read back for showing; null unless it is a PNG of at most kThumbnailSide square.
QImage ThumbnailImage(const std::string& png);

// What the keeper asks of the program's quilt.
class HistoryQuiltPort {
  public:
    virtual ~HistoryQuiltPort() = default;
    // The program's quilt as an entry taken at `when`, or nothing when no OK of Set Quilt could
    // make it.
    virtual std::optional<HistoryEntry> ProgramEntry(std::int64_t when) const = 0;
    // The program's quilt becomes the entry's, as Set Quilt's OK with its values makes it, with
    // the entry's name and number.
    virtual void OpenProgramEntry(const HistoryEntry& entry) = 0;
    // The picture the program has composed of its quilt, or a null image while it has none.
    virtual QImage ProgramPicture() const = 0;
};

class HistoryKeeper : public QObject {
    Q_OBJECT
  public:
    explicit HistoryKeeper(HistoryQuiltPort& program);
    // The last change is written before the keeper goes.
    ~HistoryKeeper() override;

    // Reads the history at `path` (empty: no file, the history lasts as long as the program).
    // A damaged file is set aside; the message for the user is returned, else an empty text.
    QString Load(const QString& path);
    const QuiltHistory& History() const { return m_history; }
    const QString& Path() const { return m_strPath; }

    // The program's quilt is the one to record now. A quilt that no OK of Set Quilt could make
    // is not kept; Back then leads to the newest entry. With `writeNow` false the file waits
    // for the next change or the end: the automatic restarts of a collapsing run are many.
    void Record(bool writeNow = true);
    // Each opens an entry as the program's quilt; false when there is none to open.
    bool Back();
    bool Forward();
    bool Open(std::size_t index);
    bool ToggleFavourite(std::size_t index);

    // After every paint of `view` that composes the picture, the current entry takes the
    // picture as its thumbnail; it goes into the file with the next write.
    void Watch(QWidget* view);
    void TakeThumbnail(const QImage& picture);
    // What the window shows of a quilt: a picture grown for it that the view paints in place
    // of its own tiles (Deep View's), or a null image.
    using ShownPictureOf = std::function<QImage(const Quilt&)>;
    void SetShownPicture(ShownPictureOf source) { m_shownPictureOf = std::move(source); }
    // The current entry takes the picture the window shows of its quilt as its thumbnail, if
    // it shows one it has not taken yet. Done before the program leaves the entry, before the
    // history is shown and before the program ends.
    void KeepShownPicture();
    // Hands the history to the writer's thread if anything has changed since it last did; the
    // window goes on at once. What other programs wrote to the file meanwhile comes into this
    // history as each write ends, taken in here and by Flush.
    void SaveIfChanged();
    // Returns once everything handed to the writer is in the file, what other programs wrote
    // taken in.
    void Flush();

  signals:
    // Any change of the entries or the cursor.
    void Changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool OpenEntry(const HistoryEntry* entry);
    void Changes(bool writeNow);
    // Merges what the last write found in the file into the history; true when it did.
    bool TakeInWritten();

    HistoryQuiltPort& m_program;
    QuiltHistory m_history;
    // What this program last knew the file to hold: the merge's base for the next write, as
    // the writer's write number m_nSeen left it.
    QuiltHistory m_base;
    std::uint64_t m_nSeen = 0;
    QString m_strPath;
    std::unique_ptr<HistoryWriter> m_pWriter;
    QWidget* m_pView = nullptr;
    bool m_bUnsaved = false;
    ShownPictureOf m_shownPictureOf;
    // The picture last taken by KeepShownPicture, so that the same one is not packed twice.
    qint64 m_nKeptPicture = 0;
};

}  // namespace mosaikon
