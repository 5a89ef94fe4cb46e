/*
 * Runs the save and open commands for session files against real files in a scratch directory,
 * with fakes standing in for the dialogs and the notices. SaveSession asks the port for a path
 * when it is given none, and SaveSessionToItsFile writes to the document's own path; OpenSession
 * reads through the port, loads the bytes into the state and reports a refusal as a notice. The
 * port's list of calls records the order of choosing, waiting and reading. EncodeSession supplies
 * both the files to open and the bytes a save must produce.
 */
#include "commands/session_commands.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "commands/notice_port.h"
#include "engine/hit_grid.h"
#include "io/session_file.h"
#include "io/session_messages.h"
#include "support/quilt_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// Logs calls by name in one list, so a test can check their order across different kinds. An unset
// answer stands for a cancelled dialog. ReadSession is left to the base class, which lets tests
// open files from disk with this port.
class FakeSessionPort : public SessionPort {
  public:
    std::optional<std::string> ChooseSessionFile(const SessionFileRequest& r) override {
        calls.push_back("choose");
        requests.push_back(r);
        return answer;
    }
    void BeginWait() override { calls.push_back("begin"); }
    void EndWait() override { calls.push_back("end"); }

    std::optional<std::string> answer;
    std::vector<SessionFileRequest> requests;
    std::vector<std::string> calls;
};

class FakeNotices : public NoticePort {
  public:
    void ShowNotice(const std::string& text, NoticeKind kind) override {
        shown.push_back({text, kind});
    }
    void RepaintView() override {}
    std::vector<std::pair<std::string, NoticeKind>> shown;
};

class SessionCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::GrowQuilt(s, 40, 5000); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    testing::ScratchDir scratch{"mosaikon_session_commands_"};
    // Bound to a member of scratch, so scratch has to stay declared above it; members are
    // initialised in order of declaration.
    const fs::path& dir = scratch.path;
    QuiltState s{0.0};
    SessionDocument doc;
    FakeSessionPort port;
    FakeNotices notices;
};

// A document with a path keeps its file's name as it is, and only a picture has its last extension
// exchanged: a.b.png becomes a.b.qlt. Without a path the title is cut at the first dot, blank or
// backslash and after eight units at the latest, so LONGERNAME.QLT gives LONGERNA.qlt.
TEST(ProposedSessionNameTest, TheFilesOwnNameOrTheTitleCutShort) {
    // In the case with two letters before the pair, 2 + 2 + 4 units make eight, so CDEF is kept.
    // With seven letters first, the cut splits the pair, and the half left over becomes the
    // replacement character. The literals are broken before CDEF because C, D, E and F would
    // otherwise be read as more digits of the hex escape.
    const struct {
        const char* path;
        const char* title;
        bool fromPicture;
        const char* proposed;
    } cases[] = {
        {"", "Mosaikon", false, "Mosaikon.qlt"},
        {"", "LONGERNAME.QLT", false, "LONGERNA.qlt"},
        {"", "MY QUILT.QLT", false, "MY.qlt"},
        {"", "ABCDEFG\\H", false, "ABCDEFG.qlt"},
        {"", "ABCDEFGH IJ", false, "ABCDEFGH.qlt"},
        // The caption counts UTF-16 units: two for a character beyond the first plane.
        {"", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA9X", false,
         "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA9.qlt"},
        {"",
         "AB\xF0\x9F\x98\x80"
         "CDEFGH",
         false,
         "AB\xF0\x9F\x98\x80"
         "CDEF.qlt"},
        {"", "ABCDEFG\xF0\x9F\x98\x80", false, "ABCDEFG\xEF\xBF\xBD.qlt"},
        {"/q/b.qlt", "B.QLT", false, "b.qlt"},
        {"/q/my long quilt #2.qlt", "X", false, "my long quilt #2.qlt"},
        {"/q/session", "SESSION", false, "session"},
        {"/q/shared quilt.png", "SHARED QUILT.PNG", true, "shared quilt.qlt"},
        {"/q/a.b.png", "A.B.PNG", true, "a.b.qlt"},
    };
    for (const auto& c : cases) {
        const SessionDocument doc{c.path, c.title, c.fromPicture};
        EXPECT_EQ(ProposedSessionName(doc), c.proposed) << c.path << " " << c.title;
    }
}

TEST_F(SessionCommandsTest, SaveAsksOnlyWhenItCannotWriteTheDocumentsOwnFile) {
    // The content is no session, which does not matter: the question is whether the path names an
    // existing file. The temporary stream closes at the end of the statement, so the file is there
    // when the table is tried.
    std::ofstream(dir / "kept.qlt") << "old";
    const struct {
        std::string path;
        bool fromPicture;
        bool asks;
    } cases[] = {
        {"", false, true},
        {Path("kept.qlt"), false, false},
        {Path("kept.qlt"), true, true},
        {Path("removed.qlt"), false, true},
        {dir.string(), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaveAsksForFile(SessionDocument{c.path, "T", c.fromPicture}), c.asks)
            << c.path << " " << c.fromPicture;
    }
}

TEST_F(SessionCommandsTest, SaveAsOpensInTheDocumentsFolderAndCancelChangesNothing) {
    doc = {Path("session"), "SESSION", true};
    // No answer and an empty answer both count as a cancelled dialog.
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        port.answer = answer;
        EXPECT_EQ(SaveSession(s, doc, "", port, notices), std::nullopt);
    }
    ASSERT_EQ(port.requests.size(), 2u);
    const SessionFileRequest& r = port.requests[0];
    EXPECT_EQ(r.title, "File Save As");
    EXPECT_EQ(r.directory, dir.string());
    EXPECT_EQ(r.fileName, "session.qlt");
    EXPECT_EQ(r.filters, (std::vector<std::string>{"Session (*.qlt)", "All Files (*.*)"}));
    // A name without an extension gets none added: the unedited proposal is the same file.
    EXPECT_EQ(r.defaultSuffix, "");
    // No begin or end in between: the wait starts once a path is chosen.
    EXPECT_EQ(port.calls, (std::vector<std::string>{"choose", "choose"}));
    EXPECT_TRUE(doc.fromPicture);
    EXPECT_TRUE(notices.shown.empty());
    EXPECT_TRUE(scratch.Entries().empty());

    doc = {};
    port.answer.reset();
    SaveSession(s, doc, "", port, notices);
    EXPECT_EQ(port.requests.back().directory, "");
    EXPECT_EQ(port.requests.back().defaultSuffix, "qlt");
}

TEST_F(SessionCommandsTest, ASaveWritesTheSessionUnderTheWaitAndTheDocumentTakesIt) {
    doc = {"", "Mosaikon", true};
    port.answer = Path("one.qlt");
    EXPECT_EQ(SaveSession(s, doc, "", port, notices), Path("one.qlt"));
    EXPECT_EQ(port.calls, (std::vector<std::string>{"choose", "begin", "end"}));
    EXPECT_FALSE(doc.fromPicture);
    const std::vector<std::uint8_t> expected = EncodeSession(s);
    EXPECT_EQ(testing::FileContent(dir / "one.qlt"), std::string(expected.begin(), expected.end()));

    // The test sets the path itself. The file now exists and the document no longer counts as a
    // picture's, so the second save goes ahead without asking.
    doc.path = Path("one.qlt");
    port.calls.clear();
    s.m_lIteration = 777777;
    EXPECT_EQ(SaveSessionToItsFile(s, doc, port, notices), Path("one.qlt"));
    EXPECT_EQ(port.calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_TRUE(notices.shown.empty());
}

TEST_F(SessionCommandsTest, FailuresAreToldWithTheFilesPathAndChangeNothing) {
    // The folder "no" does not exist, so neither saving nor opening can succeed there. A path
    // handed to SaveSession skips the dialog, as the list of calls at the end shows.
    const std::string missing = Path("no/such.qlt");
    EXPECT_EQ(SaveSession(s, doc, missing, port, notices), std::nullopt);
    std::vector<std::uint8_t> refused = EncodeSession(s);
    const std::uint16_t tooLarge = 400;  // the grid size
    // Overwrites two bytes of an otherwise valid session, so the grid size is the one reason to
    // refuse it. memcpy uses the machine's byte order; 400 is 0x0190, stored as 0x90 0x01 on a
    // little-endian one.
    std::memcpy(refused.data() + 98, &tooLarge, 2);
    std::ofstream(dir / "junk.qlt", std::ios::binary)
        .write(reinterpret_cast<const char*>(refused.data()),
               static_cast<std::streamsize>(refused.size()));
    const auto before = testing::Snapshot(s);
    EXPECT_EQ(OpenSession(s, doc, missing, port, notices), SessionOpen::Failed);
    EXPECT_EQ(OpenSession(s, doc, Path("junk.qlt"), port, notices), SessionOpen::Failed);
    EXPECT_EQ(testing::Snapshot(s), before);
    ASSERT_EQ(notices.shown.size(), 3u);
    EXPECT_EQ(notices.shown[0].first,
              SessionErrorMessage(IoCause::NotFound, SessionDirection::Saving, missing));
    EXPECT_EQ(notices.shown[1].first,
              SessionErrorMessage(IoCause::NotFound, SessionDirection::Opening, missing));
    EXPECT_EQ(notices.shown[2].first,
              SessionRefusalMessage(Path("junk.qlt"), "the grid size 400 lies outside 1 to 299"));
    for (const auto& shown : notices.shown) {
        EXPECT_EQ(shown.second, NoticeKind::Warning);
    }
    // The message is read under the ordinary cursor.
    EXPECT_EQ(port.calls,
              (std::vector<std::string>{"begin", "end", "begin", "end", "begin", "end"}));
}

TEST_F(SessionCommandsTest, AnOpenedSessionIsNoPicture) {
    std::vector<std::uint8_t> bytes = EncodeSession(s);
    std::ofstream(dir / "s.qlt", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Begins with another seed and a grid of its own, so bytes that match after opening must have
    // come from the file.
    QuiltState opened{1.0};
    AllocGrid(opened, kGridCapacity);
    doc.fromPicture = true;
    ASSERT_EQ(OpenSession(opened, doc, Path("s.qlt"), port, notices), SessionOpen::Opened);
    EXPECT_FALSE(doc.fromPicture);
    EXPECT_EQ(EncodeSession(opened), bytes);
}

// Open names what a file is when it holds no session, and an empty file is no session at all.
TEST_F(SessionCommandsTest, OpenSaysWhatAFileIsThatHoldsNoSession) {
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return Path(name);
    };
    // The lengths are given because the bytes contain zeros, at which a string made from a bare
    // literal would end: 6 + 4 for the GIF, 8 + 4 + 4 + 4 for the PNG.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {write("empty.qlt", ""), "the file is empty and holds no session"},
        {write("q.gif", std::string("GIF89a\x01\x00\x01\x00", 10)),
         "it is a GIF picture, which holds no quilt session"},
        {write("q.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\0IEND\xAE\x42\x60\x82", 20)),
         "it is a PNG picture that carries no quilt session"},
    };
    const auto before = testing::Snapshot(s);
    for (const auto& c : cases) {
        notices.shown.clear();
        EXPECT_EQ(OpenSession(s, doc, c.path, port, notices), SessionOpen::Failed) << c.path;
        ASSERT_EQ(notices.shown.size(), 1u) << c.path;
        EXPECT_EQ(notices.shown[0].first, SessionRefusalMessage(c.path, c.reason));
        // Spells out the whole message, so a change of wording in SessionRefusalMessage is noticed
        // even though the line above would follow it.
        EXPECT_EQ(notices.shown[0].first,
                  c.path + "\nThis file cannot be opened as a session: " + c.reason + ".");
        EXPECT_EQ(testing::Snapshot(s), before) << c.path;
    }
}

// The file is read through the port (the program's reads on a thread of its own) and loaded
// after; a read the person stopped waiting for changes nothing and says nothing.
TEST_F(SessionCommandsTest, OpenReadsThroughThePortAndAGivenUpReadChangesNothing) {
    class ReadingPort : public FakeSessionPort {
      public:
        // Logs the path asked for but reads the one in read; an empty optional tells OpenSession
        // that the person gave up.
        std::optional<SessionRead> ReadSession(const std::string& path) override {
            calls.push_back("read " + path);
            if (!read) {
                return std::nullopt;
            }
            return ReadSessionFile(*read);
        }
        std::optional<std::string> read;  // the file it reads instead, or nothing: given up
    } reading;
    const std::vector<std::uint8_t> bytes = EncodeSession(s);
    std::ofstream(dir / "s.qlt", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    QuiltState opened{1.0};
    AllocGrid(opened, kGridCapacity);
    const auto before = testing::Snapshot(opened);
    doc.fromPicture = true;
    EXPECT_EQ(OpenSession(opened, doc, "slow.qlt", reading, notices), SessionOpen::Cancelled);
    EXPECT_EQ(testing::Snapshot(opened), before);
    EXPECT_TRUE(notices.shown.empty());
    EXPECT_TRUE(doc.fromPicture);
    // slow.qlt is still the path asked for, so success shows that the content came from the port
    // and not from opening that path directly.
    reading.read = Path("s.qlt");
    EXPECT_EQ(OpenSession(opened, doc, "slow.qlt", reading, notices), SessionOpen::Opened);
    EXPECT_EQ(EncodeSession(opened), bytes);
    EXPECT_FALSE(doc.fromPicture);
    EXPECT_EQ(reading.calls, (std::vector<std::string>{"begin", "read slow.qlt", "end", "begin",
                                                       "read slow.qlt", "end"}));
}

TEST(OpenSessionRequestTest, ListsSessionsPicturesAndAllFiles) {
    // Unlike Save As, opening lists PNG pictures, because a picture can carry a session.
    const SessionFileRequest r = OpenSessionRequest();
    EXPECT_EQ(r.title, "File Open");
    EXPECT_EQ(r.filters, (std::vector<std::string>{"Session (*.qlt)", "Quilt Pictures (*.png)",
                                                   "All Files (*.*)"}));
    EXPECT_EQ(r.defaultSuffix, "qlt");
}

}  // namespace
}  // namespace mosaikon
