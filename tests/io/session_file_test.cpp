/*
 * Runs quilt states through storing and loading in memory, checking exact bytes in one direction
 * and whole-state snapshots in the other. The stored form is 1152 bytes of fields, then two bytes
 * for each grid cell, row after row. Tests commonly store the fixture's source quilt, alter or
 * shorten the bytes and load them into a target filled with other values. Storing also changes the
 * quilt, since it normalises the grid between writing the fields and the counts. A refused or
 * failing load must leave the target as it was, whereas a file that merely ends early is accepted.
 */
#include "io/session_file.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/image_composition.h"
#include "engine/step_quilt.h"
#include "io/bmp_writer.h"
#include "io/limited_sink.h"
#include "io/memory_sink.h"
#include "params/random_restart_port.h"
#include "support/quilt_fixture.h"

namespace mosaikon {
namespace {

using testing::FillDistinct;
using testing::FillPatternCounts;
using testing::PatternCount;
using testing::Snapshot;
using Bytes = std::vector<std::uint8_t>;

// Copies the bytes out instead of casting a pointer, as an offset need not be aligned for T.
// Nothing checks the bounds: offset + sizeof(T) must lie within b.
template <class T>
T At(const Bytes& b, std::size_t offset) {
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);  // the host is little-endian like the file
    return v;
}

// T alone decides how many bytes are overwritten. A plain literal would deduce int and write four
// bytes over a two-byte field and its neighbour, so calls with literals name the type.
template <class T>
void PutAt(Bytes& b, std::size_t offset, T v) {
    std::memcpy(b.data() + offset, &v, sizeof v);
}

// Leaves the grid of s normalised, which is why it takes a non-const reference. The check is an
// EXPECT because a googletest ASSERT cannot be used in a function that returns a value.
Bytes Store(QuiltState& s) {
    MemorySink sink;
    EXPECT_TRUE(StoreSession(s, sink).ok());
    return sink.bytes();
}

// Takes the bytes by value, so a test can pass a temporary slice or keep its own copy for the next
// load.
SessionOutcome Load(QuiltState& s, Bytes bytes) {
    MemorySource source(std::move(bytes));
    return LoadSession(s, source);
}

class SessionFileTest : public ::testing::Test {
  protected:
    // The two quilts differ in salt and grid size (16 against 276), so a field that a load fails
    // to set shows up in a comparison. The 77 in cell (5, 5) lies outside a 16 x 16 grid and
    // reveals counts left over from the larger one.
    void SetUp() override {
        FillDistinct(source, 16, 0.001);
        FillPatternCounts(source);
        FillDistinct(target, 276, -0.002);
        SetCell(target, 5, 5, 77);
    }
    QuiltState source{0.0};
    QuiltState target{1.0};
};

TEST_F(SessionFileTest, EveryFieldLiesAtItsOffset) {
    FillDistinct(source, 100, 0.001);
    // A cell off the diagonal with differing y and x, so that swapped rows and columns cannot pass
    // unnoticed.
    SetCell(source, 5, 3, 7);  // y 5, x 3
    source.m_nMaxHits = 9;
    source.m_nMinHits = 4;
    const Bytes b = Store(source);
    // 1152 bytes of fields and 2 * 100 * 100 bytes of counts.
    ASSERT_EQ(b.size(), 21152u);
    EXPECT_EQ(At<std::int16_t>(b, 0), 1);
    EXPECT_EQ(At<std::int16_t>(b, 2), 0);
    EXPECT_EQ(At<std::int16_t>(b, 4), 1);
    EXPECT_EQ(At<std::int16_t>(b, 6), 1);
    const double reals[] = {source.m_dX,    source.m_dY,     source.m_dLambda, source.m_dAlpha,
                            source.m_dBeta, source.m_dGamma, source.m_dOmega,  source.m_dEmm};
    // The eight doubles lie without gaps from offset 8: k = 7 reads m_dEmm at 64, and the next
    // field starts at 72.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(At<double>(b, 8 + 8 * k), reals[k]) << k;
    }
    EXPECT_EQ(At<std::int32_t>(b, 72), source.m_lHitCells);
    EXPECT_EQ(At<std::int32_t>(b, 76), 2000);
    EXPECT_EQ(At<std::int32_t>(b, 80), 456789);
    EXPECT_EQ(At<std::int32_t>(b, 84), source.m_lMaxIterations);
    EXPECT_EQ(At<double>(b, 88), 100.0);
    EXPECT_EQ(At<std::uint16_t>(b, 96), 100);
    EXPECT_EQ(At<std::uint16_t>(b, 98), 100);
    EXPECT_EQ(At<std::uint16_t>(b, 100), 9);  // the extremes as they stood before normalising
    EXPECT_EQ(At<std::uint16_t>(b, 102), 4);
    // Compared as 20 raw bytes, since the name ends at its zero after eight characters but the
    // eleven bytes behind it are stored too.
    EXPECT_EQ(0, std::memcmp(&b[104], "Qs121828\0zzzzzzzzzzz", 20));
    // Palette entries take four bytes each from offset 124, so entry 10 fills bytes 164 to 167.
    // 256 of them end at 1148, where the next field begins.
    EXPECT_EQ(b[124 + 4 * 10 + 0], 10);
    EXPECT_EQ(b[124 + 4 * 10 + 1], 245);
    EXPECT_EQ(b[124 + 4 * 10 + 2], 71);
    EXPECT_EQ(b[124 + 4 * 10 + 3], 1);
    EXPECT_EQ(At<std::uint16_t>(b, 1148), 0xBEEF);
    EXPECT_EQ(At<std::int16_t>(b, 1150), 3);
    // Rows of equal y follow each other: cell (x 3, y 5) is count number 5 * 100 + 3.
    EXPECT_EQ(At<std::uint16_t>(b, 1152 + 2 * 503), 7);
    // Count number 305 is the transposed cell (x 5, y 3), which must not have received the 7.
    EXPECT_EQ(At<std::uint16_t>(b, 1152 + 2 * 305), 0);
}

TEST_F(SessionFileTest, StoreNormalisesTheGridAndWritesTheNormalisedCounts) {
    const std::uint16_t lowest = PatternCount(0, 0);
    const std::uint16_t highest = PatternCount(15, 15);
    const Bytes b = Store(source);
    // The maximum is one of the fields, which go out while the counts are still raw. The file
    // therefore holds the raw maximum beside normalised counts, and the quilt itself ends up with
    // the normalised one.
    EXPECT_EQ(At<std::uint16_t>(b, 100), highest);
    EXPECT_EQ(At<std::uint16_t>(b, 1152), 0);
    // Cell (x 1, y 2) of a 16-wide grid is count number 33, at offset 1218. PatternCount takes x
    // first, GetCell takes y first.
    EXPECT_EQ(At<std::uint16_t>(b, 1152 + 2 * (16 * 2 + 1)), PatternCount(1, 2) - lowest);
    EXPECT_EQ(GetCell(source, 2, 1), PatternCount(1, 2) - lowest);
    EXPECT_EQ(source.m_nMaxHits, highest - lowest);
}

TEST_F(SessionFileTest, RoundTripRestoresTheStoredFieldsAndKeepsTheOthers) {
    const Bytes b = Store(source);
    target.m_bInStep = 0;
    target.m_bImageReady = 1;
    target.m_lQuiltNumber = 4242;
    ASSERT_TRUE(Load(target, b).ok());

    // The expected state is built independently of the loader: the source's filling, normalised as
    // a store would do it, with the fields that a session does not hold put back to the target's
    // values.
    QuiltState expected{2.0};
    FillDistinct(expected, 16, 0.001);
    FillPatternCounts(expected);
    NormalizeGrid(expected);
    expected.m_nMaxHits = PatternCount(15, 15) - PatternCount(0, 0);
    expected.m_nMinHits = 0;
    expected.m_dShiftX = expected.m_dShiftY = 0.0;  // the offsets are not part of a session
    expected.m_bImageReady = 1;
    expected.m_lQuiltNumber = 4242;
    // The stored name covers 20 bytes only. Copying the other 60 from the loaded target keeps them
    // out of the comparison.
    std::memcpy(expected.m_szQuiltName + 20, target.m_szQuiltName + 20, 60);
    EXPECT_EQ(Snapshot(target), Snapshot(expected));
    // The second store starts from an already normalised grid, so its maximum is the normalised
    // one. Once the raw maximum is put back at offset 100, both files must match byte for byte.
    Bytes again = Store(target);
    PutAt<std::uint16_t>(again, 100, PatternCount(15, 15));  // stored before, normalised now
    EXPECT_EQ(again, b);
}

TEST_F(SessionFileTest, ShortFilesKeepLaterFieldsAndRepeatTheLastCount) {
    const Bytes full = Store(source);
    const std::uint16_t base = PatternCount(0, 0);
    // The count of cell (x, y) as the file holds it, after the lowest count has been subtracted.
    const auto count = [&](int x, int y) {
        return static_cast<std::uint16_t>(PatternCount(x, y) - base);
    };
    // With one byte of the sixth count present, the low byte comes from the file and the high byte
    // stays that of the count read before it, cell (4, 0).
    const auto cutCount = static_cast<std::uint16_t>((count(4, 0) & 0xFF00) | (count(5, 0) & 0xFF));
    // After the last count in the file, the remaining cells repeat it. With 50 counts the last is
    // number 49 = 3 * 16 + 1, cell (1, 3), so cell (9, 3) takes its value. With no counts at all
    // the cells become 0.
    const struct {
        std::size_t length;
        std::uint16_t gridSize;    // what the grid size becomes
        std::uint16_t x4, x5, x9;  // counts of cells (4, 0), (5, 0), (9, 3) after the load
    } cases[] = {
        {1, 276, 0, 0, 0},     // the first flag is cut: every later field keeps its value
        {99, 0x110, 0, 0, 0},  // the grid size is cut: its low byte from the file, 0x10
        {1152, 16, 0, 0, 0},
        {1152 + 2 * 5, 16, count(4, 0), count(4, 0), count(4, 0)},
        {1152 + 2 * 5 + 1, 16, count(4, 0), cutCount, cutCount},
        {1152 + 2 * 50, 16, count(4, 0), count(5, 0), count(1, 3)},
        {full.size() + 7, 16, count(4, 0), count(5, 0), count(9, 3)},
    };
    for (const auto& c : cases) {
        QuiltState s{3.0};
        FillDistinct(s, 276, -0.002);
        // A nonzero old count, so the zeros expected from files without counts prove that the load
        // cleared the grid.
        SetCell(s, 0, 4, 99);
        const double oldX = s.m_dX;
        // The copy is capped at the full size to keep the iterator in range; the resize then adds
        // the seven surplus bytes of the last case, which the load must ignore.
        Bytes bytes(full.begin(), full.begin() + std::min(c.length, full.size()));
        bytes.resize(c.length, 0xAB);
        ASSERT_TRUE(Load(s, bytes).ok()) << c.length;
        EXPECT_EQ(s.m_nGridSize, c.gridSize) << c.length;
        // m_dX fills bytes 8 to 15, so a file needs 16 bytes to replace it whole.
        EXPECT_EQ(s.m_dX, c.length >= 16 ? source.m_dX : oldX) << c.length;
        EXPECT_EQ(GetCell(s, 0, 4), c.x4) << c.length;
        EXPECT_EQ(GetCell(s, 0, 5), c.x5) << c.length;
        EXPECT_EQ(GetCell(s, 3, 9), c.x9) << c.length;
        EXPECT_EQ(s.m_nMinHits, 0);
    }
}

// Twelve bytes hold the first four of m_dX. The result mixes those with the four old upper bytes,
// and m_dY, which starts at 16, keeps the value from SetUp.
TEST_F(SessionFileTest, AFieldCutByTheEndTakesTheBytesThatAreThere) {
    const Bytes full = Store(source);
    const double before = target.m_dX;
    ASSERT_TRUE(Load(target, Bytes(full.begin(), full.begin() + 12)).ok());
    std::uint8_t expected[8];
    std::memcpy(expected, &before, 8);
    std::memcpy(expected, &full[8], 4);
    EXPECT_EQ(0, std::memcmp(&target.m_dX, expected, 8));
    EXPECT_EQ(target.m_dY, 0.75 + 0.002);
}

// The stored extremes 3 and 2 contradict the counts on purpose: the load must work both out from
// the counts, here 60000 and 0, and not take the fields at their word.
TEST_F(SessionFileTest, AMaximumIsTheLargestCountLoaded) {
    Bytes b = Store(source);
    PutAt<std::uint16_t>(b, 100, 3);
    PutAt<std::uint16_t>(b, 102, 2);
    PutAt<std::uint16_t>(b, 1152 + 2 * 40, 60000);
    ASSERT_TRUE(Load(target, b).ok());
    EXPECT_EQ(target.m_nMaxHits, 60000);
    EXPECT_EQ(target.m_nMinHits, 0);
    // Counts of the old, larger grid beyond the loaded 16 x 16 are gone.
    EXPECT_EQ(target.m_hGrid[5 * 276 + 5], 0);
}

TEST_F(SessionFileTest, UnusableContentIsRefusedAndChangesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Bytes valid = Store(source);
    // Sizes of 0 and 300 are refused, while 299 is accepted by the test of extreme values below.
    // Infinities and NaN are refused in each of the nine doubles.
    const struct {
        std::size_t offset;
        int width;  // 2 for a size, 8 for a double
        double value;
        const char* reason;
    } cases[] = {
        {98, 2, 0, "grid size 0"},
        {98, 2, 300, "grid size 300"},
        {98, 2, 65535, "grid size"},
        {96, 2, 0, "run size 0"},
        {96, 2, 300, "run size 300"},
        {8, 8, nan, "x of the point"},
        {16, 8, inf, "y of the point"},
        {24, 8, -inf, "lambda"},
        {32, 8, nan, "alpha"},
        {40, 8, nan, "beta"},
        {48, 8, inf, "gamma"},
        {56, 8, nan, "omega"},
        {64, 8, inf, "Emm"},
        {88, 8, nan, "scale"},
    };
    // One snapshot serves all cases, because each refused load has to leave the target exactly as
    // the previous one found it.
    const Bytes before = Snapshot(target);
    for (const auto& c : cases) {
        Bytes b = valid;
        if (c.width == 2) {
            PutAt(b, c.offset, static_cast<std::uint16_t>(c.value));
        } else {
            PutAt(b, c.offset, c.value);
        }
        const SessionOutcome outcome = Load(target, b);
        // A refusal concerns the content, so the I/O status stays ok and the reason is given in
        // the refusal text.
        EXPECT_TRUE(outcome.io.ok());
        EXPECT_NE(outcome.refusal.find(c.reason), std::string::npos) << outcome.refusal;
        EXPECT_EQ(Snapshot(target), before) << c.reason;
    }
}

// The limit applies to the merged value: 0x0180 becomes 0x0110 = 272 and loads, 0x0200 becomes
// 0x0210 = 528 and is refused.
TEST_F(SessionFileTest, ACutGridSizeThatComesOutTooLargeIsRefused) {
    const Bytes full = Store(source);
    // Only the low byte of the grid size arrives (0x10); the high byte stays the old one.
    target.m_nGridSize = 0x0180;
    EXPECT_TRUE(Load(target, Bytes(full.begin(), full.begin() + 99)).ok());
    target.m_nGridSize = 0x0200;
    EXPECT_NE(Load(target, Bytes(full.begin(), full.begin() + 99)).refusal, "");
    EXPECT_EQ(target.m_nGridSize, 0x0200);
}

TEST_F(SessionFileTest, ANameWithoutAZeroEndsAtItsTwentyBytes) {
    Bytes b = Store(source);
    std::memcpy(&b[104], "ABCDEFGHIJKLMNOPQRST", 20);
    // 46 characters and the zero. If the load did not end the name after the 20 stored bytes, the
    // rest of this text would show behind them.
    std::memcpy(target.m_szQuiltName, "a much longer name that runs past twenty bytes", 47);
    ASSERT_TRUE(Load(target, b).ok());
    EXPECT_STREQ(target.m_szQuiltName, "ABCDEFGHIJKLMNOPQRST");
}

// An image save can leave a name longer than the 20 stored bytes; a file that ends before the
// name field must not cut it, one that reaches into the field cuts it at 20 bytes.
TEST_F(SessionFileTest, AShortFileCutsTheNameOnlyWhenItReachesTheNameField) {
    const char* const longName = "ThisIsAVeryLongQuiltNameLeftByAnImageSave1";
    Bytes full = Store(source);
    std::memcpy(&full[104], "ABCDEFGHIJKLMNOPQRST", 20);
    // The name field spans bytes 104 to 123. A file of 115 bytes supplies 11 characters, the old
    // name the next 9, and the result is cut at 20.
    const struct {
        std::size_t length;
        std::string name;
    } cases[] = {
        {50, longName},
        {104, longName},
        {105, std::string("A") + std::string(longName + 1, 19)},
        {115, std::string("ABCDEFGHIJK") + std::string(longName + 11, 9)},
        {124, "ABCDEFGHIJKLMNOPQRST"},
        {full.size(), "ABCDEFGHIJKLMNOPQRST"},
    };
    for (const auto& c : cases) {
        QuiltState s{3.0};
        FillDistinct(s, 276, -0.002);
        std::strcpy(s.m_szQuiltName, longName);
        ASSERT_TRUE(Load(s, Bytes(full.begin(), full.begin() + c.length)).ok()) << c.length;
        EXPECT_EQ(std::string(s.m_szQuiltName), c.name) << c.length;
    }
}

// The stored bytes behind the zero must survive a load and a further store, so the final check
// compares all 20 bytes and not the string.
TEST_F(SessionFileTest, NameBytesAfterTheZeroComeBackAsStored) {
    Bytes b = Store(source);
    std::memcpy(&b[104], "Qs1\0tail-of-old-name", 20);
    ASSERT_TRUE(Load(target, b).ok());
    EXPECT_STREQ(target.m_szQuiltName, "Qs1");
    const Bytes again = Store(target);
    EXPECT_EQ(0, std::memcmp(&again[104], "Qs1\0tail-of-old-name", 20));
}

TEST_F(SessionFileTest, AFailingSinkStopsTheStoreAtThatByte) {
    // Stored from a copy of its own, since each quilt in the loop must still have raw counts when
    // its store begins.
    const Bytes full = [&] {
        QuiltState copy{0.0};
        FillDistinct(copy, 16, 0.001);
        FillPatternCounts(copy);
        return Store(copy);
    }();
    // The limits lie around the border between fields and counts at 1152, at the first bytes and
    // one byte short of the end.
    for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{1151}, std::size_t{1152},
                              std::size_t{1153}, full.size() - 1}) {
        QuiltState s{0.0};
        FillDistinct(s, 16, 0.001);
        FillPatternCounts(s);
        MemorySink memory;
        LimitedSink sink(memory, limit, IoCause::DiskFull);
        const SessionOutcome outcome = StoreSession(s, sink);
        EXPECT_EQ(outcome.io.cause, IoCause::DiskFull) << limit;
        EXPECT_EQ(memory.bytes(), Bytes(full.begin(), full.begin() + limit)) << limit;
        // The grid is normalised only once the fields are out.
        EXPECT_EQ(GetCell(s, 0, 0) == 0, limit >= 1152) << limit;
    }
    // A limit of exactly the file's size must not count as a failure. The size depends on the grid
    // size alone, so this quilt needs no pattern counts.
    QuiltState s{0.0};
    FillDistinct(s, 16, 0.001);
    MemorySink memory;
    LimitedSink exact(memory, full.size());
    EXPECT_TRUE(StoreSession(s, exact).ok());
}

// Unlike a source that ends early, one that reports an error must not leave a partial load, even
// when it fails among the counts, as at 1400 of 1664 bytes.
TEST_F(SessionFileTest, AFailingSourceChangesNothing) {
    const Bytes full = Store(source);
    const Bytes before = Snapshot(target);
    for (std::size_t limit :
         {std::size_t{0}, std::size_t{500}, std::size_t{1152}, std::size_t{1400}}) {
        MemorySource memory(full);
        LimitedSource failing(memory, limit, IoCause::AccessDenied);
        const SessionOutcome outcome = LoadSession(target, failing);
        EXPECT_EQ(outcome.io.cause, IoCause::AccessDenied) << limit;
        EXPECT_EQ(Snapshot(target), before) << limit;
    }
}

// An archive made from a sink stores and one made from a source loads; the same SerializeSession
// call serves both.
TEST_F(SessionFileTest, SerializeStoresOrLoadsByTheArchivesDirection) {
    MemorySink sink;
    SessionArchive storing(sink);
    EXPECT_FALSE(storing.IsLoading());
    ASSERT_TRUE(SerializeSession(source, storing).ok());
    MemorySource memory(sink.bytes());
    SessionArchive loading(memory);
    ASSERT_TRUE(SerializeSession(target, loading).ok());
    EXPECT_EQ(target.m_nGridSize, 16);
    EXPECT_EQ(target.m_dLambda, source.m_dLambda);
}

// Loadable values far from what a run produces must not lead any later step outside memory.
TEST_F(SessionFileTest, ExtremeLoadedValuesStepSafely) {
    // The types of these members set how many bytes PutAt writes: 16 bits for the sizes, 32 for
    // the iteration. The iteration 2147483600 starts only 47 below INT32_MAX, far fewer than the
    // 12000 steps run.
    const struct {
        double x, scale;
        std::uint16_t run, grid;
        std::int32_t iteration;
    } cases[] = {
        {0.5, 1e300, 299, 20, 3000},   {1e300, -1e300, 20, 299, 3000},
        {-1e300, 65536.0, 1, 1, 9990}, {0.999, 299.0, 299, 299, 2147483600},
        {2.5, -3.0, 150, 150, 3000},
    };
    // The file still holds only 16 x 16 counts, so for larger grids the load fills the remaining
    // cells with the last count.
    for (const auto& c : cases) {
        Bytes b = Store(source);
        PutAt(b, 8, c.x);
        PutAt(b, 88, c.scale);
        PutAt(b, 96, c.run);
        PutAt(b, 98, c.grid);
        PutAt(b, 80, c.iteration);
        PutAt<std::int32_t>(b, 84, INT32_MAX);
        PutAt<std::int16_t>(b, 1150, -7);
        QuiltState s{0.0};
        AllocGrid(s, kGridCapacity);
        s.m_hImage.assign(kQuiltImageBytes, 0);
        ASSERT_TRUE(Load(s, b).ok());
        RandomRestartPort port;
        RunSteps(s, port, 12000);
        CountHitCells(s);
        EXPECT_EQ(RebuildImage(s), 1);
        MemorySink sink;
        const std::uint32_t side = 2u * s.m_nRunSize;
        CBmpWriter writer(sink, side, side, s.m_palette);
        writer.WriteImage(s, s.m_nRunSize, 1);
        EXPECT_TRUE(writer.status().ok());
        // 90002 is 300 * 300 + 2: neither the load nor the steps may grow the grid beyond that.
        EXPECT_LE(s.m_hGrid.size(), 90002u);
    }
}

}  // namespace
}  // namespace mosaikon
