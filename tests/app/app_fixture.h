// Helpers for tests that run the whole program: start-up without changes, files, a lower user.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mosaikon {
class CMoskApp;
}

namespace mosaikon::test {

// Starts the program with the Set Quilt dialog of start-up cancelled, so the first random
// quilt stays; false when that dialog never came.
bool StartKeepingTheQuilt(CMoskApp& app);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// The names in a folder, sorted.
QStringList FolderEntries(const QString& folder);

// While it lives, file permissions apply to this process as to an ordinary user: a process
// running as root would otherwise write read-only files. The folders it uses must let that
// user in.
class OrdinaryUserScope {
  public:
    OrdinaryUserScope();
    ~OrdinaryUserScope();
    OrdinaryUserScope(const OrdinaryUserScope&) = delete;
    OrdinaryUserScope& operator=(const OrdinaryUserScope&) = delete;

  private:
    bool m_bSwitched = false;
};

}  // namespace mosaikon::test
