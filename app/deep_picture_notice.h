// DeepPictureNotice: the status bar's word on where the last deep picture (or colour loop) went,
// with a button that opens its folder and says so when the desktop cannot.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace mosaikon {

inline const QString kDeepNoticeName = QStringLiteral("deepPictureNotice");

class DeepPictureNotice : public QWidget {
    Q_OBJECT
  public:
    // Asks the desktop to show a folder; a test puts its own in place to see what is asked.
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit DeepPictureNotice(QWidget* parent = nullptr);

    // "WHAT saved to PATH" ("Deep picture saved to PATH"), and the button that opens PATH's
    // folder.
    void Tell(const QString& path, const QString& what = QStringLiteral("Deep picture"));
    void SetUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

    QLabel* Label() const { return m_pLabel; }
    QPushButton* OpenFolderButton() const { return m_pOpen; }
    // The folder the button opens.
    QUrl FolderUrl() const;

  private:
    void OpenFolder();

    QLabel* m_pLabel = nullptr;
    QPushButton* m_pOpen = nullptr;
    QString m_strPath;
    UrlOpener m_opener;
};

}  // namespace mosaikon
