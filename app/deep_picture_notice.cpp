#include "app/deep_picture_notice.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/message_box.h"

namespace mosaikon {

namespace {

// A long path is cut in its middle, so that the status bar keeps its size.
constexpr int kMostLabelChars = 80;

}  // namespace

DeepPictureNotice::DeepPictureNotice(QWidget* parent)
    : QWidget(parent), m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(kDeepNoticeName);
    m_pLabel = new QLabel(this);
    m_pOpen = new QPushButton(QStringLiteral("Open Folder"), this);
    m_pOpen->setObjectName(QStringLiteral("openFolderButton"));
    // A button that looks like one, and a hand over it, so that no one takes it for text.
    m_pOpen->setCursor(Qt::PointingHandCursor);
    m_pOpen->setAutoDefault(false);
    m_pOpen->setToolTip(QStringLiteral("Show the folder in the file manager"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pLabel);
    layout->addWidget(m_pOpen);
    connect(m_pOpen, &QPushButton::clicked, this, &DeepPictureNotice::OpenFolder);
}

void DeepPictureNotice::Tell(const QString& path, const QString& what) {
    m_strPath = path;
    const QString text = what + QStringLiteral(" saved to ") + QDir::toNativeSeparators(path);
    const int most = m_pLabel->fontMetrics().averageCharWidth() * kMostLabelChars;
    m_pLabel->setText(m_pLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, most));
    m_pLabel->setToolTip(text);
    show();
}

QUrl DeepPictureNotice::FolderUrl() const {
    return QUrl::fromLocalFile(QFileInfo(m_strPath).absolutePath());
}

void DeepPictureNotice::OpenFolder() {
    if (m_strPath.isEmpty() || !m_opener) {
        return;
    }
    // Where the desktop has no file manager for folders nothing opens: the user is told where
    // the folder is instead of being left to wonder.
    if (!m_opener(FolderUrl())) {
        ShowAppMessage(window(),
                       QStringLiteral("The folder %1 could not be opened: no program is set up "
                                      "to show folders. Open it in a file manager of your own.")
                           .arg(QDir::toNativeSeparators(FolderUrl().toLocalFile())));
    }
}

}  // namespace mosaikon
