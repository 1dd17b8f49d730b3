#include "hashlist/verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "algo/algorithm_set.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/sums_reader.h"

namespace velquist {
namespace {

LocalTime Stamp(uint16_t second) {
    LocalTime time;
    time.year = 2024;
    time.month = 5;
    time.day = 17;
    time.hour = 9;
    time.minute = 30;
    time.second = second;
    return time;
}

// Digest bytes that depend only on the file's content (seed) and the algorithm, so two lists
// with different layouts hold the same digest for the same content.
void FillDigests(FileEntry* entry, uint8_t seed) {
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        const int32_t offset = entry->digestLayout->OffsetOf(algorithm.id);
        if (offset < 0) continue;
        for (int32_t k = 0; k < algorithm.digestSize; ++k) {
            entry->digests[offset + k] = static_cast<uint8_t>(seed * 31 + algorithm.id * 7 + k);
        }
    }
}

void FlipDigest(FileEntry* entry, AlgorithmId id) {
    entry->digests[entry->digestLayout->OffsetOf(id)] ^= 0xFF;
}

// A work list and a reference list in compare mode, filled directly.
struct Comparison {
    Comparison(AlgorithmMask workMask, AlgorithmMask referenceMask, int32_t listFlags) {
        EXPECT_TRUE(work.Prepare());
        EXPECT_TRUE(reference.Prepare());
        work.SetMask(workMask);
        reference.SetMask(referenceMask);
        reference.listFlags = listFlags;
        work.verifier = &verifier;
        work.compareMode = true;
        verifier.StartVerifier();
    }

    // A row of the hash list.
    FileEntry* List(std::string_view name, uint64_t size, const LocalTime& time, uint8_t seed) {
        FileEntry* entry = reference.AddEntryByPath(name);
        entry->size = size;
        entry->time = time;
        FillDigests(entry, seed);
        entry->status = EntryDone;
        return entry;
    }
    // A file below the base folder "/base/", not hashed yet.
    FileEntry* Add(std::string_view relative, uint64_t size = 10,
                   const LocalTime& time = Stamp(0)) {
        const size_t slash = relative.rfind('/');
        const size_t split = slash == std::string_view::npos ? 0 : slash + 1;
        const std::string folder = "/base/" + std::string(relative.substr(0, split));
        return work.AddEntry(folder, relative.substr(split), time, size, 6);
    }
    // The hashing thread finishing an entry, successfully or not.
    void Finish(FileEntry* entry, uint8_t seed) {
        FillDigests(entry, seed);
        work.FinishEntry(entry, true);
    }
    void Fail(FileEntry* entry) {
        entry->lastError = EACCES;
        work.FinishEntry(entry, false);
    }
    FileEntry* Hash(std::string_view relative, uint8_t seed, uint64_t size = 10,
                    const LocalTime& time = Stamp(0)) {
        FileEntry* entry = Add(relative, size, time);
        Finish(entry, seed);
        return entry;
    }
    // Queues a done entry again and hashes it once more, as a re-run of one file does.
    void Rehash(FileEntry* entry, uint8_t seed) {
        const int32_t position = entry->index;
        work.QueueSelected(&position, 1, true);
        ASSERT_EQ(work.FirstQueued(), entry);
        Finish(entry, seed);
    }
    void Remove(FileEntry* entry) {
        const int32_t position = entry->index;
        ASSERT_TRUE(work.RemoveEntries(&position, 1));
    }

    // Counts in the order match, uncertain, differ, missing, not listed.
    std::vector<int32_t> Counts() const {
        return {verifier.MatchCount(), verifier.UncertainCount(), verifier.DifferCount(),
                verifier.MissingCount(), verifier.NotListedCount()};
    }
    std::vector<VerifyRecord> Records() const {
        std::vector<VerifyRecord> records;
        VerifyRecord record;
        for (int32_t i = 0; verifier.RecordAt(i, &record); ++i) {
            EXPECT_EQ(record.position, i);
            records.push_back(record);
        }
        EXPECT_EQ(static_cast<int32_t>(records.size()), verifier.RecordCount());
        return records;
    }
    std::vector<std::string> RecordNames() const {
        std::vector<std::string> names;
        for (const VerifyRecord& record : Records()) names.push_back(record.entry->RelativeName());
        return names;
    }

    IndexedEntryList work{1, 1 << 16};
    IndexedEntryList reference{2, 1 << 16};
    Verifier verifier{work, reference};
};

constexpr AlgorithmMask kCrcMd5 = AlgoCrc32 | AlgoMd5;

TEST(VerifierTest, VerdictTable) {
    struct Case {
        const char* what;
        AlgorithmMask workMask;
        AlgorithmMask referenceMask;
        int32_t listFlags;
        const char* listedName;  // the hash list's row for the file "Sub/File.txt"
        uint64_t listedSize;     // the file has 10 bytes
        uint16_t listedSecond;   // the file's stamp has second 0
        AlgorithmId flipped;     // a digest of the hash list that differs, or 0
        bool readFails;
        Verdict verdict;
        const char* message;  // null for a match
    };
    const AlgorithmId none = static_cast<AlgorithmId>(0);
    const Case cases[] = {
        {"all equal", kCrcMd5, kCrcMd5, 3, "Sub/File.txt", 10, 0, none, false, VerdictMatch,
         nullptr},
        {"names differ only in case", kCrcMd5, kCrcMd5, 3, "sub/FILE.TXT", 10, 0, none, false,
         VerdictMatch, nullptr},
        {"size differs, digests too", kCrcMd5, kCrcMd5, 1, "Sub/File.txt", 11, 0, AlgoMd5, false,
         VerdictDiffers, kSizeDiffersMessage},
        {"size differs, list without sizes", kCrcMd5, kCrcMd5, 0, "Sub/File.txt", 11, 0, none,
         false, VerdictMatch, nullptr},
        {"CRC-32 differs, MD5 equal", kCrcMd5, kCrcMd5, 3, "Sub/File.txt", 10, 0, AlgoCrc32, false,
         VerdictDiffers, kDigestDiffersMessage},
        {"a difference outweighs a digest not computed", AlgoMd5, AlgoMd5 | AlgoSha1, 3,
         "Sub/File.txt", 10, 0, AlgoMd5, false, VerdictDiffers, kDigestDiffersMessage},
        {"list has SHA-1, only MD5 computed", AlgoMd5, AlgoMd5 | AlgoSha1, 3, "Sub/File.txt", 10, 0,
         none, false, VerdictUncertain, kNotComputedMessage},
        {"no algorithm in common", AlgoMd5, AlgoSha256, 3, "Sub/File.txt", 10, 0, none, false,
         VerdictUncertain, kNotComputedMessage},
        {"extra algorithm computed is ignored", AlgoMd5 | AlgoSha1, AlgoMd5, 3, "Sub/File.txt", 10,
         0, none, false, VerdictMatch, nullptr},
        {"stamp one second off", kCrcMd5, kCrcMd5, 3, "Sub/File.txt", 10, 1, none, false,
         VerdictUncertain, kTimeDiffersMessage},
        {"stamp off, list without stamps", kCrcMd5, kCrcMd5, 1, "Sub/File.txt", 10, 1, none, false,
         VerdictMatch, nullptr},
        {"not in the list", kCrcMd5, kCrcMd5, 3, "Sub/Other.txt", 10, 0, none, false,
         VerdictNotListed, kNotListedMessage},
        {"file could not be read", kCrcMd5, kCrcMd5, 3, "Sub/File.txt", 10, 0, none, true,
         VerdictNotListed, kNoDigestMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Comparison lists(c.workMask, c.referenceMask, c.listFlags);
        FileEntry* listed = lists.List(c.listedName, c.listedSize, Stamp(c.listedSecond), 1);
        if (c.flipped != 0) FlipDigest(listed, c.flipped);
        FileEntry* file = lists.Add("Sub/File.txt");
        if (c.readFails) {
            lists.Fail(file);
        } else {
            lists.Finish(file, 1);
        }

        EXPECT_EQ(file->compareStatus, c.verdict);
        std::vector<int32_t> counts(5, 0);
        counts[static_cast<size_t>(VerdictMatch - c.verdict)] = 1;
        EXPECT_EQ(lists.Counts(), counts);

        const std::vector<VerifyRecord> records = lists.Records();
        if (c.message == nullptr) {
            EXPECT_TRUE(records.empty());
            EXPECT_EQ(listed->compareStatus, VerdictNone);  // a match marks the work entry only
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_STREQ(records[0].message, c.message);
        EXPECT_EQ(records[0].verdict, c.verdict);
        if (c.verdict == VerdictNotListed) {
            EXPECT_EQ(records[0].entry, file);
            EXPECT_EQ(listed->compareStatus, VerdictNone);
        } else {
            EXPECT_EQ(records[0].entry, listed);
            EXPECT_EQ(listed->compareStatus, c.verdict);
        }
    }
}

TEST(VerifierTest, CompareDigestsReadsEachRecordThroughItsOwnLayout) {
    Comparison lists(AlgoCrc16 | AlgoMd5 | AlgoSha1, AlgoMd5 | AlgoSha1, 0);
    FileEntry* listed = lists.List("a", 1, Stamp(0), 4);
    FileEntry* file = lists.Add("a");
    FillDigests(file, 4);
    ASSERT_NE(file->digestLayout->OffsetOf(AlgoMd5), listed->digestLayout->OffsetOf(AlgoMd5));

    EXPECT_EQ(Verifier::CompareDigests(file, listed, AlgoMd5), 0);
    EXPECT_EQ(Verifier::CompareDigests(file, listed, AlgoSha1), 0);
    // Only the algorithm asked about counts.
    FlipDigest(listed, AlgoSha1);
    EXPECT_EQ(Verifier::CompareDigests(file, listed, AlgoMd5), 0);
    EXPECT_NE(Verifier::CompareDigests(file, listed, AlgoSha1), 0);
    // An algorithm one side lacks never compares equal; the side without it sorts first.
    EXPECT_GT(Verifier::CompareDigests(file, listed, AlgoCrc16), 0);
    EXPECT_LT(Verifier::CompareDigests(listed, file, AlgoCrc16), 0);

    // The two spare bytes of a CRC-16 slot are not part of the digest.
    Comparison crc(AlgoCrc16, AlgoCrc16, 0);
    FileEntry* a = crc.List("a", 1, Stamp(0), 9);
    FileEntry* b = crc.Add("a");
    FillDigests(b, 9);
    a->digests[2] = 0x11;
    b->digests[3] = 0x22;
    EXPECT_EQ(Verifier::CompareDigests(b, a, AlgoCrc16), 0);
    b->digests[1] ^= 1;
    EXPECT_NE(Verifier::CompareDigests(b, a, AlgoCrc16), 0);
}

TEST(VerifierTest, CountsAndRecordsOfARun) {
    Comparison lists(kCrcMd5, kCrcMd5, 3);
    lists.List("same.txt", 10, Stamp(0), 1);
    FileEntry* larger = lists.List("larger.txt", 99, Stamp(0), 2);
    FileEntry* touched = lists.List("touched.txt", 10, Stamp(5), 3);
    FileEntry* gone = lists.List("gone.txt", 10, Stamp(0), 4);
    lists.List("dir/SAME.txt", 10, Stamp(0), 6);
    lists.verifier.changed = false;  // raised by the start

    FileEntry* extra = lists.Hash("extra.txt", 5);
    lists.Hash("same.txt", 1);
    lists.Hash("touched.txt", 3);
    lists.Hash("larger.txt", 2);
    FileEntry* unreadable = lists.Add("gone-but-unreadable.txt");
    lists.Fail(unreadable);
    lists.Hash("Dir/same.TXT", 6);
    EXPECT_EQ(lists.verifier.added.exchange(0), 4);
    EXPECT_FALSE(lists.verifier.changed.exchange(false));

    lists.verifier.FindMissing();
    EXPECT_EQ(lists.verifier.added.exchange(0), 1);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{2, 1, 1, 1, 2}));

    // Records in the order they were made, each showing the entry whose values explain it.
    const std::vector<VerifyRecord> records = lists.Records();
    ASSERT_EQ(records.size(), 5u);
    const std::vector<std::pair<FileEntry*, const char*>> expected = {
        {extra, kNotListedMessage},    {touched, kTimeDiffersMessage},
        {larger, kSizeDiffersMessage}, {unreadable, kNoDigestMessage},
        {gone, kMissingMessage},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(records[i].entry, expected[i].first) << i;
        EXPECT_STREQ(records[i].message, expected[i].second) << i;
    }
    EXPECT_EQ(gone->compareStatus, VerdictMissing);
    VerifyRecord past;
    EXPECT_FALSE(lists.verifier.RecordAt(5, &past));
    EXPECT_FALSE(lists.verifier.RecordAt(-1, &past));
}

TEST(VerifierTest, HashingAgainNeverCountsTwice) {
    Comparison lists(kCrcMd5, kCrcMd5, 3);
    lists.List("a.txt", 10, Stamp(0), 1);
    lists.List("b.txt", 10, Stamp(0), 2);
    FileEntry* a = lists.Hash("a.txt", 1);
    FileEntry* b = lists.Hash("b.txt", 9);
    ASSERT_EQ(lists.Counts(), (std::vector<int32_t>{1, 0, 1, 0, 0}));
    lists.verifier.changed = false;

    // A match taken back and found again; a difference replaced by a match and back.
    lists.Rehash(a, 1);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{1, 0, 1, 0, 0}));
    lists.Rehash(b, 2);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{2, 0, 0, 0, 0}));
    EXPECT_TRUE(lists.verifier.changed.exchange(false));
    lists.Rehash(b, 9);
    lists.Rehash(b, 9);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{1, 0, 1, 0, 0}));
    EXPECT_EQ(lists.RecordNames(), std::vector<std::string>{"b.txt"});

    // A verification repeated without a retraction between (a recheck racing a finished file)
    // replaces the earlier one.
    lists.verifier.VerifyEntry(b, true);
    lists.verifier.VerifyEntry(a, false);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{1, 0, 1, 0, 0}));
    EXPECT_EQ(lists.verifier.RecordCount(), 1);
}

TEST(VerifierTest, RetractTakesBackCountsButNotTheVerdict) {
    Comparison lists(kCrcMd5, kCrcMd5, 3);
    lists.List("a.txt", 10, Stamp(0), 1);
    lists.List("b.txt", 10, Stamp(0), 2);
    FileEntry* a = lists.Hash("a.txt", 1);
    FileEntry* b = lists.Hash("b.txt", 9);
    FileEntry* c = lists.Hash("c.txt", 3);
    lists.verifier.changed = false;

    lists.verifier.RetractVerdict(a);
    lists.verifier.RetractVerdict(b);
    EXPECT_EQ(a->compareStatus, VerdictMatch);
    EXPECT_EQ(b->compareStatus, VerdictDiffers);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{0, 0, 0, 0, 1}));
    EXPECT_EQ(lists.RecordNames(), std::vector<std::string>{"c.txt"});
    EXPECT_TRUE(lists.verifier.changed.load());

    // Removing an entry from the list takes its record with it.
    lists.Remove(c);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(lists.verifier.RecordCount(), 0);
}

// Names that differ only in letter case are different files on Linux: an exact name always
// pairs, and letter case is ignored only when neither side has an exact partner and the folded
// name is unique on both sides, so no row pairs with two files.
TEST(VerifierTest, ExactNamesPairFirstAndLetterCaseOnlyWhenUnambiguous) {
    struct Named {
        const char* name;
        uint8_t seed;  // the content
    };
    struct Case {
        const char* what;
        std::vector<Named> listed;
        std::vector<Named> files;
        std::vector<Verdict> verdicts;  // of the files, in order
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"two files, both listed", {{"Index.html", 1}, {"index.html", 2}},
         {{"Index.html", 1}, {"index.html", 2}}, {VerdictMatch, VerdictMatch}, {}},
        {"two files with their contents swapped", {{"Index.html", 1}, {"index.html", 2}},
         {{"Index.html", 2}, {"index.html", 1}}, {VerdictDiffers, VerdictDiffers}, {}},
        {"list made on Windows in other letter case", {{"Sub/README.TXT", 1}},
         {{"sub/readme.txt", 1}}, {VerdictMatch}, {}},
        {"the row has its exact file; the twin is not listed", {{"a.txt", 1}},
         {{"A.TXT", 1}, {"a.txt", 1}}, {VerdictNotListed, VerdictMatch}, {}},
        {"one file against two rows that fold alike", {{"a.txt", 1}, {"A.TXT", 1}},
         {{"a.Txt", 1}}, {VerdictNotListed}, {"a.txt", "A.TXT"}},
        {"two files against one row that folds alike", {{"A.txt", 1}},
         {{"a.txt", 1}, {"A.TXT", 1}}, {VerdictNotListed, VerdictNotListed}, {"A.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Comparison lists(kCrcMd5, kCrcMd5, 3);
        for (const Named& row : c.listed) lists.List(row.name, 10, Stamp(0), row.seed);
        // As a check does: every file is found before any is hashed.
        std::vector<FileEntry*> files;
        for (const Named& file : c.files) files.push_back(lists.Add(file.name));
        for (size_t i = 0; i < files.size(); ++i) lists.Finish(files[i], c.files[i].seed);
        lists.verifier.FindMissing();
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i]->compareStatus, c.verdicts[i]) << c.files[i].name;
        }
        std::vector<std::string> missing;
        for (const VerifyRecord& record : lists.Records()) {
            if (record.verdict == VerdictMissing) missing.push_back(record.entry->RelativeName());
        }
        EXPECT_EQ(missing, c.missing);
    }

    // Hashing one twin again, or removing it, touches only its own verdict.
    Comparison lists(kCrcMd5, kCrcMd5, 3);
    lists.List("a.txt", 10, Stamp(0), 1);
    lists.List("A.TXT", 10, Stamp(0), 2);
    FileEntry* lower = lists.Hash("a.txt", 7);
    FileEntry* upper = lists.Hash("A.TXT", 8);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{0, 0, 2, 0, 0}));
    lists.Rehash(upper, 2);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{1, 0, 1, 0, 0}));
    EXPECT_EQ(lower->compareStatus, VerdictDiffers);
    lists.Remove(lower);
    lists.verifier.FindMissing();
    EXPECT_EQ(lists.RecordNames(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{1, 0, 0, 1, 0}));
}

TEST(VerifierTest, FindMissing) {
    Comparison lists(kCrcMd5, kCrcMd5, 3);
    FileEntry* one = lists.List("one", 10, Stamp(0), 1);
    FileEntry* two = lists.List("sub/Two", 10, Stamp(0), 2);
    FileEntry* three = lists.List("three", 10, Stamp(0), 3);
    FileEntry* held = lists.Add("SUB/two");  // held but not hashed: not missing

    lists.verifier.FindMissing();
    EXPECT_EQ(lists.RecordNames(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(lists.verifier.MissingCount(), 2);
    EXPECT_EQ(one->compareStatus, VerdictMissing);
    EXPECT_EQ(two->compareStatus, VerdictNone);
    EXPECT_EQ(three->compareStatus, VerdictMissing);

    // Again: nothing changes, nothing is counted twice.
    lists.verifier.added = 0;
    lists.verifier.changed = false;
    lists.verifier.FindMissing();
    EXPECT_EQ(lists.verifier.MissingCount(), 2);
    EXPECT_EQ(lists.verifier.RecordCount(), 2);
    EXPECT_EQ(lists.verifier.added.load(), 0);
    EXPECT_FALSE(lists.verifier.changed.load());

    // A missing file that turns up and is hashed loses its missing record, whatever its
    // verdict; one that leaves the work list becomes missing.
    lists.Hash("ONE", 1);
    lists.Fail(lists.Add("three"));
    lists.Remove(held);
    EXPECT_EQ(one->compareStatus, VerdictNone);
    EXPECT_EQ(lists.verifier.MissingCount(), 0);
    lists.verifier.FindMissing();
    EXPECT_EQ(lists.RecordNames(), (std::vector<std::string>{"three", "sub/Two"}));
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{1, 0, 0, 1, 1}));
    EXPECT_EQ(two->compareStatus, VerdictMissing);
}

TEST(VerifierTest, RecheckAllStartsOverAndResetsClearVerdicts) {
    Comparison lists(kCrcMd5, kCrcMd5, 3);
    FileEntry* listed = lists.List("a.txt", 10, Stamp(0), 1);
    lists.List("b.txt", 10, Stamp(0), 2);
    FileEntry* a = lists.Hash("a.txt", 1);
    FileEntry* b = lists.Hash("b.txt", 9);
    FileEntry* idle = lists.Add("c.txt");
    lists.verifier.FindMissing();
    ASSERT_EQ(lists.Counts(), (std::vector<int32_t>{1, 0, 1, 0, 0}));

    // The hash list's row now differs: the recheck sees it, counting nothing twice and
    // leaving files that are not hashed alone.
    FlipDigest(listed, AlgoMd5);
    lists.verifier.changed = false;
    lists.verifier.RecheckAll();
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{0, 0, 2, 0, 0}));
    EXPECT_EQ(lists.RecordNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(idle->compareStatus, VerdictNone);
    EXPECT_TRUE(lists.verifier.changed.load());

    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "ReleaseVerifier" : "ResetVerifier");
        lists.verifier.RecheckAll();
        lists.verifier.changed = false;
        if (release) {
            lists.verifier.ReleaseVerifier();
        } else {
            lists.verifier.ResetVerifier();
        }
        EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
        EXPECT_EQ(lists.verifier.RecordCount(), 0);
        EXPECT_TRUE(lists.verifier.changed.load());
        EXPECT_EQ(a->compareStatus, VerdictNone);
        EXPECT_EQ(b->compareStatus, VerdictNone);
        EXPECT_EQ(listed->compareStatus, VerdictNone);
        // Taking back a verdict that the reset already forgot must not go below zero.
        lists.verifier.RetractVerdict(a);
        EXPECT_EQ(lists.verifier.MatchCount(), 0);
    }
    // After a release the verifier works as before.
    lists.verifier.StartVerifier();
    lists.Rehash(b, 2);
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{1, 0, 0, 0, 0}));
}

TEST(VerifierTest, RecordPositionsFollowRemovals) {
    // Enough records, removed in an order unrelated to their creation, for the holes to be
    // closed several times over.
    Comparison lists(AlgoCrc32, AlgoCrc32, 0);
    std::vector<FileEntry*> files;
    for (int i = 0; i < 500; ++i) files.push_back(lists.Hash("f" + std::to_string(i), 0));
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) expected.push_back("f" + std::to_string(i));
    ASSERT_EQ(lists.RecordNames(), expected);

    for (const size_t divisor : {2, 3, 5}) {
        for (size_t i = 0; i < files.size(); ++i) {
            if (i % divisor != 0) continue;
            lists.verifier.RetractVerdict(files[i]);
            std::erase(expected, std::string(files[i]->RelativeName()));
        }
        ASSERT_EQ(lists.RecordNames(), expected) << "multiples of " << divisor;
    }
    // A file verified again goes to the end.
    lists.verifier.VerifyEntry(files[1], true);
    std::erase(expected, "f1");
    expected.push_back("f1");
    EXPECT_EQ(lists.RecordNames(), expected);
    EXPECT_EQ(lists.verifier.NotListedCount(), static_cast<int32_t>(expected.size()));
}

TEST(VerifierTest, HashingThreadAndWindowThreadTogether) {
    // The hashing thread verifies finished files under the work list's lock while the window
    // rechecks, looks for missing rows and reads records: no deadlock, and the counts add up.
    Comparison lists(AlgoMd5, AlgoMd5, 1);
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) lists.List("f" + std::to_string(i), 10, Stamp(0), 1);
    std::vector<FileEntry*> files;
    for (int i = 0; i < kFiles; ++i) files.push_back(lists.Add("f" + std::to_string(i)));

    std::thread hashing([&] {
        for (FileEntry* file : files) {
            FillDigests(file, file->index % 2 == 0 ? 1 : 2);
            lists.work.FinishEntry(file, true);
        }
    });
    VerifyRecord record;
    for (int i = 0; i < 20; ++i) {
        lists.verifier.RecheckAll();
        lists.verifier.FindMissing();
        for (int32_t r = 0; lists.verifier.RecordAt(r, &record); ++r) {
            ASSERT_STREQ(record.message, kDigestDiffersMessage);
        }
    }
    hashing.join();
    lists.verifier.FindMissing();
    EXPECT_EQ(lists.Counts(), (std::vector<int32_t>{kFiles / 2, 0, kFiles / 2, 0, 0}));
}

}  // namespace
}  // namespace velquist

namespace velquist {
namespace {

// Another tool's checksum file names only the files it cares about: the others, hashed fine or
// not, get no verdict and no record; the named ones are judged as usual, without sizes.
TEST(VerifierTest, FilesAListOfSomeFilesDoesNotNameAreNotReported) {
    Comparison c(AlgoSha256, AlgoSha256, kListNamesSomeFiles);
    c.List("named.iso", 0, LocalTime{}, 1);
    c.List("changed.iso", 0, LocalTime{}, 2);
    c.List("gone.iso", 0, LocalTime{}, 3);
    FileEntry* named = c.Hash("named.iso", 1, 123456);
    FileEntry* changed = c.Hash("changed.iso", 9);
    FileEntry* other = c.Hash("README", 4);
    FileEntry* unreadable = c.Add("private.key");
    c.Fail(unreadable);
    c.verifier.FindMissing();
    EXPECT_EQ(named->compareStatus, VerdictMatch) << "no size to compare";
    EXPECT_EQ(changed->compareStatus, VerdictDiffers);
    EXPECT_EQ(other->compareStatus, VerdictNone);
    EXPECT_EQ(unreadable->compareStatus, VerdictNone);
    EXPECT_EQ(c.Counts(), (std::vector<int32_t>{1, 0, 1, 1, 0}));
    EXPECT_EQ(c.RecordNames(), (std::vector<std::string>{"changed.iso", "gone.iso"}));
}

// An untagged digest whose length fits several algorithms: the first file that matches under
// one decides the list, whichever order the files were hashed in. A file that matches none is
// undecided while an algorithm not computed here could have made the list, and differs once
// the list is known to be of one of ours.
TEST(VerifierTest, TheFirstMatchingFileDecidesBetweenCandidateAlgorithms) {
    constexpr AlgorithmMask kBoth = AlgoSha256 | AlgoRipemd256;
    Comparison c(kBoth, kBoth, kListNamesSomeFiles);
    c.reference.candidateAlgorithms = kBoth;
    c.reference.uncomputedCandidates = "SHA3-256 or BLAKE3";
    // Each row's digest, in both slots, is what RIPEMD-256 gives its file.
    for (const auto& [name, seed] : {std::pair{"early", 1}, {"good", 2}, {"bad", 3}}) {
        FileEntry* row = c.List(name, 0, LocalTime{}, static_cast<uint8_t>(seed));
        row->rowAlgorithms = kBoth | kRowCandidates;
        std::memcpy(row->digests + c.reference.layout.OffsetOf(AlgoSha256),
                    row->digests + c.reference.layout.OffsetOf(AlgoRipemd256), 32);
    }
    FileEntry* early = c.Hash("early", 7);
    EXPECT_EQ(early->compareStatus, VerdictUncertain) << "nothing decided yet";
    FileEntry* good = c.Hash("good", 2);
    EXPECT_EQ(good->compareStatus, VerdictMatch);
    EXPECT_EQ(c.reference.decidedAlgorithm.load(), AlgoRipemd256);
    FileEntry* bad = c.Hash("bad", 9);
    EXPECT_EQ(bad->compareStatus, VerdictDiffers);
    c.verifier.FindMissing();
    EXPECT_EQ(early->compareStatus, VerdictDiffers) << "judged again once decided";
    EXPECT_EQ(c.Counts(), (std::vector<int32_t>{1, 0, 2, 0, 0}));
}

// The files of another tool's list are opened by their names: one that is not there is
// missing, not unreadable.
TEST(VerifierTest, AListedFileThatCannotBeOpenedForLackOfItIsMissing) {
    Comparison c(AlgoMd5, AlgoMd5, kListNamesSomeFiles);
    c.List("gone", 0, LocalTime{}, 1);
    c.List("locked", 0, LocalTime{}, 2);
    FileEntry* gone = c.Add("gone");
    gone->lastError = ENOENT;
    c.work.FinishEntry(gone, false);
    c.Fail(c.Add("locked"));
    c.verifier.FindMissing();
    EXPECT_EQ(c.Counts(), (std::vector<int32_t>{0, 0, 0, 1, 1}));
    EXPECT_EQ(c.RecordNames(), (std::vector<std::string>{"locked", "gone"}));
}

// A list that names a file on two rows that disagree cannot vouch for it: whichever row the
// file agrees with may be the stale one, so the file is undecided, never a match, and a missing
// file is missing once.
TEST(VerifierTest, RowsOfOneNameThatDisagreeLeaveTheirFileUndecided) {
    Comparison c(AlgoMd5, AlgoMd5, 3);
    FileEntry* first = c.List("twice.bin", 10, Stamp(0), 1);
    c.List("twice.bin", 10, Stamp(0), 2);  // another digest
    c.List("gone.bin", 10, Stamp(0), 3);
    c.List("gone.bin", 11, Stamp(0), 3);  // another size
    c.List("once.bin", 10, Stamp(0), 4);
    // The file agrees with the first row, then with the second: undecided either way.
    FileEntry* twice = c.Hash("twice.bin", 1);
    c.Hash("once.bin", 4);
    EXPECT_EQ(twice->compareStatus, VerdictUncertain);
    c.Rehash(twice, 2);
    EXPECT_EQ(twice->compareStatus, VerdictUncertain);
    c.verifier.FindMissing();
    EXPECT_EQ(c.Counts(), (std::vector<int32_t>{1, 1, 0, 1, 0}));
    const std::vector<VerifyRecord> records = c.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].entry, first);
    EXPECT_STREQ(records[0].message, kConflictingRowsMessage);
    EXPECT_EQ(records[0].verdict, VerdictUncertain);
    EXPECT_STREQ(records[1].entry->RelativeName(), "gone.bin");
    EXPECT_EQ(records[1].verdict, VerdictMissing);
}

}  // namespace
}  // namespace velquist
