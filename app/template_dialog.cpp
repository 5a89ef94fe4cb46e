/*
 * Builds dialogs from positions in dialog units and ties each control to its template ID through
 * its object name. The Add methods set that name, and the lookups, the text helpers and
 * ShowFailure find the control again by it, so no table of controls is kept. The constructor has
 * to settle the units before a derived class adds controls, because each position is converted as
 * the control is made.
 */
#include "app/template_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_icon.h"
#include "app/message_box.h"

namespace mosaikon {

// The one place that forms the name, so adding and finding agree: ID 1 gives "control1".
QString ControlName(int id) {
    return QStringLiteral("control%1").arg(id);
}

TemplateDialog::TemplateDialog(const QString& caption, const QFont& font, const QRect& placeDu,
                               QWidget* parent)
    : QDialog(parent), m_units(font) {
    setModal(true);
    // The units made from the font above are replaced by those the set-up returns, and these place
    // all later controls.
    m_units = SetUpDialog(*this, font, caption, placeDu);
}

QWidget* TemplateDialog::Control(int id) const {
    return findChild<QWidget*>(ControlName(id));
}

QLineEdit* TemplateDialog::Edit(int id) const {
    // Both type and name must match, so the ID of a check box gives null here although Control
    // finds it.
    return findChild<QLineEdit*>(ControlName(id));
}

QCheckBox* TemplateDialog::Check(int id) const {
    return findChild<QCheckBox*>(ControlName(id));
}

void TemplateDialog::SetEditText(int id, const std::string& text) {
    // The ID must belong to a line edit already added, as the result is used without a test for
    // null; EditText needs the same.
    QLineEdit* edit = Edit(id);
    edit->setText(QString::fromStdString(text));
    // Setting the text leaves the cursor at its end, which would scroll a long text so that its
    // start is hidden.
    edit->setCursorPosition(0);
}

std::string TemplateDialog::EditText(int id) const {
    return Edit(id)->text().toStdString();
}

void TemplateDialog::ShowFailure(const FieldFailure& failure) {
    // The refused field takes the focus before the message opens: the message's event loop
    // goes on handling events for a moment after the message is hidden, and whatever the
    // dialog meets then (a key, its reactivation) must find the field focused, not the OK
    // button that was pressed.
    QWidget* control = Control(failure.nControlId);
    if (control != nullptr) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->selectAll();
        } else if (auto* box = qobject_cast<QComboBox*>(control); box && box->lineEdit()) {
            box->lineEdit()->selectAll();  // a box the user types in, as a field
        }
    }
    ShowFieldFailure(this, failure);
    if (control != nullptr) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

QPushButton* TemplateDialog::AddButton(int id, const QString& text, const QRect& du,
                                       bool isDefault) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(ControlName(id));
    button->setGeometry(m_units.Rect(du.x(), du.y(), du.width(), du.height()));
    button->setDefault(isDefault);
    // With this set, a button that has the focus takes Enter in place of the default one.
    button->setAutoDefault(true);
    if (id == kIdOk) {
        // accept is virtual, so the click reaches a derived dialog's override, which can refuse
        // and keep the dialog open. Buttons with other IDs get no connection here.
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    } else if (id == kIdCancel) {
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
    return button;
}

QLineEdit* TemplateDialog::AddEdit(int id, const QRect& du) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(ControlName(id));
    edit->setGeometry(m_units.Rect(du.x(), du.y(), du.width(), du.height()));
    return edit;
}

QCheckBox* TemplateDialog::AddCheck(int id, const QString& text, const QRect& du) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(ControlName(id));
    box->setGeometry(m_units.Rect(du.x(), du.y(), du.width(), du.height()));
    return box;
}

// Takes no ID and sets no object name, so Control cannot find a label added here.
QLabel* TemplateDialog::AddLabel(const QString& text, const QRect& du) {
    auto* label = new QLabel(text, this);
    label->setGeometry(m_units.Rect(du.x(), du.y(), du.width(), du.height()));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QLabel* TemplateDialog::AddIcon(int x, int y) {
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("appIcon"));
    const QPixmap pixmap = AppIconPixmap();
    icon->setPixmap(pixmap);
    // Only the corner is converted from dialog units; the size is the pixmap's own, so the icon is
    // not stretched with the font.
    icon->setGeometry(QRect(QPoint(m_units.X(x), m_units.Y(y)), pixmap.size()));
    return icon;
}

}  // namespace mosaikon
