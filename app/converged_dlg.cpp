#include "app/converged_dlg.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace mosaikon {

CConvergedDlg::CConvergedDlg(QWidget* parent)
    : TemplateDialog(QString(), DialogFont(QStringLiteral("Arial"), 10), QRect(40, 40, 185, 66),
                     parent) {
    setObjectName(QStringLiteral("CConvergedDlg"));
    // A bordered pop-up without a title bar: the frame draws the border itself.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* border = new QFrame(this);
    border->setFrameStyle(QFrame::Box | QFrame::Plain);
    border->setGeometry(rect());
    m_okButton = AddButton(kIdOk, QStringLiteral("OK"), QRect(129, 6, 50, 14), true);
    QLabel* text = AddLabel(QString::fromLatin1(kConvergedText), QRect(4, 5, 111, 24));
    text->setObjectName(QStringLiteral("convergedText"));
    // A face wider than the template's would wrap the text onto a line the box has no room
    // for: the box then grows downwards, into the free space above the icon.
    const int needed = text->heightForWidth(text->width());
    if (needed > text->height()) {
        text->resize(text->width(), needed);
    }
    AddIcon(137, 31);
}

}  // namespace mosaikon
