// The quilt history: recording, Back and Forward, favourites through trimming, and its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/hit_grid.h"
#include "history/quilt_history.h"
#include "history/quilt_history_file.h"
#include "history/quilt_history_writer.h"
#include "params/random_new_quilt.h"
#include "support/history_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

using testing::FileContent;
using testing::ScratchDir;

// The length 8 is the PNG signature alone; the 40 filler bytes bring the whole to 48. It is no
// decodable image, so these tests rely on thumbnails being judged by signature and size, not by
// their pixels.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x07');

// Keeps the order of Entries(), newest first, so one comparison with a list of names checks order,
// count and identity together.
std::vector<std::string> Names(const QuiltHistory& h) {
    std::vector<std::string> names;
    for (const HistoryEntry& e : h.Entries()) {
        names.push_back(e.name);
    }
    return names;
}

TEST(QuiltHistory, NewestFirstAndTheSameQuiltTwiceIsOneEntry) {
    QuiltHistory h;
    h.Record(testing::SeriesQuilt(1));
    h.Record(testing::SeriesQuilt(2));
    // The same quilt values as the entry on top; only the name and the time differ, so the repeat
    // must update that entry in place.
    HistoryEntry again = testing::SeriesQuilt(2);
    again.name = "Qs777777";  // Set Quilt's OK renames even an unchanged quilt
    again.when = 1800000000;
    h.Record(again);
    EXPECT_EQ(Names(h), (std::vector<std::string>{"Qs777777", "Qs100001"}));
    EXPECT_EQ(h.Entries()[0].when, 1800000000);
    EXPECT_EQ(h.Cursor(), 0);
    h.Record(testing::SeriesQuilt(1));  // not in a row: a new entry
    EXPECT_EQ(h.Entries().size(), 3u);
}

// The cursor counts from the newest entry, 0, towards the oldest. After three records, Back goes 0
// to 1 to 2 and then returns null.
TEST(QuiltHistory, BackAndForwardWalkTheEntriesAndStopAtTheEnds) {
    QuiltHistory h;
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_EQ(h.Back(), nullptr);
    for (int k = 1; k <= 3; ++k) {
        h.Record(testing::SeriesQuilt(k));
    }
    EXPECT_FALSE(h.CanGoForward());
    // This check itself takes the step: Back() moves the cursor from 0 to 1, which is why
    // Current() on the next line is the second quilt. Calling Back() once more just to look would
    // shift everything after it.
    ASSERT_NE(h.Back(), nullptr);
    EXPECT_EQ(h.Current()->name, "Qs100002");
    EXPECT_EQ(h.Back()->name, "Qs100001");
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_EQ(h.Back(), nullptr);
    // A refused Back leaves the cursor on the oldest entry, so the next Forward goes to index 1
    // and not to 2.
    EXPECT_EQ(h.Cursor(), 2);
    EXPECT_EQ(h.Forward()->name, "Qs100002");
    EXPECT_EQ(h.Forward()->name, "Qs100003");
    EXPECT_EQ(h.Forward(), nullptr);
}

// After Back a new quilt goes on top; the quilts passed on the way back are all still there.
TEST(QuiltHistory, ANewQuiltAfterBackGoesOnTopAndDropsNothing) {
    QuiltHistory h;
    for (int k = 1; k <= 3; ++k) {
        h.Record(testing::SeriesQuilt(k));
    }
    // Two steps put the cursor on index 2, Qs100001, so a history that cut off the entries ahead
    // of the cursor would lose Qs100002 and Qs100003 at the next Record.
    h.Back();
    h.Back();
    h.Record(testing::SeriesQuilt(9));
    EXPECT_EQ(Names(h), (std::vector<std::string>{"Qs100009", "Qs100003", "Qs100002", "Qs100001"}));
    EXPECT_EQ(h.Cursor(), 0);
    EXPECT_FALSE(h.CanGoForward());
    // Recording the entry the cursor is on (Back, then that quilt again) adds nothing.
    h.Back();
    // Back moved the cursor to index 1, Qs100003. The repeat is judged against the entry under the
    // cursor, not the newest one, Qs100009; otherwise a fifth entry would appear and the cursor
    // would return to 0.
    h.Record(testing::SeriesQuilt(3));
    EXPECT_EQ(h.Entries().size(), 4u);
    EXPECT_EQ(h.Cursor(), 1);
}

// With no current entry (a quilt the history cannot hold), Back goes to the newest.
TEST(QuiltHistory, BackFromAQuiltOutsideTheHistoryGoesToTheNewest) {
    QuiltHistory h;
    h.Record(testing::SeriesQuilt(1));
    h.Record(testing::SeriesQuilt(2));
    h.Detach();
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(h.Back()->name, "Qs100002");
}

TEST(QuiltHistory, TrimmingDropsTheOldestNonFavouritesAndKeepsEveryFavourite) {
    QuiltHistory h;
    h.Record(testing::SeriesQuilt(0));
    h.ToggleFavourite(0);
    h.Record(testing::SeriesQuilt(1));
    // Quilts 0 to 699 are recorded, with 0, 5 and 300 as favourites. Two of them are far older
    // than the cut, so they survive only because trimming passes over them.
    for (int k = 2; k < 700; ++k) {
        h.Record(testing::SeriesQuilt(k));
        if (k == 5 || k == 300) {
            // Index 0 is the quilt just recorded, since Record puts a new entry on top.
            h.ToggleFavourite(0);
        }
    }
    ASSERT_EQ(h.Entries().size(), QuiltHistory::kMaxEntries);
    EXPECT_EQ(h.Entries().front().name, "Qs100699");
    EXPECT_EQ(h.Favourites(), 3u);
    EXPECT_EQ(h.Entries().back().name, "Qs100000");
    EXPECT_EQ(h.Entries()[h.Entries().size() - 2].name, "Qs100005");
    // The 497 newest of the others stay: 699 to 301, then 299 to 202.
    EXPECT_EQ(h.Entries()[h.Entries().size() - 3].name, "Qs100202");
    // Quilts 699 to 301 are 399 entries and take indices 0 to 398, so favourite 300 sits at 399. A
    // favourite keeps its place in time and is not moved to either end.
    EXPECT_EQ(h.Entries()[399].name, "Qs100300");
    EXPECT_TRUE(h.Entries()[399].favourite);
}

TEST(QuiltHistory, TheByteBoundTrimsToo) {
    QuiltHistory h;
    // Exactly the largest thumbnail allowed, signature included, so the byte total grows as fast
    // as it can and one byte more must be refused.
    const std::string big = kPng + std::string(QuiltHistory::kMaxThumbnailBytes - kPng.size(), 'x');
    // 400 stays below the entry bound, which the trimming test shows to be 500 (497 others and 3
    // favourites), so a shorter list at the end can only come from the byte bound.
    for (int k = 0; k < 400; ++k) {
        h.Record(testing::SeriesQuilt(k));
        ASSERT_TRUE(h.SetThumbnail(big));
    }
    EXPECT_LE(h.Bytes(), QuiltHistory::kMaxBytes);
    EXPECT_LT(h.Entries().size(), 400u);
    EXPECT_FALSE(h.SetThumbnail(big + "y"));
}

TEST(QuiltHistory, FavouritesHaveABoundOfTheirOwn) {
    QuiltHistory h;
    for (std::size_t k = 0; k < QuiltHistory::kMaxFavourites + 1; ++k) {
        h.Record(testing::SeriesQuilt(static_cast<int>(k)));
        // The result tells whether the toggle was carried out, not whether the entry is now a
        // favourite: the last round is refused with false, while unmarking below gives true.
        EXPECT_EQ(h.ToggleFavourite(0), k < QuiltHistory::kMaxFavourites);
    }
    EXPECT_EQ(h.Favourites(), QuiltHistory::kMaxFavourites);
    // Index 0 is the quilt whose marking was refused; index 1 is the last one that was marked.
    EXPECT_TRUE(h.ToggleFavourite(1));  // unmarking is always allowed
    EXPECT_FALSE(h.ToggleFavourite(h.Entries().size()));
}

TEST(QuiltHistory, AnEntryOpensAsSetQuiltWouldAndKeepsItsName) {
    QuiltState s(7.0);
    AllocGrid(s, kGridCapacity);
    RandomNewQuilt(s);
    s.m_bUseRandom = 1;
    const std::optional<QuiltFormValues> values = ReopenableForm(s);
    // Must stop the test when there is no value, because the optional is dereferenced on the next
    // line.
    ASSERT_TRUE(values.has_value());
    const HistoryEntry taken = HistoryEntryOf(*values, s.m_szQuiltName, s.m_lQuiltNumber, 42);
    EXPECT_EQ(EntryForm(taken).m_useRandom, 0);
    EXPECT_EQ(taken.name, std::string(s.m_szQuiltName));
    QuiltState other(8.0);
    AllocGrid(other, kGridCapacity);
    // A random quilt of its own, a used iteration count and a set random flag, so that the checks
    // below see what reopening writes and what it leaves alone.
    RandomNewQuilt(other);
    other.m_lIteration = 999;
    other.m_bUseRandom = 1;
    ReopenQuiltForm(EntryForm(taken), taken.name, taken.number, other);
    EXPECT_EQ(other.m_dAlpha, s.m_dAlpha);
    EXPECT_EQ(other.m_dBeta, s.m_dBeta);
    EXPECT_EQ(other.m_dGamma, s.m_dGamma);
    EXPECT_EQ(other.m_dLambda, s.m_dLambda);
    EXPECT_EQ(other.m_dOmega, s.m_dOmega);
    EXPECT_EQ(other.m_dEmm, s.m_dEmm);
    EXPECT_EQ(other.m_dShiftX, s.m_dShiftX);
    EXPECT_EQ(other.m_nGridSize, s.m_nGridSize);
    EXPECT_STREQ(other.m_szQuiltName, s.m_szQuiltName);
    EXPECT_EQ(other.m_lQuiltNumber, s.m_lQuiltNumber);
    EXPECT_EQ(other.m_lIteration, 0);  // a fresh run
    EXPECT_EQ(other.m_bUseRandom, 1);  // the flag is the user's, not the entry's
}

// What a session file may hold but no OK of Set Quilt could make.
TEST(QuiltHistory, AQuiltThatSetQuiltCouldNotMakeIsNoEntry) {
    struct Case {
        const char* what;
        void (*change)(QuiltState&);
    };
    // Several values lie just past ones the file tests accept: alpha 0.4, size 20 and Emm 2. Shift
    // 0.25 is refused although both shifts agree, so equality alone is not enough.
    const Case cases[] = {
        {"alpha too large", [](QuiltState& s) { s.m_dAlpha = 0.41; }},
        {"gamma NaN", [](QuiltState& s) { s.m_dGamma = std::nan(""); }},
        {"size too small", [](QuiltState& s) { s.m_nGridSize = 19; }},
        {"Emm not whole", [](QuiltState& s) { s.m_dEmm = 0.5; }},
        {"Emm too large", [](QuiltState& s) { s.m_dEmm = 3.0; }},
        {"shifts apart", [](QuiltState& s) { s.m_dShiftY = 0.0; }},
        {"shift 0.25", [](QuiltState& s) { s.m_dShiftX = s.m_dShiftY = 0.25; }},
    };
    for (const Case& c : cases) {
        QuiltState s(3.0);
        RandomNewQuilt(s);
        // Both shifts are fixed at 0.5, so that setting ShiftY to 0.0 really parts them. A random
        // quilt with both at 0 would make that case change nothing.
        s.m_dShiftX = s.m_dShiftY = 0.5;
        // The unchanged quilt must be accepted first; only then does the refusal below belong to
        // the one change.
        ASSERT_TRUE(ReopenableForm(s).has_value()) << c.what;
        c.change(s);
        EXPECT_FALSE(ReopenableForm(s).has_value()) << c.what;
    }
}

TEST(QuiltHistoryFile, WhatIsWrittenReadsBackExactly) {
    QuiltHistory h;
    for (int k = 0; k < 5; ++k) {
        HistoryEntry e = testing::SeriesQuilt(k);
        e.quilt.alpha = 0.1 + 1e-17 * k;  // every bit of a double survives
        e.quilt.alpha += k * 0.0123456789012345;
        h.Record(e);
        // Lengths 8 to 12 leave remainders 2, 0, 1, 2 and 0 when divided by three, which means
        // one, no or two padding characters.
        h.SetThumbnail(kPng.substr(0, 8 + static_cast<std::size_t>(k)));  // every padding of base64
    }
    // Newest first, index 3 is the quilt recorded with k = 1, so the favourite flag is tested on
    // an entry in the middle.
    h.ToggleFavourite(3);
    std::string why;
    const auto read = ReadHistory(FormatHistory(h), why);
    ASSERT_TRUE(read.has_value()) << why;
    ASSERT_EQ(read->size(), h.Entries().size());
    for (std::size_t k = 0; k < read->size(); ++k) {
        const HistoryEntry& a = (*read)[k];
        const HistoryEntry& b = h.Entries()[k];
        EXPECT_TRUE(SameQuilt(a, b));
        EXPECT_EQ(a.quilt.alpha, b.quilt.alpha);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.when, b.when);
        EXPECT_EQ(a.favourite, b.favourite);
        EXPECT_EQ(a.thumbnail, b.thumbnail);
    }
}

// A history as the program wrote it before its entries held a quilt value: the same entries give
// the same bytes, and those bytes read back to them.
TEST(QuiltHistoryFile, WritesTheBytesItAlwaysWrote) {
    std::vector<HistoryEntry> entries(2);
    // The order is lambda, alpha, beta, gamma, omega, emm and shift, as the expected text shows.
    // The negative zero must keep its sign as -0, and 0.1 + 0.2 needs 17 digits to read back to
    // the same double.
    entries[0].quilt = {-0.0, -0.2, -(0.1 + 0.2), 0.1111, 1e-5, -2.0, kQuiltOffset};
    entries[0].size = 299;
    // A quote and a backslash in the name, both of which the writer has to escape.
    entries[0].name = "Qs\"12\\34";
    entries[0].number = -7;
    entries[0].when = 1700000000;
    entries[0].favourite = true;
    entries[0].thumbnail = std::string("\x89PNG\r\n\x1a\nab", 10);
    // The fields left unset pin the defaults: offset false, number and time 0, no favourite and an
    // empty thumbnail string.
    entries[1].quilt.alpha = 0.4;
    entries[1].quilt.emm = 2.0;
    entries[1].size = 20;
    entries[1].name = "Qs000001";
    const std::string written =
        "{\n \"format\": \"mosaikon quilt history\",\n \"version\": 1,\n \"entries\": [\n"
        "  {\"alpha\": -0.2, \"beta\": -0.30000000000000004, \"gamma\": 0.1111, \"lambda\": -0, "
        "\"omega\": 1e-05, \"offset\": true, \"size\": 299, \"emm\": -2, \"name\": "
        "\"Qs\\\"12\\\\34\", \"number\": -7, \"when\": 1700000000, \"favourite\": true, "
        "\"thumbnail\": \"iVBORw0KGgphYg==\"},\n"
        "  {\"alpha\": 0.4, \"beta\": 0, \"gamma\": 0, \"lambda\": 0, \"omega\": 0, \"offset\": "
        "false, \"size\": 20, \"emm\": 2, \"name\": \"Qs000001\", \"number\": 0, \"when\": 0, "
        "\"favourite\": false, \"thumbnail\": \"\"}\n ]\n}\n";
    EXPECT_EQ(FormatHistory(QuiltHistory(entries)), written);
    std::string why;
    const auto read = ReadHistory(written, why);
    ASSERT_TRUE(read) << why;
    ASSERT_EQ(read->size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_TRUE(SameQuilt((*read)[k], entries[k])) << k;
        EXPECT_EQ((*read)[k].quilt.beta, entries[k].quilt.beta) << k;
        EXPECT_EQ((*read)[k].name, entries[k].name);
    }
}

// Builds a valid one-entry file and swaps one value in its text, for example "version": 1 into
// "version": 2, so wrong values can be made that FormatHistory would not write.
std::string OneEntryFile(const std::string& field, const std::string& value) {
    QuiltHistory h;
    h.Record(testing::SeriesQuilt(1));
    std::string text = FormatHistory(h);
    // Depends on the writer's exact spacing, one blank after the colon. The quotes and colon keep
    // the field name from matching inside a value.
    const std::string key = "\"" + field + "\": ";
    const std::size_t at = text.find(key);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a string cannot do.
    EXPECT_NE(at, std::string::npos) << field;
    const std::size_t start = at + key.size();
    const std::size_t end = text.find_first_of(",\n", start);
    return text.substr(0, start) + value + text.substr(end);
}

TEST(QuiltHistoryFile, EveryWrongValueIsRefusedWithAReason) {
    struct Case {
        const char* field;
        const char* value;
    };
    // Some values are one step too far, such as size 300 or number 2147483648, one past the
    // largest signed 32-bit integer. Others have the wrong JSON type, such as offset 1 in place of
    // true.
    const Case cases[] = {
        {"alpha", "0.5"},
        {"alpha", "\"0.1\""},
        {"beta", "null"},
        {"size", "300"},
        {"size", "100.5"},
        {"emm", "-3"},
        {"offset", "1"},
        {"name", "\"\\u0001\""},
        {"name", "\"Qs12345678901234567890\""},
        {"number", "2147483648"},
        {"when", "-1"},
        {"favourite", "0"},
        {"thumbnail", "\"abc\""},
        {"thumbnail", "\"QUJD\""},
        {"version", "2"},
        {"format", "\"other\""},
        {"entries", "{}"},
    };
    for (const Case& c : cases) {
        // Declared anew for each case, so a reason left by an earlier one cannot satisfy the check
        // that it is not empty.
        std::string why;
        EXPECT_FALSE(ReadHistory(OneEntryFile(c.field, c.value), why).has_value())
            << c.field << " = " << c.value;
        EXPECT_FALSE(why.empty()) << c.field;
    }
    std::string why;
    // Shows that a swapped value can still be read, and with 300 refused above it fixes 299 as the
    // largest size.
    EXPECT_TRUE(ReadHistory(OneEntryFile("size", "299"), why).has_value()) << why;
    EXPECT_FALSE(ReadHistory("{\"entries\": [", why).has_value());
    EXPECT_FALSE(ReadHistory("[]", why).has_value());
}

TEST(QuiltHistoryFile, TheFolderFollowsTheDataHomeOrTheHome) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate what getenv returned. Afterwards oldData
    // serves only to tell whether the variable was set.
    const std::string savedData = oldData ? oldData : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(DefaultHistoryPath(), "/data/here/mosaikon/history.json");
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    // A relative data home is ignored and the path falls back to the one under HOME, just as when
    // the variable is unset.
    EXPECT_EQ(DefaultHistoryPath(), "/home/someone/.local/share/mosaikon/history.json");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultHistoryPath(), "/home/someone/.local/share/mosaikon/history.json");
    ::unsetenv("HOME");
    // With neither variable there is no place for the file, and the empty path says so.
    EXPECT_EQ(DefaultHistoryPath(), "");
    ::setenv("HOME", savedHome.c_str(), 1);
    // If the variable was unset at the start, it has to stay unset, since an empty value is not
    // the same thing. The environment belongs to the whole process, so later tests would see what
    // is left here.
    if (oldData) {
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    }
}

TEST(QuiltHistoryFile, SavedIntoAFolderMadeForItAndLoadedAgain) {
    ScratchDir dir("history_");
    // Neither of the two folders exists yet; saving has to create both levels.
    const std::string path = (dir.path / "deep/er/history.json").string();
    QuiltHistory h;
    h.Record(testing::SeriesQuilt(1));
    h.Record(testing::SeriesQuilt(2));
    ASSERT_TRUE(SaveHistory(path, h).ok());
    const HistoryLoad load = LoadHistory(path);
    EXPECT_FALSE(load.damaged);
    EXPECT_EQ(Names(load.history), Names(h));
    // A loaded history has entries but none is current: -1 stands for no entry.
    EXPECT_EQ(load.history.Cursor(), -1);
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path / "deep/er")->path().filename(),
              "history.json");  // no temporary left beside it
    // A missing file is an ordinary first start: an empty history, and not damage to report.
    const HistoryLoad none = LoadHistory((dir.path / "none.json").string());
    EXPECT_FALSE(none.damaged);
    EXPECT_TRUE(none.history.Entries().empty());
}

TEST(QuiltHistoryFile, ADamagedFileIsSetAsideWithAMessage) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"bad JSON", "{\"format\": "},
        {"wrong types", "{\"format\": 1, \"version\": \"one\", \"entries\": 3}"},
        {"huge", std::string(kMaxHistoryFileBytes + 1, ' ')},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so the listing below can hold nothing but this case's
        // file.
        ScratchDir dir("history_bad_");
        const std::string path = (dir.path / "history.json").string();
        // The temporary stream closes at the end of this statement, so all bytes are in the file
        // before LoadHistory opens it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        const HistoryLoad load = LoadHistory(path);
        EXPECT_TRUE(load.damaged) << c.what;
        EXPECT_TRUE(load.history.Entries().empty()) << c.what;
        EXPECT_EQ(load.setAside, path + ".bad") << c.what;
        // One name in the folder proves that the file was renamed and not copied, so the next save
        // finds its path free.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"history.json.bad"}) << c.what;
        EXPECT_EQ(FileContent(path + ".bad").size(), c.bytes.size()) << c.what;
        const std::string message = HistoryDamagedMessage(path, load);
        EXPECT_NE(message.find(path + ".bad"), std::string::npos) << message;
        EXPECT_NE(message.find(load.why), std::string::npos) << message;
    }
}

// A file that cannot be read gives an empty list instead of an error, so a comparison with the
// expected names fails plainly.
std::vector<std::string> NamesInFile(const std::string& path) {
    std::string why;
    const auto entries = ReadHistory(FileContent(path), why);
    std::vector<std::string> names;
    for (const HistoryEntry& e : entries.value_or(std::vector<HistoryEntry>{})) {
        names.push_back(e.name);
    }
    return names;
}

TEST(HistoryWriter, TheNewestHistoryHandedOverReachesTheFile) {
    ScratchDir dir("history_writer_");
    const std::string path = (dir.path / "data/history.json").string();
    QuiltHistory h;
    {
        // The writer has its own block so that its destructor has finished before the file is read
        // again below.
        HistoryWriter writer(path);
        for (int k = 1; k <= 20; ++k) {
            h.Record(testing::SeriesQuilt(k));
            writer.Write(h);
        }
        // The file may be compared only after Flush; a history handed to Write need not be on disk
        // when Write returns.
        writer.Flush();
        EXPECT_TRUE(writer.LastStatus().ok());
        EXPECT_EQ(NamesInFile(path), Names(h));
        h.Record(testing::SeriesQuilt(21));
        // Deliberately no Flush after this one: the destructor alone must bring quilt 21 to the
        // file.
        writer.Write(h);
    }
    // Going, the writer still wrote what it was handed last.
    EXPECT_EQ(NamesInFile(path).front(), "Qs100021");
    EXPECT_EQ(NamesInFile(path).size(), 21u);
}

TEST(HistoryWriter, AFailedWriteIsReported) {
    ScratchDir dir("history_writer_fail_");
    // A regular file stands where the path needs a folder, so the write fails whatever rights the
    // user running the tests has.
    std::ofstream(dir.path / "file") << "x";
    HistoryWriter writer((dir.path / "file/history.json").string());
    writer.Write(QuiltHistory());
    // LastStatus is read after Flush, so that it reports on this write.
    writer.Flush();
    EXPECT_FALSE(writer.LastStatus().ok());
}

}  // namespace
}  // namespace mosaikon
