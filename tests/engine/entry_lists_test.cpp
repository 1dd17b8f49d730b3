/*
 * Tests the two entry lists behind the EntryList interface. BatchEntryList hashes in the order
 * entries were added and writes them out in sorted path order. IndexedEntryList keeps each entry's
 * index equal to its position, looks names up with letter case handled as described at FindByName,
 * and moves entries through idle, queued, hashing, done and failed states. Its hashing walk runs
 * as FirstQueued, then NextQueued, then FinishEntry, and EndRun ends a run; queued and finished
 * sizes drive progress in 65536ths. In compare mode it reports verdicts to an EntryVerifier. A
 * list must be prepared before it accepts entries and refuses them with ENOSPC once full. The last
 * tests add, hash, sort and read progress from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "algo/algorithm_id.h"
#include "settings/app_settings.h"
#include "engine/batch_entry_list.h"
#include "engine/entry_verifier.h"
#include "engine/indexed_entry_list.h"

namespace velquist {
namespace {

// Only the year and second vary between stamps. The fixed month, day and hour mean that time order
// here follows the year.
LocalTime Stamp(uint16_t year, uint16_t second = 0) {
    LocalTime time;
    time.year = year;
    time.month = 6;
    time.day = 15;
    time.hour = 12;
    time.second = second;
    return time;
}

// Adds "base/" + relative; the relative name starts after "base/".
FileEntry* Add(EntryList& list, const std::string& relative, uint64_t size,
               const LocalTime& time = Stamp(2020)) {
    // For "sub/x.txt" the full path is "/base/sub/x.txt", the folder is "/base/sub/" and the name
    // is "x.txt". The 6 passed below is the length of "/base/", where the relative name starts.
    const std::string full = "/base/" + relative;
    const size_t slash = full.rfind('/');
    return list.AddEntry(full.substr(0, slash + 1), full.substr(slash + 1), time, size, 6);
}

// The output walk. EndWalk must follow it; for the indexed list it also drops the selection, as
// the test at 1077 shows.
std::vector<std::string> Walk(EntryList& list) {
    std::vector<std::string> names;
    for (FileEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
        names.emplace_back(entry->RelativeName());
    }
    list.EndWalk();
    return names;
}

// Also checks that each entry's stored index matches the position it is read from.
std::vector<std::string> Names(const IndexedEntryList& list) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const FileEntry* entry = list.EntryAt(i);
        EXPECT_EQ(entry->index, i);
        names.emplace_back(entry->RelativeName());
    }
    return names;
}

std::vector<EntryStatus> Statuses(const IndexedEntryList& list) {
    std::vector<EntryStatus> statuses;
    for (int32_t i = 0; i < list.Count(); ++i) statuses.push_back(list.EntryAt(i)->status);
    return statuses;
}

// Records what the list tells the verifier.
class RecordingVerifier : public EntryVerifier {
public:
    void VerifyEntry(FileEntry* entry, bool always) override {
        calls.push_back("verify " + std::string(entry->RelativeName()) + (always ? " always" : ""));
    }
    void RetractVerdict(FileEntry* entry) override {
        calls.push_back("retract " + std::string(entry->RelativeName()));
    }
    void ResetVerifier() override { calls.push_back("reset"); }

    std::vector<std::string> calls;
};

// CalcHashAutoStart is 0, so added entries stay idle until a test queues them. Tests that want
// auto-queueing turn it on before adding.
class IndexedListTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.CalcHashAutoStart = 0;
        list.settings = &settings;
        ASSERT_TRUE(list.Prepare());
        list.SetMask(AlgoCrc32 | AlgoMd5);
    }
    // Hashes the entry the walk hands out next and finishes it.
    FileEntry* HashNext(bool ok = true) {
        // Plays the hashing thread's part: takes the next queued entry and finishes it as done, or
        // as failed when ok is false.
        FileEntry* entry = list.NextQueued();
        if (entry != nullptr) list.FinishEntry(entry, ok);
        return entry;
    }

    AppSettings settings;
    IndexedEntryList list{1};
};

TEST(BatchEntryListTest, HashesInFoundOrderAndWritesInPathOrder) {
    BatchEntryList list;
    ASSERT_TRUE(list.Prepare());
    list.SetMask(AlgoSha1);
    // The odd day of week and milliseconds must not survive into the entries, as the checks at
    // 638-639 show.
    LocalTime odd = Stamp(2021);
    odd.dayOfWeek = 3;
    odd.milliseconds = 999;
    const char* found[] = {"a/C/d.txt", "A/b.txt", "z.txt", "a/c.txt", "a/C/D0.txt"};
    uint64_t size = 10;
    for (const char* name : found) ASSERT_NE(Add(list, name, size++, odd), nullptr);
    list.Sort();

    // Top-level files come before subfolders, and "A/b.txt" sorts before "a/c.txt", so letter case
    // does not decide between folders.
    EXPECT_EQ(Walk(list),
              (std::vector<std::string>{"z.txt", "A/b.txt", "a/c.txt", "a/C/d.txt", "a/C/D0.txt"}));
    std::vector<std::string> inserted;
    // The inserted walk returns entries in the order they were added, unaffected by Sort.
    for (FileEntry* entry = list.FirstInserted(); entry != nullptr; entry = list.NextInserted()) {
        inserted.emplace_back(entry->RelativeName());
        EXPECT_EQ(entry->path, "/base/" + inserted.back());
        EXPECT_EQ(entry->status, EntryIdle);
        EXPECT_EQ(std::string(entry->Folder()) + std::string(entry->Name()), entry->path.View());
        EXPECT_EQ(entry->time.dayOfWeek, 0);
        EXPECT_EQ(entry->time.milliseconds, 0);
        EXPECT_EQ(entry->time.year, 2021);
        EXPECT_EQ(entry->digestLayout, &list.layout);
        ASSERT_NE(entry->digests, nullptr);
    }
    EXPECT_EQ(inserted, std::vector<std::string>(std::begin(found), std::end(found)));
    EXPECT_EQ(list.NextInserted(), nullptr);  // stays past the end

    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.TotalSize(), 10u + 11 + 12 + 13 + 14);
    EXPECT_EQ(list.LargestSize(), 14u);
    EXPECT_EQ(list.LongestName(), 10);  // "a/C/D0.txt"

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.FirstInserted(), nullptr);
    // Clear keeps the prepared storage, so the list accepts entries again without another Prepare.
    ASSERT_NE(Add(list, "again.txt", 1), nullptr);  // the reservation survives Clear
    list.Compact();
    EXPECT_EQ(Walk(list), std::vector<std::string>{"again.txt"});
}

// Whichever twin is added first, "X.txt" ends before "x.txt", so the sorted output does not depend
// on enumeration order.
TEST(BatchEntryListTest, CaseTwinsGetOneFixedOrder) {
    for (const bool upperFirst : {true, false}) {
        BatchEntryList list;
        ASSERT_TRUE(list.Prepare());
        Add(list, upperFirst ? "X.txt" : "x.txt", 1);
        Add(list, upperFirst ? "x.txt" : "X.txt", 1);
        list.Sort();
        EXPECT_EQ(Walk(list), (std::vector<std::string>{"X.txt", "x.txt"}));
    }
}

TEST(EntryListTest, FullOrUnpreparedListRefusesEntries) {
    // Both lists are built with room for three entries.
    BatchEntryList batch(3);
    IndexedEntryList indexed(1, 3);
    EntryList* lists[] = {&batch, &indexed};
    for (EntryList* list : lists) {
        errno = 0;
        // Before Prepare every addition is refused, with errno set to ENOSPC.
        EXPECT_EQ(Add(*list, "early.txt", 1), nullptr);
        EXPECT_EQ(errno, ENOSPC);
        ASSERT_TRUE(list->Prepare());
        for (int i = 0; i < 3; ++i) ASSERT_NE(Add(*list, "f" + std::to_string(i), 5), nullptr);
        errno = 0;
        EXPECT_EQ(Add(*list, "one-too-many", 100), nullptr);
        EXPECT_EQ(errno, ENOSPC);
        // The refused fourth entry leaves count, total (5 × 3 = 15) and largest size untouched.
        EXPECT_EQ(list->Count(), 3);
        EXPECT_EQ(list->TotalSize(), 15u);
        EXPECT_EQ(list->LargestSize(), 5u);
        // After Release the list refuses entries until it is prepared again.
        list->Release();
        EXPECT_EQ(Add(*list, "released", 1), nullptr);
    }
    // The batch list's walks still see exactly the entries it took.
    ASSERT_TRUE(batch.Prepare());
    // Added in reverse; the refused f3 must not appear in the sorted walk.
    for (int i = 2; i >= 0; --i) Add(batch, "f" + std::to_string(i), 1);
    EXPECT_EQ(Add(batch, "f3", 1), nullptr);
    batch.Sort();
    EXPECT_EQ(Walk(batch), (std::vector<std::string>{"f0", "f1", "f2"}));

    ASSERT_TRUE(indexed.Prepare());
    // Entries read from a list file obey the same capacity, and a refused name cannot be found
    // afterwards.
    for (int i = 0; i < 3; ++i) ASSERT_NE(indexed.AddEntryByPath("r" + std::to_string(i)), nullptr);
    EXPECT_EQ(indexed.AddEntryByPath("r3"), nullptr);
    EXPECT_EQ(indexed.FindByName("r3"), nullptr);
}

TEST(EntryProgressTest, FractionsOfLargeAndEmptyFiles) {
    struct Case {
        uint64_t bytesDone;
        uint64_t size;
        uint64_t progress;
    };
    // 12345678901000 is above 2^43 (about 8.8 × 10^12), so the progress calculation must not
    // multiply the done part by 65536 directly.
    const uint64_t big = 12345678901ull * 1000;  // beyond 2^43: part * 65536 would overflow
    const Case cases[] = {
        {0, 0, 65536},  // nothing to hash is complete
        {0, 100, 0},
        {50, 100, 32768},
        {150, 100, 98304},  // a file that grew shows more than complete
        {big / 2, big, 32768},
        {big, big, 65536},
        {UINT64_MAX, UINT64_MAX, 65536},
    };
    for (const Case& c : cases) {
        FileEntry entry;
        entry.size = c.size;
        entry.bytesDone = c.bytesDone;
        // Progress is bytesDone / size in 65536ths: 50/100 gives 32768, 150/100 gives 98304, and
        // an empty file counts as complete.
        EXPECT_EQ(entry.Progress(), c.progress) << c.bytesDone << "/" << c.size;
    }
}

TEST_F(IndexedListTest, EntriesCarryTheirNamePartsAndIndex) {
    FileEntry* deep = Add(list, "sub/deeper/File.TXT", 7);
    FileEntry* direct = list.AddEntry("/base/", "top.bin", Stamp(2000), 0, 6);
    // Offset 11 is the length of "/elsewhere/", so the relative name is just "alone".
    FileEntry* given = list.AddEntry("/elsewhere/", "alone", Stamp(2000), 1, 11);
    ASSERT_TRUE(deep && direct && given);
    EXPECT_EQ(deep->Folder(), "/base/sub/deeper/");
    EXPECT_EQ(deep->Name(), "File.TXT");
    EXPECT_EQ(deep->RelativeFolder(), "sub/deeper/");
    EXPECT_STREQ(deep->RelativeName(), "sub/deeper/File.TXT");
    EXPECT_EQ(direct->RelativeFolder(), "");
    EXPECT_STREQ(given->RelativeName(), "alone");
    EXPECT_EQ(list.IndexOf(given), 2);
    // A null entry gives index 0, and out-of-range indices give null rather than failing.
    EXPECT_EQ(list.IndexOf(nullptr), 0);
    EXPECT_EQ(list.EntryAt(3), nullptr);
    EXPECT_EQ(list.EntryAt(-1), nullptr);
    // 19 is the length of "sub/deeper/File.TXT", the longest relative name added so far.
    EXPECT_EQ(list.LongestName(), 19);

    FileEntry* read = list.AddEntryByPath("folder/Name.ext");
    ASSERT_NE(read, nullptr);
    // An entry read by path has no base folder: its relative name starts at 0, so Folder and
    // RelativeFolder are the same.
    EXPECT_EQ(read->nameOffset, 0);
    EXPECT_EQ(read->Folder(), "folder/");
    EXPECT_EQ(read->RelativeFolder(), "folder/");
    EXPECT_EQ(read->Name(), "Name.ext");
    EXPECT_EQ(read->status, EntryIdle);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.TotalSize(), 8u);  // the reader's entries are not totalled
    EXPECT_EQ(list.LongestName(), 19);
    // FindByName is called with the list's lock held, as every lookup in these tests is.
    std::lock_guard guard(list.lock);
    EXPECT_EQ(list.FindByName("FOLDER/name.EXT"), read);
}

TEST_F(IndexedListTest, AutoStartQueuesNewEntries) {
    Add(list, "idle", 3);
    settings.CalcHashAutoStart = 1;
    // The auto-start setting is read when each entry is added, so only "queued" is queued and
    // counted, giving a queued size of 4.
    Add(list, "queued", 4);
    EXPECT_EQ(Statuses(list), (std::vector<EntryStatus>{EntryIdle, EntryQueued}));
    EXPECT_EQ(list.QueuedSize(), 4u);
}

// Names that differ only in letter case are different files: the exact name is found, and
// letter case is ignored only when a single entry folds alike.
TEST_F(IndexedListTest, FindByNamePrefersTheExactNameAndSurvivesRemovingACaseTwin) {
    Add(list, "Dir/Readme.md", 1);
    Add(list, "dir/README.md", 2);
    Add(list, "DIR/readme.MD", 3);
    const auto sizeFound = [&](const char* name) -> uint64_t {
        std::lock_guard guard(list.lock);
        const FileEntry* found = list.FindByName(name);
        return found != nullptr ? found->size.load() : 0;
    };
    EXPECT_EQ(sizeFound("dir/README.md"), 2u);
    EXPECT_EQ(sizeFound("Dir/Readme.md"), 1u);
    // Three entries fold alike and none matches exactly, so the lookup returns nothing.
    EXPECT_EQ(sizeFound("dir/readme.md"), 0u);  // three alike, none exact: no choice is safe
    // Lookup matches whole names only; a prefix does not match.
    EXPECT_EQ(sizeFound("dir/readme"), 0u);
    // Taking out the middle twin must drop its own key (the text dies with it) and keep the
    // others findable.
    const int32_t middle = 1;
    ASSERT_TRUE(list.RemoveEntries(&middle, 1));
    Add(list, "unrelated", 9);  // reuses freed memory, under ASan a stale key would show
    // The exact twin is gone, and two remaining entries fold alike, so nothing is returned.
    EXPECT_EQ(sizeFound("dir/README.md"), 0u);
    EXPECT_EQ(sizeFound("DIR/readme.MD"), 3u);
    {
        std::lock_guard guard(list.lock);
        FileEntry* first = nullptr;
        // Counts the entries that fold alike and sets first to the earliest added of them.
        EXPECT_EQ(list.CountFoldedNames("DIR/README.MD", &first), 2u);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->size, 1u);  // the first added
    }
    const int32_t first = 0;
    ASSERT_TRUE(list.RemoveEntries(&first, 1));
    // One entry is left that folds alike, so the case-insensitive match now succeeds.
    EXPECT_EQ(sizeFound("dir/readme.md"), 3u);  // the one left that folds alike
}

TEST_F(IndexedListTest, HashingWalkTakesQueuedEntriesAndRescansAfterAdditions) {
    for (const char* name : {"a", "b", "c", "d"}) Add(list, name, 1);
    // Queues positions 1 and 3 only; positions 0 and 2 stay idle.
    const int32_t some[] = {1, 3};
    list.QueueSelected(some, 2);
    FileEntry* first = list.FirstQueued();  // position 0 is idle: the search goes on
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->RelativeName(), "b");
    // FirstQueued marks the entry as hashing and moves the current index to it.
    EXPECT_EQ(first->status, EntryHashing);
    EXPECT_EQ(list.CurrentIndex(), 1);
    list.FinishEntry(first, true);

    const int32_t early = 0;
    list.QueueSelected(&early, 1);  // behind the walk: found only through a rescan
    EXPECT_STREQ(HashNext()->RelativeName(), "d");
    // Nothing queued lies ahead, so the walk stops at 4, the entry count.
    EXPECT_EQ(HashNext(), nullptr);
    EXPECT_EQ(list.CurrentIndex(), 4);
    settings.CalcHashAutoStart = 1;
    Add(list, "e", 1);  // an addition makes the next search start over
    // After the restart, "a" at position 0 comes before "e" at the end.
    EXPECT_STREQ(HashNext()->RelativeName(), "a");
    EXPECT_STREQ(HashNext()->RelativeName(), "e");
    list.EndRun();
    // EndRun clears the current index to -1.
    EXPECT_EQ(list.CurrentIndex(), -1);

    // First entry done, nothing else queued.
    EXPECT_EQ(list.FirstQueued(), nullptr);
    // A new search with nothing queued leaves the index at 5, one past the last entry.
    EXPECT_EQ(list.CurrentIndex(), 5);
}

TEST_F(IndexedListTest, QueueOperationsKeepTheCounters) {
    // Sizes are powers of two, so every sum names the entries in it.
    for (int i = 0; i < 5; ++i) Add(list, "f" + std::to_string(i), uint64_t{1} << i);
    RecordingVerifier verifier;
    list.verifier = &verifier;

    list.QueueAll();
    EXPECT_EQ(list.QueuedSize(), 31u);
    EXPECT_EQ(list.RunProgress(), 0u);
    list.FirstQueued();  // f0 hashing
    list.AddCurrentBytes(1);
    // Run progress counts the current bytes: 1 × 65536 / 31 = 2114.
    EXPECT_EQ(list.RunProgress(), 65536u / 31);
    list.FinishEntry(list.EntryAt(0), true);
    HashNext(false);  // f1 failed
    HashNext();       // f2 done
    // 1 + 2 + 4: the failed f1 counts as finished just as f0 and f2 do.
    EXPECT_EQ(list.FinishedSize(), 7u);
    EXPECT_EQ(list.RunProgress(), 7u * 65536 / 31);
    EXPECT_EQ(list.OverallProgress(), 7u * 65536 / 31);
    FileEntry* hashing = list.NextQueued();  // f3
    ASSERT_STREQ(hashing->RelativeName(), "f3");
    list.AddCurrentBytes(5);

    // Neither the entry being hashed nor queued ones are queued twice; done ones need rerun.
    const int32_t all[] = {0, 1, 2, 3, 4};
    list.QueueSelected(all, 5);
    EXPECT_EQ(Statuses(list), (std::vector<EntryStatus>{EntryDone, EntryQueued, EntryDone,
                                                        EntryHashing, EntryQueued}));
    EXPECT_EQ(list.QueuedSize(), 31u + 2);  // f1 again
    EXPECT_EQ(list.FinishedSize(), 5u);     // f1's failure no longer counts as finished

    const int32_t rerun[] = {2, 3};
    // The rerun flag requeues the done f2, moving its 4 bytes from finished (5 → 1) to queued. The
    // hashing f3 keeps its status and adds nothing.
    list.QueueSelected(rerun, 2, true);
    EXPECT_EQ(list.FinishedSize(), 1u);
    EXPECT_EQ(list.QueuedSize(), 31u + 2 + 4);
    EXPECT_EQ(list.EntryAt(3)->status, EntryHashing);

    // Unqueueing the entry being hashed makes it idle for the hashing thread to drop.
    list.UnqueueSelected(rerun, 2);
    // Unqueueing f2 (4) and f3 (8) takes 12 off the queued size, leaving 25.
    EXPECT_EQ(list.QueuedSize(), 31u + 2 + 4 - 4 - 8);
    EXPECT_EQ(list.EntryAt(3)->status, EntryIdle);
    EXPECT_EQ(list.RunProgress(), 7u * 65536 / 25);  // the current bytes are gone too

    list.UnqueueAll();
    EXPECT_EQ(Statuses(list),
              (std::vector<EntryStatus>{EntryDone, EntryIdle, EntryIdle, EntryIdle, EntryIdle}));
    EXPECT_EQ(list.QueuedSize(), 0u);
    // With nothing queued, run progress reads as complete.
    EXPECT_EQ(list.RunProgress(), 65536u);
    EXPECT_TRUE(verifier.calls.empty());  // compare mode is off

    // RequeueAll queues every entry, done ones included, and clears the finished size.
    list.RequeueAll();
    EXPECT_EQ(Statuses(list), std::vector<EntryStatus>(5, EntryQueued));
    EXPECT_EQ(list.QueuedSize(), 31u);
    EXPECT_EQ(list.FinishedSize(), 0u);
    EXPECT_EQ(list.OverallProgress(), 0u);
    list.ResetRunProgress();
    list.EndRun();
    EXPECT_EQ(list.RunProgress(), 65536u);
}

TEST_F(IndexedListTest, CompareModeTellsTheVerifier) {
    // A second list, used here as the reference side; only the work list reports what it finishes.
    IndexedEntryList reference(2);
    RecordingVerifier verifier;
    for (IndexedEntryList* l : {&list, &reference}) {
        if (l != &list) {
            ASSERT_TRUE(l->Prepare());
        }
        l->verifier = &verifier;
        l->compareMode = true;
        Add(*l, "x", 1);
        Add(*l, "y", 2);
        l->QueueAll();
        l->FinishEntry(l->FirstQueued(), true);
        l->FinishEntry(l->NextQueued(), false);
        l->EndRun();
    }
    // Only the work list verifies what it finishes, failures included.
    EXPECT_EQ(verifier.calls, (std::vector<std::string>{"verify x always", "verify y always"}));
    verifier.calls.clear();

    list.EntryAt(1)->compareStatus = VerdictNotListed;
    const int32_t both[] = {0, 1};
    // VerdictNotListed was set by hand so that requeueing has a counted verdict to take back.
    list.QueueSelected(both, 2, true);  // a counted verdict is taken back before re-hashing
    EXPECT_EQ(list.EntryAt(1)->compareStatus, VerdictNone);
    list.UnqueueAll();
    list.RequeueAll();
    // Together, the rerun queue, UnqueueAll and RequeueAll make two retractions per entry and one
    // reset.
    EXPECT_EQ(verifier.calls, (std::vector<std::string>{"retract x", "retract y", "retract x",
                                                        "retract y", "reset"}));
    verifier.calls.clear();
    list.compareMode = false;
    const int32_t second = 1;
    list.RemoveEntries(&second, 1);  // removal retracts in any mode
    EXPECT_EQ(verifier.calls, std::vector<std::string>{"retract y"});

    list.EntryAt(0)->compareStatus = VerdictMatch;
    // Clears the verdict of every entry back to VerdictNone.
    list.ClearCompareStatus();
    EXPECT_EQ(list.EntryAt(0)->compareStatus, VerdictNone);
}

TEST_F(IndexedListTest, FilesAddedWhileHashingAreTakenInOrderEvenAfterTheWalkReachedTheEnd) {
    settings.CalcHashAutoStart = 1;  // an enumeration queues what it adds
    Add(list, "a", 1);
    Add(list, "b", 1);
    EXPECT_STREQ(HashNext()->RelativeName(), "a");
    EXPECT_STREQ(HashNext()->RelativeName(), "b");
    EXPECT_EQ(HashNext(), nullptr);  // the walk is past the end

    Add(list, "c", 1);
    Add(list, "d", 1);
    // Moved up by a removal before the walk comes back to them.
    const int32_t first = 0;
    // Removing "a" moves "c" and "d" up to positions 0 and 1 while the walk is already past the
    // end.
    ASSERT_TRUE(list.RemoveEntries(&first, 1));
    EXPECT_STREQ(HashNext()->RelativeName(), "c");
    // Added after "c" was taken, yet it still comes after "d".
    Add(list, "e", 1);
    EXPECT_STREQ(HashNext()->RelativeName(), "d");
    EXPECT_STREQ(HashNext()->RelativeName(), "e");
    EXPECT_EQ(HashNext(), nullptr);
}

TEST_F(IndexedListTest, RemoveEntriesKeepsTheEntryBeingHashed) {
    // f0 to f5 get sizes 10 to 15.
    for (int i = 0; i < 6; ++i) Add(list, "f" + std::to_string(i), 10 + i);
    const int32_t two = 2;
    list.QueueSelected(&two, 1);
    FileEntry* hashing = list.FirstQueued();
    ASSERT_EQ(hashing, list.EntryAt(2));

    // Any order, repeats and strays are accepted; the hashed entry stays.
    const int32_t doomed[] = {0, 5, 2, 3, 0, 99, -1};
    ASSERT_TRUE(list.RemoveEntries(doomed, 7));
    // The current index follows f2 from position 2 to position 1.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"f1", "f2", "f4"}));
    EXPECT_EQ(list.CurrentIndex(), 1);
    EXPECT_EQ(hashing->status, EntryHashing);
    EXPECT_EQ(list.TotalSize(), 11u + 12 + 14);
    // Only f2 was ever queued, so the queued size is its 12 bytes.
    EXPECT_EQ(list.QueuedSize(), 12u);
    {
        std::lock_guard guard(list.lock);
        EXPECT_EQ(list.FindByName("f0"), nullptr);
        EXPECT_EQ(list.FindByName("f4"), list.EntryAt(2));
    }
    // The position followed the entry, so the walk goes on behind it.
    list.FinishEntry(hashing, true);
    const int32_t zero = 0;
    list.QueueSelected(&zero, 1);
    // f1 at position 0 lies behind the walk and no addition restarted it, so the search finds
    // nothing.
    EXPECT_EQ(list.NextQueued(), nullptr);
}

// Exposes the flag a running sort sets, to check what removal does meanwhile.
class SortingList : public IndexedEntryList {
public:
    // Sets the protected flag directly, so removal can be tried as if a sort were running.
    void SetSorting(bool on) { sorting = on; }
};

TEST(IndexedEntryListTest, RemovalWaitsForNoSort) {
    SortingList list;
    ASSERT_TRUE(list.Prepare());
    Add(list, "a", 1);
    list.SetSorting(true);
    const int32_t zero = 0;
    // While the flag is set, removal refuses, returning false and leaving the entry in place.
    EXPECT_FALSE(list.RemoveEntries(&zero, 1));
    EXPECT_EQ(list.Count(), 1);
    list.SetSorting(false);
    EXPECT_TRUE(list.RemoveEntries(&zero, 1));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(IndexedListTest, SortKeysOrderAscending) {
    // name, path, size, time, status, progress, CRC-32 first digest byte
    struct Row {
        const char* relative;
        uint64_t size;
        uint16_t year;
        EntryStatus status;
        uint64_t bytesDone;
        uint8_t crcByte;
    };
    const Row rows[] = {
        {"b/Zed", 30, 2010, EntryDone, 33, 0x20},    // grew while it was hashed
        {"a.txt", 10, 1601, EntryFailed, 0, 0x00},   // a time before 1900
        {"B/apple", 20, 2030, EntryDone, 15, 0x10},  // carries a verdict
        {"c", 0, 2020, EntryIdle, 0, 0x00},          // empty: complete
        {"A/b/deep", 40, 1999, EntryQueued, 10, 0x00},
    };
    for (const Row& row : rows) {
        FileEntry* entry = Add(list, row.relative, row.size, Stamp(row.year));
        entry->status = row.status;
        entry->bytesDone = row.bytesDone;
        // Writes the entry's first CRC-32 digest byte, which the AlgoCrc32 sort key compares.
        entry->digests[list.layout.OffsetOf(AlgoCrc32)] = row.crcByte;
    }
    list.EntryAt(2)->compareStatus = VerdictDiffers;
    list.compareMode = true;

    struct Case {
        uint32_t key;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {SortByName, {"a.txt", "B/apple", "c", "A/b/deep", "b/Zed"}},
        {SortByPath, {"a.txt", "c", "A/b/deep", "B/apple", "b/Zed"}},
        {SortByFolder, {"a.txt", "c", "A/b/deep", "B/apple", "b/Zed"}},
        {SortBySize, {"c", "a.txt", "B/apple", "b/Zed", "A/b/deep"}},
        {SortByTime, {"a.txt", "A/b/deep", "b/Zed", "c", "B/apple"}},
        // done first, then display status high to low (a verdict counts in compare mode)
        {SortByStatus, {"B/apple", "b/Zed", "a.txt", "A/b/deep", "c"}},
        {SortByProgress, {"a.txt", "A/b/deep", "B/apple", "c", "b/Zed"}},
        // done entries by digest, the others by status, higher first
        {AlgoCrc32, {"B/apple", "b/Zed", "a.txt", "A/b/deep", "c"}},
    };
    for (const Case& c : cases) {
        // Each case switches to a new key, so SetSortOrder reports that a sort is needed.
        ASSERT_TRUE(list.SetSortOrder(c.key, true)) << c.key;
        list.Sort();
        EXPECT_EQ(Names(list), c.order) << c.key;
        EXPECT_EQ(list.GetSortKey(), c.key);
    }
}

TEST_F(IndexedListTest, SameKeyOtherWayReversesWithoutSorting) {
    for (const char* name : {"c", "a", "b"}) Add(list, name, 1);
    ASSERT_TRUE(list.SetSortOrder(SortByName, true));
    list.Sort();
    // The same key and direction again needs no sort, so it returns false.
    EXPECT_FALSE(list.SetSortOrder(SortByName, true));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c"}));

    const int32_t first = 0;
    list.QueueSelected(&first, 1);
    FileEntry* hashing = list.FirstQueued();  // "a"
    list.QueueAll();
    // The other direction on the same key reverses the list in place and needs no Sort call.
    EXPECT_FALSE(list.SetSortOrder(SortByName, false));
    EXPECT_FALSE(list.SortAscending());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(list.CurrentIndex(), 2);  // follows the entry being hashed
    list.FinishEntry(hashing, true);
    EXPECT_STREQ(list.NextQueued()->RelativeName(), "c");  // starts over at the top

    // A sort puts the list back in ascending order and also restarts the search.
    ASSERT_TRUE(list.SetSortOrder(SortBySize, false));
    // Sorting with a descending request still leaves SortBySize as the reported key.
    list.Sort();
    EXPECT_EQ(list.GetSortKey(), static_cast<uint32_t>(SortBySize));
}

TEST_F(IndexedListTest, OutputWalkVisitsTheSelection) {
    Add(list, "small", 5);
    Add(list, "a-much-longer-name", 1);
    Add(list, "big", 1000);
    EXPECT_EQ(list.First(), nullptr);  // nothing selected

    // Out-of-range indices 7 and -3 are dropped. The walk visits 2 and then 0, in the order given.
    list.SetSelection({2, 7, 0, -3});
    EXPECT_EQ(list.LargestSize(), 1000u);
    // The longest selected name is "small" (5); the longer unselected name does not count.
    EXPECT_EQ(list.LongestName(), 5);  // over the selected entries only
    EXPECT_EQ(Walk(list), (std::vector<std::string>{"big", "small"}));
    EXPECT_EQ(list.First(), nullptr);  // EndWalk dropped the selection

    list.SetSelection({9});
    // A selection with no valid index gives an empty walk; EndWalk is still needed.
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    list.EndWalk();
}

TEST_F(IndexedListTest, ProgressCountsFinishedSizes) {
    EXPECT_EQ(list.RunProgress(), 65536u);
    EXPECT_EQ(list.OverallProgress(), 65536u);
    // An empty file adds no size, so overall progress stays complete.
    Add(list, "empty", 0);
    EXPECT_EQ(list.OverallProgress(), 65536u);
    const uint64_t huge = uint64_t{1} << 50;
    Add(list, "huge", huge);
    Add(list, "quarter", huge / 3);
    list.QueueAll();
    list.FirstQueued();
    list.FinishEntry(list.EntryAt(0), true);
    // The empty entry was finished first, so the next queued entry is "huge".
    EXPECT_EQ(HashNext(), list.EntryAt(1));
    list.AddToTotal(static_cast<int64_t>(huge / 3));  // the last file grew while listed
    EXPECT_EQ(list.TotalSize(), huge + 2 * (huge / 3));
    EXPECT_EQ(list.QueuedSize(), huge + 2 * (huge / 3));
    EXPECT_EQ(list.OverallProgress(), 39321u);  // 1 / (1 + 2/3) of 65536
    EXPECT_EQ(list.RunProgress(), 39321u);
}

// SetMask alone does not touch entries; ApplyLayoutToEntries idles them, clears verdicts and
// points them at the new layout, whose SHA-512 digest is 64 bytes.
TEST_F(IndexedListTest, LayoutChangeIdlesEveryEntry) {
    Add(list, "a", 4);
    list.QueueAll();
    list.FinishEntry(list.FirstQueued(), true);
    list.EntryAt(0)->compareStatus = VerdictMatch;
    list.SetMask(AlgoSha512);
    list.ApplyLayoutToEntries();
    const FileEntry* entry = list.EntryAt(0);
    EXPECT_EQ(entry->status, EntryIdle);
    EXPECT_EQ(entry->compareStatus, VerdictNone);
    EXPECT_EQ(entry->digestLayout, &list.layout);
    EXPECT_EQ(list.layout.total, 64);
    EXPECT_EQ(list.OverallProgress(), 0u);
    EXPECT_EQ(list.Mask(), AlgoSha512);
}

TEST_F(IndexedListTest, ClearAndPrepareStartOver) {
    Add(list, "a", 1);
    list.sourcePath = "/lists/x.md5";
    list.listFlags = 3;
    ASSERT_TRUE(list.SetSortOrder(SortBySize, true));
    // Clear drops the entries and the sort key but keeps the mask.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetSortKey(), 0u);
    EXPECT_EQ(list.Mask(), AlgoCrc32 | AlgoMd5);
    Add(list, "A", 2);  // the index comes back with the first new entry
    {
        std::lock_guard guard(list.lock);
        // Lookup ignores case here because "A" is the only entry that folds alike.
        EXPECT_EQ(list.FindByName("a")->size, 2u);
    }
    // Prepare resets more than Clear: the source path, the list flags and the mask are cleared
    // too.
    ASSERT_TRUE(list.Prepare());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.sourcePath, "");
    EXPECT_EQ(list.listFlags, 0);
    EXPECT_EQ(list.Mask(), 0);
    list.PresizeIndex(100000);
    ASSERT_NE(list.AddEntryByPath("b"), nullptr);
    // Growing the index after an entry is indexed must keep it findable.
    list.PresizeIndex(300000);  // growing keeps what is indexed
    std::lock_guard guard(list.lock);
    EXPECT_NE(list.FindByName("B"), nullptr);
}

}  // namespace
}  // namespace velquist

namespace velquist {
namespace {

// Enumeration, hashing, sorting and display at once, as list mode runs them.
TEST(IndexedEntryListTest, ThreadsAddHashAndSortTogether) {
    AppSettings settings;
    // Auto-start makes the enumeration thread queue every entry it adds.
    settings.CalcHashAutoStart = 1;
    IndexedEntryList list;
    list.settings = &settings;
    ASSERT_TRUE(list.Prepare());
    list.SetMask(AlgoMd5);
    constexpr int kFiles = 3000;
    std::atomic<bool> enumerated{false};
    std::atomic<int> hashed{0};

    std::thread enumeration([&] {
        for (int i = 0; i < kFiles; ++i) {
            ASSERT_NE(Add(list, "d" + std::to_string(i % 7) + "/f" + std::to_string(i),
                          static_cast<uint64_t>(i * 37 % 1000)),
                      nullptr);
        }
        enumerated = true;
    });
    std::thread hashing([&] {
        // Until enumeration ends, an empty result only means nothing is queued yet, so the thread
        // yields and searches again. Once it ends, one full pass from the top ends the loop.
        FileEntry* entry = list.FirstQueued();
        for (;;) {
            if (entry == nullptr) {
                if (enumerated) {
                    entry = list.FirstQueued();  // one full pass after the last addition
                    if (entry == nullptr) break;
                } else {
                    std::this_thread::yield();
                    entry = list.NextQueued();
                    continue;
                }
            }
            list.AddCurrentBytes(entry->size);
            // Marks the whole file as read, so finished sizes end up equal to the total.
            entry->bytesDone = entry->size.load();
            list.FinishEntry(entry, true);
            ++hashed;
            entry = list.NextQueued();
        }
        list.EndRun();
    });
    std::thread sorting([&] {
        const uint32_t keys[] = {SortBySize, SortByPath, SortByName};
        for (int round = 0; round < 6; ++round) {
            // Alternates key and direction; Sort runs only when SetSortOrder says a sort is
            // needed.
            if (list.SetSortOrder(keys[round % 3], round % 2 == 0)) list.Sort();
        }
    });
    // Progress read during concurrent adds, hashing and sorts must never go above complete.
    for (int i = 0; i < 200; ++i) {  // the window's timer
        EXPECT_LE(list.RunProgress(), 65536u);
        EXPECT_LE(list.OverallProgress(), 65536u);
        std::this_thread::yield();
    }
    enumeration.join();
    sorting.join();
    hashing.join();

    EXPECT_EQ(hashed, kFiles);
    ASSERT_EQ(list.Count(), kFiles);
    std::lock_guard guard(list.lock);
    for (int32_t i = 0; i < kFiles; ++i) {
        const FileEntry* entry = list.EntryAt(i);
        // After concurrent sorts every index still matches its position, and every name still
        // finds its own entry.
        EXPECT_EQ(entry->index, i);
        EXPECT_EQ(entry->status, EntryDone);
        EXPECT_EQ(list.FindByName(entry->RelativeName()), entry);
    }
    EXPECT_EQ(list.OverallProgress(), 65536u);
    EXPECT_EQ(list.FinishedSize(), list.TotalSize());
}

// The batch job sorts its output order while the hashing thread walks the found order.
TEST(BatchEntryListTest, SortsWhileTheHashingWalkRuns) {
    BatchEntryList list;
    ASSERT_TRUE(list.Prepare());
    constexpr int kFiles = 20000;
    // Added from f19999 down to f00000, so the sort has to reverse the whole list.
    for (int i = kFiles - 1; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d", i);
        Add(list, name, 1);
    }
    int walked = 0;
    std::thread sorter([&] { list.Sort(); });
    // The inserted walk runs while another thread sorts and must still visit each entry once.
    for (FileEntry* entry = list.FirstInserted(); entry != nullptr; entry = list.NextInserted()) {
        entry->bytesDone = 1;
        ++walked;
    }
    sorter.join();
    EXPECT_EQ(walked, kFiles);
    int position = 0;
    // The output walk is ascending by name, each entry at the position its number gives.
    for (FileEntry* entry = list.First(); entry != nullptr; entry = list.Next(), ++position) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d", position);
        ASSERT_STREQ(entry->RelativeName(), name);
    }
    EXPECT_EQ(position, kFiles);
}

}  // namespace
}  // namespace velquist
