/*
 * Checks that deep counts written as a NumPy grid with a JSON sidecar come back unchanged, and
 * that counts which do not belong to their sidecar or job are refused with an exact message. A
 * test writes a pair with WriteCountsFiles, often swaps or edits one of the two files, then takes
 * the path a merge takes: ReadCountsPart fills a part from the sidecar, and AddCountsFile adds the
 * grid to counts of the same number of cells. CheckCountsParts is tested apart from that, on parts
 * that exist in memory alone. Outcomes keep a refused content (`refusal`) apart from a failed file
 * operation (`io`) and from a cancelled write.
 */
#include "io/counts_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/deep_fixture.h"
#include "support/scratch_dir.h"

namespace mosaikon {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so tests can reuse names such as a.npy without
// meeting each other's files.
class CountsFileTest : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (scratch.path / name).string(); }

    // Writes counts that sum to the recorded steps of trajectories [first, last) of the job,
    // spread over every cell, to `name`.
    CountsPart WritePart(DeepJob part, std::uint64_t first, std::uint64_t last,
                         const std::string& name) {
        // Only the range is narrowed; the job keeps its full number of trajectories, so the part
        // still counts as one of the same job.
        part.first = first;
        part.last = last;
        DeepCounts counts(part.cells);
        const std::uint64_t recorded = RecordedSteps(part);
        for (std::uint64_t k = 0; k < counts.size(); ++k) {
            // The remainder goes to the first cells, one visit each, so the sum is exact. For the
            // whole job on 40 x 40 cells, 300007 / 1600 is 187 with 807 left over: cells 0 to 806
            // get 188 and the others 187.
            counts.data()[k] = recorded / counts.size() + (k < recorded % counts.size() ? 1 : 0);
        }
        const CountsFileOutcome written = WriteCountsFiles(In(name), counts, part);
        EXPECT_TRUE(written.ok()) << written.refusal;
        return CountsPart{In(name), part};
    }

    testing::ScratchDir scratch{"mosaikon_counts_"};
    // 40 cells a side, 30 trajectories, 300007 iterations, seed 2. The iterations do not divide
    // evenly by 30, so ranges of equal length can record different numbers of steps: 10:20 and
    // 20:30 record 100000 each, which leaves 100007 for 0:10. Tests below depend on these numbers.
    const DeepJob job = testing::SmallJob(testing::SeedZeroQuilt(), 40, 30, 300'007, 2.0);
};

// numpy reads the counts as written: shape (N, N) with the x index first, 64-bit unsigned,
// and Python's own JSON reader takes the sidecar.
TEST_F(CountsFileTest, NumpyReadsTheCountsAndPythonTheSidecar) {
    DeepCounts counts(40);
    // The x index is the slow one: cell (3, 5) is element 3 * 40 + 5 = 125. The count is too large
    // for 32 bits, so a narrower type would show. The sum also lies far above the job's 300007
    // recorded steps, which writing accepts; that bound is checked when counts are added.
    counts.data()[3 * 40 + 5] = 10'000'000'000'000;  // cell (x 3, y 5)
    counts.data()[39 * 40 + 39] = 7;
    DeepJob whole = job;
    ASSERT_TRUE(WriteCountsFiles(In("c.npy"), counts, whole).ok());
    const std::string script =
        "import json, numpy, sys\n"
        "a = numpy.load(sys.argv[1])\n"
        "s = json.load(open(sys.argv[1] + '.json'))\n"
        "assert a.dtype == numpy.dtype('<u8'), a.dtype\n"
        "assert a.shape == (40, 40), a.shape\n"
        "assert a[3, 5] == 10000000000000 and a[39, 39] == 7 and int(a.sum()) == 10000000000007\n"
        "assert s['cells'] == 40 and s['trajectories'] == 30 and s['iterations'] == 300007\n"
        "assert s['range'] == [0, 30] and s['recorded'] == 300007 and s['seed'] == 2\n"
        "assert abs(s['quilt']['lambda'] + 0.15952) < 1e-15\n"
        "import zlib\n"
        "assert s['sum'] == int(a.sum()) and s['crc32'] == zlib.crc32(a.tobytes()), s\n";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(In("check.py")) << script;
    const std::string command =
        std::string(MOSAIKON_PYTHON) + " " + In("check.py") + " " + In("c.npy");
    // A failed assert ends Python with a non-zero status, which is how a mismatch reaches this
    // test.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

DeepJob With(DeepJob job, std::uint64_t first, std::uint64_t last) {
    job.first = first;
    job.last = last;
    return job;
}

TEST_F(CountsFileTest, PartsOfAnotherJobOrWithRangesMissingOrOverlappingAreRefused) {
    // Each variant changes a single property of the job, so the message has to name that very
    // property.
    DeepJob otherQuilt = job;
    otherQuilt.quilt.omega = -otherQuilt.quilt.omega;
    DeepJob otherSeed = job;
    otherSeed.seed = 3.0;
    DeepJob otherCells = job;
    otherCells.cells = 41;
    DeepJob otherK = job;
    otherK.trajectories = 31;
    DeepJob otherS = job;
    otherS.iterations = 300'008;
    // The jobs become parts named p0, p1 in order. Overlap messages give ranges with an exclusive
    // end, as 5:30, while gap messages name the first and last trajectory missing: after 0:10 and
    // 12:30 these are 10 to 11.
    const struct {
        std::vector<DeepJob> jobs;
        const char* message;
    } cases[] = {
        {{With(job, 0, 10), With(otherQuilt, 10, 30)},
         "p1: it was grown with another quilt than p0"},
        {{With(job, 0, 10), With(otherSeed, 10, 30)}, "p1: it was grown with another seed than p0"},
        {{With(job, 0, 10), With(otherCells, 10, 30)},
         "p1: it was grown with another number of cells than p0"},
        {{With(job, 0, 10), With(otherK, 10, 30)},
         "p1: it was grown with another number of trajectories than p0"},
        {{With(job, 0, 10), With(otherS, 10, 30)},
         "p1: it was grown with another number of iterations than p0"},
        {{With(job, 0, 10), With(job, 5, 30)}, "p0 and p1: their ranges 0:10 and 5:30 overlap"},
        {{With(job, 0, 30), With(job, 0, 30)}, "p0 and p1: their ranges 0:30 and 0:30 overlap"},
        {{With(job, 1, 30)}, "no file holds trajectories 0 to 0"},
        {{With(job, 0, 10), With(job, 12, 30)}, "no file holds trajectories 10 to 11"},
        {{With(job, 0, 10), With(job, 10, 29)}, "no file holds trajectories 29 to 29"},
        {{}, "there are no counts files to merge"},
    };
    for (const auto& c : cases) {
        std::vector<CountsPart> parts;
        for (std::size_t k = 0; k < c.jobs.size(); ++k) {
            std::string name = "p";
            name += std::to_string(k);  // GCC 12 warns falsely on "p" + std::to_string(k)
            parts.push_back(CountsPart{name, c.jobs[k]});
        }
        EXPECT_EQ(CheckCountsParts(parts), c.message);
    }
}

TEST_F(CountsFileTest, AFileThatIsNotWhatItsSidecarSaysIsRefused) {
    const CountsPart part = WritePart(job, 0, 30, "a.npy");
    std::vector<char> bytes(fs::file_size(part.path));
    std::ifstream(part.path, std::ios::binary).read(bytes.data(), bytes.size());
    // Writes the content as x.npy and adds it under a job given by hand; no sidecar for x.npy is
    // ever written. The target is new for each call, so one case's counts cannot add to the next
    // one's.
    const auto refusalOf = [&](const std::vector<char>& content, const DeepJob& sidecarJob) {
        std::ofstream(In("x.npy"), std::ios::binary).write(content.data(), content.size());
        DeepCounts into(sidecarJob.cells);
        return AddCountsFile(CountsPart{In("x.npy"), sidecarJob}, into).refusal;
    };
    const std::string x = In("x.npy") + ": ";
    EXPECT_EQ(refusalOf(bytes, job), "");
    // One byte too few and one byte too many are both refused: the size must match the header's
    // grid exactly.
    std::vector<char> shorter(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(refusalOf(shorter, job), x + "its size is not that of its header's grid");
    std::vector<char> longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(refusalOf(longer, job), x + "its size is not that of its header's grid");
    DeepJob fewer = job;
    // The grid still fits, but its 300007 visits are far more than a job of 1000 iterations can
    // record.
    fewer.iterations = 1000;
    EXPECT_EQ(refusalOf(bytes, fewer), x + "its counts sum past its recorded steps");
    DeepJob otherCells = job;
    // The target has 41 cells a side like the sidecar's job, so the mismatch lies between the
    // file's own 40 x 40 grid and the sidecar.
    otherCells.cells = 41;
    EXPECT_EQ(refusalOf(bytes, otherCells), x + "its grid is not that of its sidecar");
    EXPECT_EQ(refusalOf({'x'}, job), x + "it is not a NumPy .npy file");
}

// The counts of `job`'s range written to `name` with their sidecar; `move` visits moved from
// the first cell to the second.
std::string WriteCounts(const std::string& path, const DeepJob& job, std::uint64_t move = 0) {
    DeepCounts counts(job.cells);
    const std::uint64_t recorded = RecordedSteps(job);
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        counts.data()[k] = recorded / counts.size() + (k < recorded % counts.size() ? 1 : 0);
    }
    // The sum stays the same while the bytes change, so only a checksum can tell. The counts are
    // unsigned: `move` must not exceed what the first cell holds.
    counts.data()[0] -= move;
    counts.data()[1] += move;
    EXPECT_TRUE(WriteCountsFiles(path, counts, job).ok());
    return testing::FileContent(path);
}

// What a merge makes of the counts file `npy` under the sidecar of `path`.
std::string MergeRefusal(const std::string& path, const std::string& npy) {
    // Replaces the grid alone. The sidecar must already exist from an earlier WriteCounts to the
    // same path, and it decides the job and the size of the target below.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << npy;
    CountsPart part;
    const CountsFileOutcome read = ReadCountsPart(path, part);
    EXPECT_TRUE(read.ok()) << read.refusal;
    DeepCounts into(part.job.cells);
    return AddCountsFile(part, into).refusal;
}

// The sidecar records its counts' sum and checksum: counts that are not the ones it was
// written with are refused by name, and no part's counts may sum past its recorded steps.
TEST_F(CountsFileTest, CountsThatAreNotTheSidecarsOwnAreRefused) {
    const DeepJob whole = With(job, 0, 30);
    const DeepJob tenToTwenty = With(job, 10, 20);  // 100000 recorded, as 20:30
    const std::string good = WriteCounts(In("good.npy"), whole);
    // An empty range records no steps, so this is a grid of the right size filled with zeros, and
    // its sum is 0 instead of 300007.
    const std::string zeros = WriteCounts(In("zeros.npy"), With(job, 0, 0));
    const std::string moved = WriteCounts(In("moved.npy"), whole, 1);
    // Without the 3 moved visits this grid would equal that of 10:20, since both spread 100000
    // visits the same way, and the checksum could not differ.
    const std::string lastTen = WriteCounts(In("last.npy"), With(job, 20, 30), 3);
    // Its 100007 visits differ from the sum in the sidecar of 10:20 and also exceed that range's
    // 100000 recorded steps; the expected refusal is the one about recorded steps.
    const std::string firstTen = WriteCounts(In("first.npy"), With(job, 0, 10));
    WriteCounts(In("middle.npy"), tenToTwenty);
    const std::string a = In("a.npy") + ": ";
    const std::string middle = In("middle.npy") + ": ";
    const struct {
        std::string path;
        std::string npy;
        std::string refusal;
    } cases[] = {
        {In("a.npy"), good, ""},
        {In("a.npy"), zeros,
         a + "its counts are not the ones its sidecar was written with (their sum differs)"},
        {In("a.npy"), moved,
         a + "its counts are not the ones its sidecar was written with (their checksum differs)"},
        {In("middle.npy"), lastTen,
         middle +
             "its counts are not the ones its sidecar was written with (their checksum differs)"},
        {In("middle.npy"), firstTen, middle + "its counts sum past its recorded steps"},
    };
    // Puts the sidecar of the whole job in place for the a.npy cases; middle.npy got its own
    // above.
    WriteCounts(In("a.npy"), whole);
    for (const auto& c : cases) {
        EXPECT_EQ(MergeRefusal(c.path, c.npy), c.refusal) << c.refusal;
    }
}

// A sidecar of version 1, written before sidecars held their counts' sum and checksum, is
// still read; its counts may sum to no more than its recorded steps.
TEST_F(CountsFileTest, ASidecarWithoutSumAndChecksumIsReadAsBefore) {
    const DeepJob whole = With(job, 0, 30);
    const std::string good = WriteCounts(In("a.npy"), whole);
    const std::string moved = WriteCounts(In("moved.npy"), whole, 1);
    const std::string zeros = WriteCounts(In("zeros.npy"), With(job, 0, 0));
    std::string sidecar = testing::FileContent(In("a.npy.json"));
    // 12 is the length of the text "version": 2 with its quotes. Should the writer's spacing
    // change, find returns npos and replace throws, so the test fails instead of passing on an
    // unedited sidecar.
    sidecar.replace(sidecar.find("\"version\": 2"), 12, "\"version\": 1");
    // Cuts everything from the sum entry up to the dtype entry, so this relies on the order in
    // which the sidecar is written.
    sidecar.erase(sidecar.find("  \"sum\""),
                  sidecar.find("  \"dtype\"") - sidecar.find("  \"sum\""));
    std::ofstream(In("a.npy.json"), std::ios::trunc) << sidecar;
    CountsPart part;
    ASSERT_TRUE(ReadCountsPart(In("a.npy"), part).ok());
    EXPECT_FALSE(part.identity);
    EXPECT_EQ(MergeRefusal(In("a.npy"), good), "");
    // With no identity to compare, moved visits and even an all-zero grid pass, as neither sums
    // past 300007.
    EXPECT_EQ(MergeRefusal(In("a.npy"), moved), "");
    EXPECT_EQ(MergeRefusal(In("a.npy"), zeros), "");
    std::string more = good;
    // The last 8 bytes are the last cell's count, lowest byte first. Raising that byte from 187 to
    // 188 makes the sum 300008, one past the recorded steps.
    more[more.size() - 8] = static_cast<char>(more[more.size() - 8] + 1);
    EXPECT_EQ(MergeRefusal(In("a.npy"), more),
              In("a.npy") + ": its counts sum past its recorded steps");
}

// A step onto a coordinate of exactly 1 is counted nowhere, so counts may sum to fewer than
// their recorded steps, down to none: the sidecar records the sum they have, and a merge takes
// them back.
TEST_F(CountsFileTest, CountsThatSumToFewerThanTheirRecordedStepsAreMergedAsWritten) {
    const DeepJob whole = With(job, 0, 30);
    // None, one, and one fewer than the 300007 recorded steps.
    for (const std::uint64_t kept : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{300006}}) {
        DeepCounts counts(whole.cells);
        counts.data()[7] = kept;
        ASSERT_TRUE(WriteCountsFiles(In("few.npy"), counts, whole).ok());
        CountsPart part;
        ASSERT_TRUE(ReadCountsPart(In("few.npy"), part).ok());
        ASSERT_TRUE(part.identity);
        EXPECT_EQ(part.identity->sum, kept);
        DeepCounts into(whole.cells);
        const CountsFileOutcome added = AddCountsFile(part, into);
        EXPECT_TRUE(added.ok()) << kept << ": " << added.refusal;
        // The target starts at zero, so adding a single part must reproduce the written counts
        // cell by cell.
        EXPECT_TRUE(into == counts) << kept;
    }
}

TEST_F(CountsFileTest, AMissingFileOrSidecarIsAFileError) {
    DeepJob read;
    EXPECT_EQ(ReadCountsSidecarFile(In("none.npy"), read).io.cause, IoCause::NotFound);
    DeepCounts into(job.cells);
    EXPECT_EQ(AddCountsFile(CountsPart{In("none.npy"), job}, into).io.cause, IoCause::NotFound);
    // This sidecar can be read but lacks the other entries, so it is a refusal and not a file
    // error, and the message names the sidecar instead of the counts file.
    std::ofstream(In("bad.npy.json")) << "{\"format\": \"mosaikon deep counts\"}";
    const CountsFileOutcome bad = ReadCountsSidecarFile(In("bad.npy"), read);
    EXPECT_TRUE(bad.io.ok());
    EXPECT_NE(bad.refusal.find("bad.npy.json: "), std::string::npos) << bad.refusal;
}

// Both files are probed before either is written: a sidecar that cannot be replaced leaves
// the old counts as they were, and the failure is the sidecar's.
TEST_F(CountsFileTest, ASidecarThatCannotBeWrittenKeepsTheOldCounts) {
    const std::string old = WriteCounts(In("a.npy"), job);
    fs::remove(In("a.npy.json"));
    // A directory under the sidecar's name cannot be replaced by a file, which makes the write
    // fail whatever the user's permissions.
    fs::create_directory(In("a.npy.json"));
    DeepJob other = job;
    other.seed = 9.0;
    // All zeros, unlike the old grid, so the comparison below would notice if the counts had been
    // replaced.
    DeepCounts counts(job.cells);
    const CountsFileOutcome written = WriteCountsFiles(In("a.npy"), counts, other);
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.path, In("a.npy.json"));
    EXPECT_EQ(testing::FileContent(In("a.npy")), old);
    // Also shows that no temporary file stays behind.
    EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"a.npy", "a.npy.json"}));
}

TEST_F(CountsFileTest, AFailedOrCancelledWriteLeavesNoFileBehind) {
    const DeepCounts counts(job.cells);
    fs::create_directory(In("a.npy.json"));  // the sidecar cannot be written
    EXPECT_FALSE(WriteCountsFiles(In("a.npy"), counts, job).ok());
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"a.npy.json"});
    // Set before the call, so the write meets the request from the start. b.npy has no directory
    // in the way of its sidecar, which leaves the cancellation as the one reason to stop.
    const std::atomic<bool> cancel{true};
    const CountsFileOutcome cancelled = WriteCountsFiles(In("b.npy"), counts, job, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"a.npy.json"});
}

}  // namespace
}  // namespace mosaikon
