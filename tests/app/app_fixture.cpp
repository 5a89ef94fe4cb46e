/*
 * Drives the program's start-up, moves whole files in and out, and lowers the process's effective
 * user for tests.
 */
#include "app_fixture.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

#include "app/mosk_app.h"
#include "modal_script.h"

namespace mosaikon::test {

namespace {

// The traditional "nobody".
constexpr uid_t kOrdinaryUser = 65534;

}  // namespace

// The answer is queued before InitInstance because the dialog opens inside that call.
bool StartKeepingTheQuilt(CMoskApp& app) {
    ModalScript script;
    script.Press("mosaikon::CSetQuiltDlg", QStringLiteral("Cancel"));
    app.InitInstance();
    return script.Pending() == 0;
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                  QDir::Name);
}

// Only the effective user changes, which lets the destructor return to root. If the process is not
// root or the switch fails, m_bSwitched stays false and the destructor does nothing.
OrdinaryUserScope::OrdinaryUserScope() {
    if (::geteuid() == 0) {
        m_bSwitched = ::seteuid(kOrdinaryUser) == 0;
    }
}

OrdinaryUserScope::~OrdinaryUserScope() {
    if (m_bSwitched && ::seteuid(0) != 0) {
        ::_exit(3);  // the rest of the tests would run with the wrong rights
    }
}

}  // namespace mosaikon::test
