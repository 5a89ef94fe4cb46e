// CMoskDoc: the program's one document. It holds no data of its own; its title names the
// session in the main window's caption.
#pragma once

#include <QObject>
#include <QString>

namespace mosaikon {

// Title of a new document.
inline const QString kDefaultDocTitle = QStringLiteral("Mosaikon");

class CMoskDoc : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // A new, empty document: the Set Quilt dialog, then the default title.
    bool OnNewDocument();

    const QString& Title() const { return m_strTitle; }
    void SetTitle(const QString& title);
    // The session file the document was loaded from or saved to; empty for a new one.
    const QString& PathName() const { return m_strPathName; }
    void SetPathName(const QString& path);

  signals:
    void TitleChanged(const QString& title);

  private:
    QString m_strTitle = kDefaultDocTitle;
    QString m_strPathName;
};

}  // namespace mosaikon
