// The quilt history shared by programs running at once, and its file at every bound its reader
// has: whatever the program can write, it reads back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "deep/fault_points.h"
#include "history/quilt_history.h"
#include "history/quilt_history_file.h"
#include "history/quilt_history_writer.h"
#include "params/dialog_text.h"
#include "support/history_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

using testing::FileContent;
using testing::ScratchDir;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8);

std::string Name(int k) {
    return testing::SeriesQuilt(k).name;
}

std::vector<HistoryEntry> FileEntries(const std::string& path) {
    std::string why;
    std::optional<std::vector<HistoryEntry>> entries = ReadHistory(FileContent(path), why);
    EXPECT_TRUE(entries.has_value()) << why;
    return entries.value_or(std::vector<HistoryEntry>{});
}

std::vector<std::string> NamesInFile(const std::string& path) {
    std::vector<std::string> names;
    for (const HistoryEntry& e : FileEntries(path)) {
        names.push_back(e.name);
    }
    return names;
}

std::vector<std::string> FavouritesInFile(const std::string& path) {
    std::vector<std::string> names;
    for (const HistoryEntry& e : FileEntries(path)) {
        if (e.favourite) {
            names.push_back(e.name);
        }
    }
    return names;
}

// One running program's side of a shared history, written as the program writes it: what it
// has, and what it last knew the file to hold.
struct Program {
    explicit Program(std::string where) : path(std::move(where)) {
        history = LoadHistory(path).history;
        base = history;
    }
    bool Write() {
        HistorySync sync = SyncHistory(path, base, history);
        history = sync.merged;
        base = sync.merged;
        return sync.status.ok();
    }
    void Record(int k) {
        history.Record(testing::SeriesQuilt(k));
        EXPECT_TRUE(Write()) << k;
    }
    // Marks or unmarks quilt k, which the program must know.
    void Star(int k, bool on) {
        const std::vector<HistoryEntry>& entries = history.Entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name == Name(k)) {
                if (entries[i].favourite != on) {
                    EXPECT_TRUE(history.ToggleFavourite(i)) << k;
                }
                EXPECT_TRUE(Write()) << k;
                return;
            }
        }
        ADD_FAILURE() << "quilt " << k << " is not in this program's history";
    }

    std::string path;
    QuiltHistory history;
    QuiltHistory base;
};

std::string HistoryPath(const ScratchDir& dir) {
    return (dir.path / "mosaikon/history.json").string();
}

TEST(SharedHistory, TwoProgramsMakingQuiltsInTurnLoseNothing) {
    ScratchDir dir("history_share_");
    Program a(HistoryPath(dir));
    Program b(HistoryPath(dir));
    a.Record(1);
    b.Record(2);
    a.Record(3);
    b.Record(4);
    EXPECT_EQ(NamesInFile(a.path), (std::vector<std::string>{Name(4), Name(3), Name(2), Name(1)}));
    // Each has the other's quilts since its own last write, its own quilt current.
    a.Record(5);
    EXPECT_EQ(a.history.Entries().size(), 5u);
    EXPECT_EQ(a.history.Current()->name, Name(5));
    EXPECT_EQ(b.history.Entries().size(), 4u);
    EXPECT_EQ(b.history.Current()->name, Name(4));
    // Nothing but the history is left in its folder.
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path / "mosaikon")->path().filename(),
              "history.json");
}

// A mark changed in one program reaches the file and stays there through the other's writes,
// which knew the entry with its old mark.
TEST(SharedHistory, StarsAndUnstarsOfOneSurviveTheOthersWrites) {
    ScratchDir dir("history_share_stars_");
    Program a(HistoryPath(dir));
    a.Record(1);
    a.Record(2);
    Program b(HistoryPath(dir));
    a.Star(1, true);
    b.Record(3);
    EXPECT_EQ(FavouritesInFile(a.path), std::vector<std::string>{Name(1)});
    b.Star(2, true);
    a.Star(1, false);
    EXPECT_EQ(FavouritesInFile(a.path), std::vector<std::string>{Name(2)});
    // Both still hold quilt 1 as they last wrote it: b with its mark, as a had made it.
    a.Record(4);
    b.Record(5);
    EXPECT_EQ(FavouritesInFile(a.path), std::vector<std::string>{Name(2)});
    EXPECT_EQ(NamesInFile(a.path).size(), 5u);
}

// An entry one program dropped does not come back with the other's write, unless the other
// marked it since: a star keeps an entry.
TEST(SharedHistory, WhatOneDropsStaysDroppedUnlessTheOtherStarredIt) {
    ScratchDir dir("history_share_drop_");
    Program a(HistoryPath(dir));
    a.Record(0);
    a.Record(1);
    a.Record(2);
    Program b(HistoryPath(dir));
    // Set Quilt's OK on quilt 2 without a change: the same entry, renamed.
    HistoryEntry renamed = testing::SeriesQuilt(2);
    renamed.name = "Qs999999";
    renamed.when += 100;
    a.history.Record(renamed);
    ASSERT_TRUE(a.Write());
    b.Record(5);
    // Newest first by time: the renaming came later than quilt 5.
    EXPECT_EQ(NamesInFile(a.path),
              (std::vector<std::string>{"Qs999999", Name(5), Name(1), Name(0)}));

    // Enough new quilts for quilts 0 and 1 to be trimmed.
    for (int k = 10; k < 10 + static_cast<int>(QuiltHistory::kMaxEntries); ++k) {
        a.history.Record(testing::SeriesQuilt(k));
    }
    ASSERT_TRUE(a.Write());
    ASSERT_EQ(FileEntries(a.path).size(), QuiltHistory::kMaxEntries);
    b.Star(1, true);
    const std::vector<std::string> names = NamesInFile(a.path);
    EXPECT_EQ(std::count(names.begin(), names.end(), Name(0)), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), Name(1)), 1);
    EXPECT_EQ(FavouritesInFile(a.path), std::vector<std::string>{Name(1)});
    EXPECT_EQ(names.size(), QuiltHistory::kMaxEntries);
}

// Stars both made that together pass the bound: the file's stand, the last writer's newest
// stay up to the bound, and the file stays one the reader takes.
TEST(SharedHistory, StarsOfBothStayWithinTheBound) {
    ScratchDir dir("history_share_bound_");
    Program a(HistoryPath(dir));
    Program b(HistoryPath(dir));
    for (int k = 0; k < 200; ++k) {
        a.history.Record(testing::SeriesQuilt(k));
        ASSERT_TRUE(a.history.ToggleFavourite(0));
    }
    ASSERT_TRUE(a.Write());
    for (int k = 1000; k < 1100; ++k) {
        b.history.Record(testing::SeriesQuilt(k));
        ASSERT_TRUE(b.history.ToggleFavourite(0));
    }
    ASSERT_TRUE(b.Write());
    const std::vector<std::string> stars = FavouritesInFile(a.path);
    ASSERT_EQ(stars.size(), QuiltHistory::kMaxFavourites);
    EXPECT_EQ(stars.front(), Name(1099));
    EXPECT_EQ(stars[49], Name(1050));
    EXPECT_EQ(stars[50], Name(199));
    EXPECT_EQ(stars.back(), Name(0));
    EXPECT_EQ(b.history.Favourites(), QuiltHistory::kMaxFavourites);
}

// The window hands over a write while the one before is still to be taken in (it ended, or is
// still going): what that one brought from another program stays, and what this program
// dropped since goes.
TEST(SharedHistory, AWriteHandedOverBeforeTheLastWasTakenInKeepsTheirsAndDropsOurs) {
    ScratchDir dir("history_share_writer_");
    const std::string path = HistoryPath(dir);
    HistoryWriter writer(path);
    QuiltHistory mine;
    mine.Record(testing::SeriesQuilt(1));
    writer.Write(mine);
    writer.Flush();
    Program other(path);
    other.Record(5);
    mine.Record(testing::SeriesQuilt(2));
    writer.Write(mine);
    writer.Flush();
    // Set Quilt's OK on quilt 2 again: the same entry, renamed; written before the window has
    // taken in the write that brought quilt 5.
    HistoryEntry renamed = testing::SeriesQuilt(2);
    renamed.name = "Qs999999";
    mine.Record(renamed);
    writer.Write(mine);
    writer.Flush();
    // Newest first by time: quilt 5 has the later time.
    EXPECT_EQ(NamesInFile(path), (std::vector<std::string>{Name(5), "Qs999999", Name(1)}));
    QuiltHistory base;
    std::uint64_t seen = 0;
    HistoryWriter::TakeIn(writer.WrittenAfter(seen), mine, base, seen);
    EXPECT_EQ(seen, 3u);
    ASSERT_EQ(mine.Entries().size(), 3u);
    EXPECT_EQ(mine.Current()->name, "Qs999999");
    EXPECT_EQ(mine.Entries()[0].name, Name(5));
}

// Where the system will not start the writer's thread, the write is made on the caller's
// thread: nothing is lost, Flush returns, and a later write starts the thread after all.
TEST(SharedHistory, AWriteWithoutAThreadIsMadeOnTheCallersThread) {
    ScratchDir dir("history_share_nothread_");
    const std::string path = HistoryPath(dir);
    HistoryWriter writer(path);
    QuiltHistory mine;
    mine.Record(testing::SeriesQuilt(1));
    {
        const ScopedFault fault(FaultPoint::ThreadStart, 0);
        writer.Write(mine);
        EXPECT_TRUE(fault.Came());
    }
    EXPECT_TRUE(writer.LastStatus().ok());
    EXPECT_EQ(NamesInFile(path), (std::vector<std::string>{Name(1)}));
    writer.Flush();
    mine.Record(testing::SeriesQuilt(2));
    writer.Write(mine);
    writer.Flush();
    EXPECT_TRUE(writer.LastStatus().ok());
    EXPECT_EQ(NamesInFile(path), (std::vector<std::string>{Name(2), Name(1)}));
    EXPECT_EQ(writer.WrittenAfter(0).size(), 2u);
}

// One process's share of the stress test: quilts first to first + count, every third marked
// as it is made, then every sixth unmarked, a write for each change.
bool MakeQuilts(const std::string& path, int first, int count) {
    Program p(path);
    bool ok = true;
    for (int k = first; k < first + count; ++k) {
        p.history.Record(testing::SeriesQuilt(k));
        if (k % 3 == 0) {
            ok = p.history.ToggleFavourite(static_cast<std::size_t>(p.history.Cursor())) && ok;
        }
        ok = p.Write() && ok;
    }
    for (int k = first; k < first + count; k += 1) {
        if (k % 6 != 0) {
            continue;
        }
        for (std::size_t i = 0; i < p.history.Entries().size(); ++i) {
            if (p.history.Entries()[i].name == Name(k)) {
                ok = p.history.ToggleFavourite(i) && ok;
            }
        }
        ok = p.Write() && ok;
    }
    return ok;
}

TEST(SharedHistory, TwoProcessesWritingAtOnceKeepEveryQuiltAndMark) {
    ScratchDir dir("history_share_stress_");
    const std::string path = HistoryPath(dir);
    constexpr int kEach = 200;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(MakeQuilts(path, kEach, kEach) ? 0 : 1);
    }
    const bool ok = MakeQuilts(path, 0, kEach);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ok);
    const std::vector<HistoryEntry> entries = FileEntries(path);
    ASSERT_EQ(entries.size(), 2u * kEach);
    std::vector<int> seen(2 * kEach, 0);
    for (const HistoryEntry& e : entries) {
        const int k = e.number - 100000;
        ASSERT_TRUE(k >= 0 && k < 2 * kEach) << e.name;
        ++seen[static_cast<std::size_t>(k)];
        EXPECT_EQ(e.favourite, k % 3 == 0 && k % 6 != 0) << e.name;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 2 * kEach);
}

// The entry of a one-entry history's text, as it stands in the file.
std::string EntryText(const HistoryEntry& e) {
    QuiltHistory h;
    h.Record(e);
    const std::string text = FormatHistory(h);
    const std::size_t start = text.find("  {");
    const std::size_t end = text.find('}', start);
    return text.substr(start, end + 1 - start);
}

// A file of `entries` copies of quilt 1, the first `favourites` of them marked.
std::string FileOf(std::size_t entries, std::size_t favourites) {
    const std::string plain = EntryText(testing::SeriesQuilt(1));
    std::string marked = plain;
    const std::string off = "\"favourite\": false";
    marked.replace(marked.find(off), off.size(), "\"favourite\": true");
    std::string text = "{\"format\": \"mosaikon quilt history\", \"version\": 1, \"entries\": [\n";
    for (std::size_t k = 0; k < entries; ++k) {
        text += k == 0 ? "" : ",\n";
        text += k < favourites ? marked : plain;
    }
    return text + "\n]}\n";
}

// Quilt 1's file with one field's value replaced.
std::string FileWith(const std::string& field, const std::string& value) {
    const std::string entry = EntryText(testing::SeriesQuilt(1));
    const std::string key = "\"" + field + "\": ";
    const std::size_t start = entry.find(key) + key.size();
    const std::size_t end = entry.find_first_of(",}", start);
    return "{\"format\": \"mosaikon quilt history\", \"version\": 1, \"entries\": [" +
           entry.substr(0, start) + value + entry.substr(end) + "]}";
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A PNG signature and `bytes` in all, in base64: made here, not by the writer, which keeps no
// thumbnail past its bound.
std::string Base64Png(std::size_t bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string png = kPng + std::string(bytes - kPng.size(), 'p');
    std::string text;
    for (std::size_t k = 0; k < png.size(); k += 3) {
        const std::size_t n = std::min<std::size_t>(3, png.size() - k);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group = group << 8 | (j < n ? static_cast<unsigned char>(png[k + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            text += j <= n ? kDigits[group >> (18 - 6 * j) & 63] : '=';
        }
    }
    return text;
}

std::string Real(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Every bound of the reader, at the bound (read) and one past it (refused).
TEST(QuiltHistoryFileBounds, EachBoundReadsAtItAndRefusesOnePast) {
    const std::size_t most = QuiltHistory::kMaxEntries + QuiltHistory::kMaxFavourites;
    const std::size_t stars = QuiltHistory::kMaxFavourites;
    const std::string longest(kMaxHistoryNameBytes, 'Q');
    const double above = std::numeric_limits<double>::infinity();
    const double below = -above;
    struct Case {
        const char* bound;
        std::string atBound;
        std::string onePast;
    };
    const Case cases[] = {
        {"entries", FileOf(most, 0), FileOf(most + 1, 0)},
        {"favourites", FileOf(stars, stars), FileOf(stars + 1, stars + 1)},
        {"favourites among the most entries", FileOf(most, stars), FileOf(most, stars + 1)},
        {"name length", FileWith("name", Quoted(longest)), FileWith("name", Quoted(longest + "Q"))},
        {"name bytes", FileWith("name", "\" ~\""), FileWith("name", "\"\\u007f\"")},
        {"thumbnail bytes",
         FileWith("thumbnail", Quoted(Base64Png(QuiltHistory::kMaxThumbnailBytes))),
         FileWith("thumbnail", Quoted(Base64Png(QuiltHistory::kMaxThumbnailBytes + 1)))},
        {"size high", FileWith("size", "299"), FileWith("size", "300")},
        {"size low", FileWith("size", "20"), FileWith("size", "19")},
        {"emm high", FileWith("emm", "2"), FileWith("emm", "3")},
        {"emm low", FileWith("emm", "-2"), FileWith("emm", "-3")},
        {"number high", FileWith("number", "2147483647"), FileWith("number", "2147483648")},
        {"number low", FileWith("number", "-2147483648"), FileWith("number", "-2147483649")},
        {"when", FileWith("when", "0"), FileWith("when", "-1")},
        {"alpha high", FileWith("alpha", Real(kAlphaMax)),
         FileWith("alpha", Real(std::nextafter(kAlphaMax, above)))},
        {"alpha low", FileWith("alpha", Real(kAlphaMin)),
         FileWith("alpha", Real(std::nextafter(kAlphaMin, below)))},
        {"beta high", FileWith("beta", Real(kBetaMax)),
         FileWith("beta", Real(std::nextafter(kBetaMax, above)))},
        {"beta low", FileWith("beta", Real(kBetaMin)),
         FileWith("beta", Real(std::nextafter(kBetaMin, below)))},
        {"gamma high", FileWith("gamma", Real(kGammaMax)),
         FileWith("gamma", Real(std::nextafter(kGammaMax, above)))},
        {"gamma low", FileWith("gamma", Real(kGammaMin)),
         FileWith("gamma", Real(std::nextafter(kGammaMin, below)))},
        {"lambda high", FileWith("lambda", Real(kLambdaMax)),
         FileWith("lambda", Real(std::nextafter(kLambdaMax, above)))},
        {"lambda low", FileWith("lambda", Real(kLambdaMin)),
         FileWith("lambda", Real(std::nextafter(kLambdaMin, below)))},
        {"omega high", FileWith("omega", Real(kOmegaMax)),
         FileWith("omega", Real(std::nextafter(kOmegaMax, above)))},
        {"omega low", FileWith("omega", Real(kOmegaMin)),
         FileWith("omega", Real(std::nextafter(kOmegaMin, below)))},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_TRUE(ReadHistory(c.atBound, why).has_value()) << c.bound << ": " << why;
        EXPECT_FALSE(ReadHistory(c.onePast, why).has_value()) << c.bound;
        EXPECT_FALSE(why.empty()) << c.bound;
    }
    // The file's own size, padded with blanks after its end.
    std::string why;
    std::string full = FileOf(1, 1);
    full.resize(kMaxHistoryFileBytes, ' ');
    EXPECT_TRUE(ReadHistory(full, why).has_value()) << why;
    full += ' ';
    EXPECT_FALSE(ReadHistory(full, why).has_value());
}

// The fullest history the program can make: every favourite it lets the user mark, each with
// the largest thumbnail it keeps, and all the other entries the bounds leave, is read back at
// the next start whole.
TEST(QuiltHistoryFileBounds, TheFullestHistoryTheProgramMakesIsReadBackWhole) {
    ScratchDir dir("history_fullest_");
    const std::string path = HistoryPath(dir);
    const std::string largest =
        kPng + std::string(QuiltHistory::kMaxThumbnailBytes - kPng.size(), 'x');
    struct Case {
        const char* what;
        bool thumbnails;
    };
    for (const Case c : {Case{"small entries", false}, Case{"largest thumbnails", true}}) {
        QuiltHistory h;
        for (int k = 0; k < 2000; ++k) {
            HistoryEntry e = testing::SeriesQuilt(k);
            e.name = "Qs" + std::to_string(k) + std::string(kMaxHistoryNameBytes, 'n');
            e.name.resize(kMaxHistoryNameBytes);
            e.number = std::numeric_limits<std::int32_t>::min() + k;
            h.Record(e);
            if (c.thumbnails) {
                ASSERT_TRUE(h.SetThumbnail(largest));
            }
            h.ToggleFavourite(0);  // refused past the bound
        }
        ASSERT_EQ(h.Favourites(), QuiltHistory::kMaxFavourites) << c.what;
        ASSERT_TRUE(SaveHistory(path, h).ok()) << c.what;
        const HistoryLoad load = LoadHistory(path);
        ASSERT_FALSE(load.damaged) << c.what << ": " << load.why;
        // Read back with no entry current, the history keeps its bounds without one.
        EXPECT_EQ(load.history.Entries().size(), QuiltHistory(h.Entries()).Entries().size())
            << c.what;
        EXPECT_GE(load.history.Entries().size(), QuiltHistory::kMaxFavourites) << c.what;
        EXPECT_EQ(load.history.Favourites(), QuiltHistory::kMaxFavourites) << c.what;
    }
}

// Set Quilt's OK without a change gives back the parameters as read from their 15-digit text:
// the history knows the quilt, renames its entry and keeps the parameters the program now has.
TEST(QuiltHistory, TheSameQuiltAsSetQuiltShowsItIsOneEntry) {
    HistoryEntry shown = testing::SeriesQuilt(7);
    shown.quilt.alpha = 0.1234567890123456789;
    shown.quilt.omega = -0.0012345678901234567;
    HistoryEntry typed = shown;
    typed.quilt.alpha = *ParseReal(FormatReal(shown.quilt.alpha));
    typed.quilt.omega = *ParseReal(FormatReal(shown.quilt.omega));
    ASSERT_NE(typed.quilt.alpha, shown.quilt.alpha);
    typed.name = "Qs424242";
    QuiltHistory h;
    h.Record(shown);
    h.Record(typed);
    ASSERT_EQ(h.Entries().size(), 1u);
    EXPECT_EQ(h.Entries()[0].name, "Qs424242");
    EXPECT_EQ(h.Entries()[0].quilt.alpha, typed.quilt.alpha);
    EXPECT_EQ(h.Entries()[0].quilt.omega, typed.quilt.omega);
    // A change a person can see in the dialog is another quilt.
    HistoryEntry other = typed;
    other.quilt.alpha = *ParseReal("0.123456789012347");
    ASSERT_NE(FormatReal(other.quilt.alpha), FormatReal(typed.quilt.alpha));
    h.Record(other);
    EXPECT_EQ(h.Entries().size(), 2u);
}

}  // namespace
}  // namespace mosaikon
