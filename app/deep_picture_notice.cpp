/*
 * Shows one line of text about a saved picture beside a flat button; Tell keeps the path, and
 * pressing the button derives the folder from that kept path and hands it to the opener, the
 * desktop's by default.
 */
#include "app/deep_picture_notice.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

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
    m_pOpen->setFlat(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pLabel);
    layout->addWidget(m_pOpen);
    connect(m_pOpen, &QPushButton::clicked, this, &DeepPictureNotice::OpenFolder);
}

void DeepPictureNotice::Tell(const QString& path) {
    m_strPath = path;
    const QString text = QStringLiteral("Deep picture saved to ") + QDir::toNativeSeparators(path);
    const int most = m_pLabel->fontMetrics().averageCharWidth() * kMostLabelChars;
    // Only the label is cut; the width allowed follows the label's own font, and the tooltip keeps
    // the full text.
    m_pLabel->setText(m_pLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, most));
    m_pLabel->setToolTip(text);
    show();
}

QUrl DeepPictureNotice::FolderUrl() const {
    return QUrl::fromLocalFile(QFileInfo(m_strPath).absolutePath());
}

void DeepPictureNotice::OpenFolder() {
    // Empty until the first Tell, when there is no folder to open; an empty opener is skipped
    // because calling it would throw.
    if (!m_strPath.isEmpty() && m_opener) {
        m_opener(FolderUrl());
    }
}

}  // namespace mosaikon
