// The profile file and the recent-file list kept in it.
#include <QTemporaryDir>
#include <QTest>

#include "app/profile_file.h"
#include "app/recent_file_list.h"

using namespace mosaikon;

// These tests need no program: they work on text in memory through Parse and Text, and only the
// saving test touches the disk, in a temporary folder.
class ProfileFileTest : public QObject {
    Q_OBJECT

  private slots:
    void readsSectionsAndKeysWithoutRegardToCase() {
        ProfileFile profile;
        // The input mixes both line endings, a comment, a space after a value, a repeated key and
        // two lines that are no entries. The first File1 must win, with its trailing space gone.
        profile.Parse(
            QStringLiteral("; a note\r\n[recent file list]\r\nFILE1 = C:\\Q\\A.QLT \r\n"
                           "File1=ignored\nno equals sign\n=novalue\n[Settings]\n"
                           "PreviewPages=x\n"));
        QCOMPARE(profile.GetString(QStringLiteral("Recent File List"), QStringLiteral("file1")),
                 QStringLiteral("C:\\Q\\A.QLT"));
        // "x" is no number, so the caller's default comes back, just as for a missing key.
        QCOMPARE(profile.GetInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), 7), 7);
        QCOMPARE(
            profile.GetString(QStringLiteral("Missing"), QStringLiteral("k"), QStringLiteral("d")),
            QStringLiteral("d"));
    }

    void writesSectionNamesAsTheyStand() {
        ProfileFile profile;
        QVERIFY(profile.WriteString(QStringLiteral("Recent File List"), QStringLiteral("File1"),
                                    QStringLiteral("/a b/c.qlt")));
        QVERIFY(profile.WriteString(QStringLiteral("Settings"), QStringLiteral("PreviewPages"),
                                    QStringLiteral("1")));
        // A value takes one line in the file, so one with a line break is refused, and the text
        // below shows no trace of its key.
        QVERIFY(!profile.WriteString(QStringLiteral("Settings"), QStringLiteral("Bad"),
                                     QStringLiteral("two\nlines")));
        QCOMPARE(profile.Text(), QStringLiteral("[Recent File List]\nFile1=/a b/c.qlt\n\n"
                                                "[Settings]\nPreviewPages=1\n"));
    }

    void savesAndLoadsAFile() {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so Save has to make it.
        const QString path = dir.filePath(QStringLiteral("sub/mosaikon.INI"));
        ProfileFile out;
        out.WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("kept"));
        QVERIFY(out.Save(path));
        ProfileFile in;
        QVERIFY(in.Load(path));
        QCOMPARE(in.GetString(QStringLiteral("other"), QStringLiteral("KEY")),
                 QStringLiteral("kept"));
        QVERIFY(!in.Load(dir.filePath(QStringLiteral("absent.INI"))));
        // A failed load must also drop what was loaded before, or old values would pass for the
        // absent file's.
        QCOMPARE(in.Text(), QString());
        QVERIFY(DefaultProfilePath().endsWith(QStringLiteral("/mosaikon.INI")));
    }

    void recentFilesAreNewestFirstWithoutRepeats() {
        RecentFileList list;
        for (const char* path :
             {"/q/1.qlt", "/q/2.qlt", "/q/3.qlt", "/q/4.qlt", "/q/2.qlt", "/q/5.qlt"}) {
            list.Add(QString::fromLatin1(path));
        }
        // Adding 2 again moves it to the front, giving 2, 4, 3, 1; then 5 comes in and pushes out
        // 1, as the list holds four.
        QCOMPARE(list.Entries(), QStringList({"/q/5.qlt", "/q/2.qlt", "/q/4.qlt", "/q/3.qlt"}));
        list.Remove(1);
        // An index past the end is ignored.
        list.Remove(9);
        QCOMPARE(list.Entries(), QStringList({"/q/5.qlt", "/q/4.qlt", "/q/3.qlt"}));
    }

    void recentFilesRewriteTheirSectionOnly() {
        ProfileFile profile;
        profile.Parse(
            QStringLiteral("[Recent File List]\nFile1=/old/a.qlt\nFile2=\n"
                           "File3=/old/c.qlt\nFile4=/old/a.qlt\n[Settings]\n"
                           "PreviewPages=3\n"));
        RecentFileList list;
        list.Load(profile);
        // The empty File2 and the repeat in File4 are skipped on loading, and saving then numbers
        // the rest from File1 without gaps.
        QCOMPARE(list.Entries(), QStringList({"/old/a.qlt", "/old/c.qlt"}));
        list.Remove(0);
        list.Save(profile);
        QCOMPARE(profile.Text(), QStringLiteral("[Recent File List]\nFile1=/old/c.qlt\n\n"
                                                "[Settings]\nPreviewPages=3\n"));
        // With the list empty its section goes altogether, heading included, and Settings stays
        // untouched.
        list.Remove(0);
        list.Save(profile);
        QCOMPARE(profile.Text(), QStringLiteral("[Settings]\nPreviewPages=3\n"));
    }
};

QTEST_MAIN(ProfileFileTest)
#include "profile_file_test.moc"
