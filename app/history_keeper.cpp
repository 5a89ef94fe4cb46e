#include "app/history_keeper.h"

#include <QBuffer>
#include <QEvent>
#include <QImageReader>
#include <QWidget>
#include <ctime>

#include "app/quilt_view.h"
#include "history/quilt_history_file.h"

namespace mosaikon {

std::string ThumbnailPng(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    const QImage small =
        picture.convertToFormat(QImage::Format_RGB32)
            .scaled(kThumbnailSide, kThumbnailSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!small.save(&buffer, "PNG")) {
        return {};
    }
    return bytes.toStdString();
}

QImage ThumbnailImage(const std::string& png) {
    if (png.empty()) {
        return QImage();
    }
    QByteArray bytes = QByteArray::fromStdString(png);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    // The file is not to be trusted: its header is looked at before any picture is made.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kThumbnailSide || size.height() > kThumbnailSide) {
        return QImage();
    }
    return reader.read();
}

HistoryKeeper::HistoryKeeper(HistoryQuiltPort& program) : m_program(program) {}

HistoryKeeper::~HistoryKeeper() {
    SaveIfChanged();
}

QString HistoryKeeper::Load(const QString& path) {
    m_strPath = path;
    m_pWriter.reset();
    if (path.isEmpty()) {
        return QString();
    }
    m_pWriter = std::make_unique<HistoryWriter>(path.toStdString());
    HistoryLoad load = LoadHistory(path.toStdString());
    m_history = std::move(load.history);
    m_base = m_history;
    m_nSeen = 0;
    emit Changed();
    if (!load.damaged) {
        return QString();
    }
    if (load.setAside.empty()) {
        // Writing now would destroy the file that could not be moved out of the way.
        m_strPath.clear();
        m_pWriter.reset();
    }
    return QString::fromStdString(HistoryDamagedMessage(path.toStdString(), load));
}

void HistoryKeeper::Changes(bool writeNow) {
    m_bUnsaved = true;
    if (writeNow) {
        SaveIfChanged();
    }
    emit Changed();
}

void HistoryKeeper::Record(bool writeNow) {
    KeepShownPicture();
    std::optional<HistoryEntry> entry = m_program.ProgramEntry(std::time(nullptr));
    if (entry) {
        m_history.Record(std::move(*entry));
    } else {
        m_history.Detach();
    }
    Changes(writeNow);
}

bool HistoryKeeper::OpenEntry(const HistoryEntry* entry) {
    if (entry == nullptr) {
        return false;
    }
    // A copy: the entry lives in the history, and nothing may pull it away meanwhile.
    const HistoryEntry opened = *entry;
    m_program.OpenProgramEntry(opened);
    Changes(true);
    return true;
}

bool HistoryKeeper::Back() {
    KeepShownPicture();
    return OpenEntry(m_history.Back());
}

bool HistoryKeeper::Forward() {
    KeepShownPicture();
    return OpenEntry(m_history.Forward());
}

bool HistoryKeeper::Open(std::size_t index) {
    KeepShownPicture();
    return OpenEntry(m_history.Open(index));
}

bool HistoryKeeper::ToggleFavourite(std::size_t index) {
    if (!m_history.ToggleFavourite(index)) {
        return false;
    }
    Changes(true);
    return true;
}

void HistoryKeeper::Watch(QWidget* view) {
    if (m_pView != nullptr) {
        m_pView->removeEventFilter(this);
    }
    m_pView = view;
    if (view != nullptr) {
        view->installEventFilter(this);
    }
}

bool HistoryKeeper::eventFilter(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<CMoskView*>(watched);
    if (view != nullptr && event->type() == QEvent::Paint && view->m_bRebuild == 1) {
        // The picture is composed in this paint: it is taken once the paint is over, and only
        // if the quilt is still the one it was composed for.
        const HistoryEntry* current = m_history.Current();
        if (current != nullptr) {
            HistoryEntry shown;
            shown.quilt = current->quilt;
            shown.size = current->size;
            QMetaObject::invokeMethod(
                this,
                [this, shown] {
                    const HistoryEntry* now = m_history.Current();
                    if (now != nullptr && SameQuilt(*now, shown)) {
                        if (const QImage picture = m_program.ProgramPicture(); !picture.isNull()) {
                            TakeThumbnail(picture);
                        }
                    }
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void HistoryKeeper::TakeThumbnail(const QImage& picture) {
    if (m_history.SetThumbnail(ThumbnailPng(picture))) {
        // A picture grown in Deep View, shown in place of this one, is taken again after it.
        m_nKeptPicture = 0;
        Changes(false);
    }
}

void HistoryKeeper::KeepShownPicture() {
    const HistoryEntry* current = m_history.Current();
    if (current == nullptr || !m_shownPictureOf) {
        return;
    }
    const QImage shown = m_shownPictureOf(current->quilt);
    if (shown.isNull() || shown.cacheKey() == m_nKeptPicture) {
        return;
    }
    m_nKeptPicture = shown.cacheKey();
    if (m_history.SetThumbnail(ThumbnailPng(shown))) {
        // Written with the change that follows, or at the end.
        m_bUnsaved = true;
    }
}

bool HistoryKeeper::TakeInWritten() {
    if (!m_pWriter) {
        return false;
    }
    const HistoryWriter::WrittenList written = m_pWriter->WrittenAfter(m_nSeen);
    if (written.empty()) {
        return false;
    }
    HistoryWriter::TakeIn(written, m_history, m_base, m_nSeen);
    return true;
}

void HistoryKeeper::SaveIfChanged() {
    if (!m_bUnsaved || !m_pWriter) {
        return;
    }
    TakeInWritten();
    // Each write is the whole history: one that fails is made good by the next.
    m_pWriter->Write(m_history, m_base, m_nSeen);
    m_bUnsaved = false;
}

void HistoryKeeper::Flush() {
    if (!m_pWriter) {
        return;
    }
    m_pWriter->Flush();
    if (TakeInWritten()) {
        emit Changed();
    }
}

}  // namespace mosaikon
