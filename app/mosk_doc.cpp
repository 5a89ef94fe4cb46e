#include "app/mosk_doc.h"

#include <QFileInfo>

#include "app/mosk_app.h"

namespace mosaikon {

bool CMoskDoc::OnNewDocument() {
    m_strPathName.clear();
    TheApp().ChooseQuilt();
    SetTitle(kDefaultDocTitle);
    return true;
}

void CMoskDoc::SetTitle(const QString& title) {
    m_strTitle = title;
    emit TitleChanged(m_strTitle);
}

void CMoskDoc::SetPathName(const QString& path) {
    m_strPathName = path;
    SetTitle(QFileInfo(path).fileName());
}

}  // namespace mosaikon
