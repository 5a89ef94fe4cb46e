/*
 * Builds a fixed dialog: the constructor hands title, font and rectangle to TemplateDialog, then
 * adds an icon, a label with the built-in version and an OK button.
 */
#include "app/about_dlg.h"

namespace mosaikon {

CAboutDlg::CAboutDlg(QWidget* parent)
    : TemplateDialog(QStringLiteral("About MOSK"), DialogFont(QStringLiteral("MS Sans Serif"), 8),
                     QRect(34, 22, 217, 55), parent) {
    setObjectName(QStringLiteral("CAboutDlg"));
    AddIcon(11, 17);
    AddLabel(QStringLiteral("MOSAIKON Version %1").arg(QStringLiteral(MOSAIKON_VERSION)),
             QRect(40, 10, 119, 8));
    AddButton(kIdOk, QStringLiteral("OK"), QRect(176, 6, 32, 14), true);
}

}  // namespace mosaikon
