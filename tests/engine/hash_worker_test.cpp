/*
 * Exercises HashWorker in batch mode and list mode by driving real runs over scratch files and
 * checking the posted messages, counters and written lists against md5sum output. BatchJob wires
 * AppSettings, a BatchEntryList, an EnumWorker and a ListSorter into one HashJob, starts the
 * worker, and waits on the QueueMessageTarget for WM_APP_HASH_DONE. ListJob instead fills an
 * IndexedEntryList by hand, queues every entry and collects each ENTRY_STARTED/ENTRY_DONE pair.
 * Open and read failures come from hook functions installed with SetFileReaderHooksForTesting; the
 * single-file hooks read global state that each test sets before installing them and clears after.
 * Sparse files of hundreds of MiB, polled with WaitFor, keep a run busy long enough to pause,
 * cancel or unqueue it mid-file.
 */
#include "engine/hash_worker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "algo/algorithm_id.h"
#include "settings/app_settings.h"
#include "common/scratch_folder.h"
#include "common/tool_output.h"
#include "engine/app_messages.h"
#include "engine/batch_entry_list.h"
#include "engine/enumeration.h"
#include "engine/indexed_entry_list.h"
#include "platform/file_reader.h"
#include "platform/message_target.h"

namespace velquist {
namespace {

using testing::PatternBytes;
using testing::ReadText;
using testing::ScratchFolder;
using testing::ToolDigest;
using testing::Upper;

// Takes only what is already queued: it stops at the first TryTake that finds nothing, so messages
// posted afterwards are not returned.
std::vector<uint32_t> Drain(QueueMessageTarget& target) {
    std::vector<uint32_t> messages;
    PostedMessage message;
    while (target.TryTake(&message)) messages.push_back(message.message);
    return messages;
}

// A thread whose whole body is one Sort of the list; BatchJob hands it to the job as sortWorker,
// and the destructor joins so the thread cannot outlive the list it refers to.
class ListSorter final : public WorkerThread {
public:
    explicit ListSorter(EntryList& list) : list(list) {}
    ~ListSorter() override { Join(); }

protected:
    void Run() override { list.Sort(); }

private:
    // Bound in the constructor; the referenced list must outlive this sorter, which BatchJob
    // ensures by declaring list before sorter.
    EntryList& list;
};

// A batch job over inputs, writing one MD5 list per layout into out/ (or outName); on one
// thread unless told otherwise.
class BatchJob {
public:
    // The sorter(list) initializer works because list is declared above sorter, so it is already
    // constructed when the reference is taken and is destroyed after the sorter has joined.
    BatchJob(const ScratchFolder& scratch, std::vector<std::string> inputs, int threads = 1,
             const std::string& outName = "out", bool keepGoing = false)
        : sorter(list) {
        // MD5 plus CRC32 with the kListWinCrc layout; the first test expects exactly two lists
        // from this setting.
        settings.SetAlgorithmsFromMask(AlgoMd5 | AlgoCrc32);
        settings.SetListFormats(kListWinCrc);
        outputFolder = scratch.MakeFolder(outName);
        // Lists are read back as result.md5 in this folder, so their base name comes from this
        // path.
        settings.outputPath = outputFolder + "/result.txt";
        // Prepare has to succeed before the mask is set; a failure is recorded but construction
        // goes on.
        EXPECT_TRUE(list.Prepare());
        // Copied from settings so list and settings agree; AllLists changes the algorithms later
        // and so has to set this mask again.
        list.SetMask(settings.AlgorithmMaskFromSettings());
        enumerator.SetJob(&list, std::move(inputs), true, &target);
        HashJob job;
        job.settings = &settings;
        job.target = &target;
        job.batchList = &list;
        job.enumWorker = &enumerator;
        job.sortWorker = &sorter;
        job.hashThreads = threads;
        job.keepGoing = keepGoing;
        // Captures this, so the BatchJob must stay where it is for as long as the worker can call
        // back; every written path is kept in call order.
        job.written = [this](const std::string& path) { written.push_back(path); };
        worker.SetJob(std::move(job));
        worker.mode = HashModeBatch;
    }

    // An ASSERT inside a void helper ends only this call; the test itself goes on after a failed
    // start.
    void Start() { ASSERT_EQ(worker.Start(ThreadPriority::Normal, 0), 0); }
    // Runs to the end and returns the messages posted.
    std::vector<uint32_t> Run() {
        Start();
        PostedMessage message;
        // Waits up to 60 s for each message and discards everything before HASH_DONE; if a wait
        // times out, message keeps the last one received.
        while (target.Wait(std::chrono::seconds(60), &message)) {
            if (message.message == WM_APP_HASH_DONE) break;
        }
        // Joining first means nothing more can be posted, so the drain below sees the full tail of
        // the run.
        worker.Join();
        std::vector<uint32_t> rest = Drain(target);
        // The message that ended the wait goes first, so a clean run returns exactly
        // {WM_APP_HASH_DONE} and anything posted after it shows up as extra elements.
        rest.insert(rest.begin(), message.message);
        return rest;
    }

    AppSettings settings;
    QueueMessageTarget target;
    BatchEntryList list;
    EnumWorker enumerator;
    ListSorter sorter;
    HashWorker worker;
    std::string outputFolder;
    std::vector<std::string> written;
};

TEST(HashWorkerBatch, WritesListsWithTheCoreutilsDigests) {
    ScratchFolder scratch;
    const std::vector<std::string> files = {
        scratch.Write("tree/z.txt", "abc"),
        scratch.Write("tree/sub/big.bin", PatternBytes(3 * 65536 + 17)),
        scratch.Write("tree/empty", ""),
        scratch.Write("tree/a.bin", PatternBytes(65536, 7)),
    };
    // bytesHashed below adds up every size: 3 + (3*65536 + 17) + 0 + 65536 = 3 + 4*65536 + 17.
    BatchJob job(scratch, {scratch / "tree"});
    EXPECT_EQ(job.Run(), (std::vector<uint32_t>{WM_APP_HASH_DONE}));
    EXPECT_EQ(job.worker.lastError, 0u) << job.worker.errorText;
    EXPECT_EQ(job.worker.filesAttempted, 4);
    EXPECT_EQ(job.worker.bytesHashed, 3u + 4 * 65536 + 17);

    ASSERT_EQ(job.written.size(), 2u);
    // ToolDigest gives upper-case hex and find is case-sensitive, so the list is upper-cased too;
    // this also makes the path checks below use A.BIN and Z.TXT.
    const std::string md5List = Upper(ReadText(job.outputFolder + "/result.md5"));
    for (const std::string& file : files) {
        const std::string digest = ToolDigest("md5sum", file);
        ASSERT_EQ(digest.size(), 32u);
        EXPECT_NE(md5List.find(digest), std::string::npos) << file << "\n" << md5List;
    }
    // Written in path order, whatever order the files were found in.
    EXPECT_LT(md5List.find("A.BIN"), md5List.find("Z.TXT"));
}

// Fails open or read of one named file, as a file that vanished or a failing disk would.
const char* failingName = nullptr;
int failingError = 0;
bool failOnRead = false;
int failingDescriptor = -1;
// With the default 0, the first read of the matching file already fails.
off_t failingOffset = 0;  // reads from here on fail

// A matching name fails at once with failingError unless the failure is meant for reads; otherwise
// the file is really opened and its descriptor remembered so that FailingRead can fail it later.
int FailingOpen(const char* path, int flags) {
    const bool match = std::strstr(path, failingName) != nullptr;
    if (match && !failOnRead) {
        errno = failingError;
        return -1;
    }
    const int fd = ::open(path, flags);
    if (match) {
        failingDescriptor = fd;
    } else if (fd == failingDescriptor) {
        // Without this reset, a good file that gets the reused descriptor number would start
        // failing its reads.
        failingDescriptor = -1;  // the number was freed and handed to a good file
    }
    return fd;
}

ssize_t FailingRead(int descriptor, void* buffer, size_t length) {
    // The check uses the position before the read: with failingOffset 2 MiB and sequential reads,
    // every read starting below 2 MiB goes through and the first one starting at 2 MiB fails.
    if (descriptor == failingDescriptor && lseek(descriptor, 0, SEEK_CUR) >= failingOffset) {
        errno = failingError;
        return -1;
    }
    return ::read(descriptor, buffer, length);
}

TEST(HashWorkerBatch, FirstUnreadableFileEndsTheJobWithoutOutput) {
    struct Case {
        bool onRead;
        int error;
        const char* text;
    };
    // One case fails at open with EACCES and the other at read with EIO; each expects its own
    // error text after the path.
    const Case cases[] = {
        {false, EACCES, "上記のファイルをOpenできませんでした"},
        {true, EIO, "上記のファイルをRead中にエラーが発生しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchFolder scratch;
        scratch.Write("tree/1.txt", "first");
        const std::string second = scratch.Write("tree/2.txt", "second");
        scratch.Write("tree/3.txt", "third");
        failingName = "/2.txt";
        failingError = c.error;
        failOnRead = c.onRead;
        failingDescriptor = -1;
        failingOffset = 0;
        const FileReaderHooks hooks = {FailingOpen, FailingRead};
        SetFileReaderHooksForTesting(&hooks);

        // The wildcard already covers all three files and two of them are named again; the job is
        // expected to stop at 2.txt after attempting two files and to write nothing.
        BatchJob job(scratch,
                     {scratch / "tree/?.txt", scratch / "tree/2.txt", scratch / "tree/3.txt"});
        EXPECT_EQ(job.Run(), (std::vector<uint32_t>{WM_APP_HASH_DONE}));
        // Cleared before hooks, a local, goes out of scope, so the reader is never left pointing
        // at a dead struct.
        SetFileReaderHooksForTesting(nullptr);

        EXPECT_EQ(job.worker.lastError, static_cast<uint32_t>(c.error));
        // The expected text is the failing path, a newline, and then the case's message.
        EXPECT_EQ(job.worker.errorText, second + "\n" + c.text);
        EXPECT_EQ(job.worker.filesAttempted, 2);
        EXPECT_TRUE(job.written.empty());
        EXPECT_EQ(testing::CountItems(job.outputFolder), 0u);
    }
}

TEST(HashWorkerBatch, NoFilesIsAnError) {
    ScratchFolder scratch;
    // An input that does not exist gives an empty run, which must end with ENOENT and an empty
    // output folder.
    BatchJob job(scratch, {scratch / "nothing-here"});
    job.Run();
    EXPECT_EQ(job.worker.lastError, static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(job.worker.errorText, "ハッシュを取得すべきファイル数が0個でした");
    EXPECT_EQ(testing::CountItems(job.outputFolder), 0u);
}

// Files large enough to be read ahead on the second thread, read buffered and direct.
TEST(HashWorkerBatch, LargeFilesGiveTheCoreutilsDigestsWithAndWithoutBuffering) {
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "buffered");
        ScratchFolder scratch;
        const std::vector<std::string> files = {
            scratch.Write("tree/a.bin", PatternBytes(5 * 1048576 + 17, 3)),
            scratch.Write("tree/b.bin", PatternBytes(1048576, 4)),
            scratch.Write("tree/c.bin", PatternBytes(3 * 65536 + 5, 5)),
        };
        BatchJob job(scratch, {scratch / "tree"});
        // Nonzero selects unbuffered access; each pass uses its own scratch folder.
        job.settings.FileAccessNoBuffering = direct ? 1 : 0;
        EXPECT_EQ(job.Run(), (std::vector<uint32_t>{WM_APP_HASH_DONE}));
        EXPECT_EQ(job.worker.lastError, 0u) << job.worker.errorText;
        // 5 MiB + 17 plus 1 MiB plus 3*65536 + 5, which is 6 MiB + 17 + 3*65536 + 5.
        EXPECT_EQ(job.worker.bytesHashed, 6u * 1048576 + 17 + 3 * 65536 + 5);
        const std::string md5List = Upper(ReadText(job.outputFolder + "/result.md5"));
        for (const std::string& file : files) {
            EXPECT_NE(md5List.find(ToolDigest("md5sum", file)), std::string::npos) << file << "\n"
                                                                                   << md5List;
        }
    }
}

// A sparse file large enough that a run is still in its middle when the test acts.
std::string LargeFile(const ScratchFolder& scratch, uint64_t size) {
    const std::string path = scratch.Write("large/file.bin", "start");
    // Extends the file with zeros, so it holds "start" followed by zero bytes up to the given size
    // without writing them out.
    std::filesystem::resize_file(path, size);
    return path;
}

// 512 MiB, i.e. 536870912 bytes.
constexpr uint64_t kLargeSize = 512ull << 20;

template <typename Predicate>
bool WaitFor(Predicate predicate) {
    // Polls up to 5000 times 1 ms apart, about five seconds or more with sleep overshoot, and
    // returns false if the predicate never held.
    for (int i = 0; i < 5000; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(HashWorkerBatch, CancelWritesNothingAndPostsNoHashDone) {
    ScratchFolder scratch;
    LargeFile(scratch, kLargeSize);
    BatchJob job(scratch, {scratch / "large"});
    job.Start();
    // Waiting for the first hashed bytes makes the stop land mid-file rather than before reading
    // starts.
    ASSERT_TRUE(WaitFor([&] { return job.worker.bytesHashed > 0; }));
    job.worker.RequestStop();
    job.worker.Join();
    // Both threads are joined before checking, so nothing is still writing lists or posting
    // messages while the output is examined.
    job.sorter.Join();

    // Fewer than all 512 MiB hashed shows the run stopped inside the file.
    EXPECT_LT(job.worker.bytesHashed, kLargeSize);
    for (uint32_t message : Drain(job.target)) EXPECT_NE(message, WM_APP_HASH_DONE);
    EXPECT_TRUE(job.written.empty());
    EXPECT_EQ(testing::CountItems(job.outputFolder), 0u);
}

TEST(HashWorkerBatch, PauseHoldsReadingAndResumeGivesTheUninterruptedDigest) {
    ScratchFolder scratch;
    const std::string file = LargeFile(scratch, kLargeSize);
    BatchJob job(scratch, {scratch / "large"});
    job.Start();
    ASSERT_TRUE(WaitFor([&] { return job.worker.bytesHashed > 0; }));
    job.worker.Pause();
    // The chunk being read when the pause came may still arrive; then reading stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Measured after a 200 ms grace for an in-flight chunk and compared again 100 ms later; any
    // growth in between means reading went on while paused.
    const uint64_t held = job.worker.bytesHashed;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(job.worker.bytesHashed, held);
    EXPECT_LT(held, kLargeSize);
    job.worker.Resume();

    PostedMessage message;
    while (job.target.Wait(std::chrono::seconds(120), &message)) {
        if (message.message == WM_APP_HASH_DONE) break;
    }
    ASSERT_EQ(message.message, WM_APP_HASH_DONE);
    job.worker.Join();
    EXPECT_EQ(job.worker.lastError, 0u) << job.worker.errorText;
    // Hashing the full size after resuming, with the same digest md5sum gives, shows the pause
    // neither skipped nor repeated bytes.
    EXPECT_EQ(job.worker.bytesHashed, kLargeSize);
    const std::string md5List = Upper(ReadText(job.outputFolder + "/result.md5"));
    EXPECT_NE(md5List.find(ToolDigest("md5sum", file)), std::string::npos) << md5List;
}

// A list run over the work list, driven by hand; on one thread unless told otherwise, so that
// the messages come in the list's order.
class ListJob {
public:
    // No settings are given here: a list run needs only the target, the work list and the thread
    // count.
    explicit ListJob(int threads = 1) {
        EXPECT_TRUE(list.Prepare());
        list.SetMask(AlgoMd5);
        HashJob job;
        job.target = &target;
        job.workList = &list;
        job.hashThreads = threads;
        worker.SetJob(std::move(job));
        worker.mode = HashModeList;
    }
    // The last argument is folder.size() + 1, the index where name begins in folder + "/" + name;
    // for a 9-character folder it is 10.
    FileEntry* Add(const std::string& folder, const std::string& name, uint64_t size) {
        return list.AddEntry(folder + "/", name, LocalTime{}, size,
                             static_cast<int32_t>(folder.size() + 1));
    }
    // Waits for the end of the run and returns every message posted.
    std::vector<PostedMessage> Finish() {
        std::vector<PostedMessage> messages;
        PostedMessage message;
        // Unlike BatchJob::Run, every message up to and including HASH_DONE is kept, with up to
        // 120 s allowed for each.
        while (target.Wait(std::chrono::seconds(120), &message)) {
            messages.push_back(message);
            if (message.message == WM_APP_HASH_DONE) break;
        }
        worker.Join();
        return messages;
    }
    std::string Md5Of(const FileEntry* entry) const {
        // Zero-filled so the returned text ends after whatever RenderDigestHex writes; an MD5
        // needs 32 of the 160 characters.
        char text[160] = {};
        list.layout.RenderDigestHex(entry->digests, text, AlgoMd5);
        return text;
    }

    QueueMessageTarget target;
    IndexedEntryList list;
    HashWorker worker;
};

// Builds the expected form: the entry pointer goes in wParam and the outcome in lParam, 1 when the
// entry was done and 0 when it was not.
PostedMessage Message(uint32_t message, const FileEntry* entry, intptr_t lParam) {
    return {message, reinterpret_cast<uintptr_t>(entry), lParam};
}

TEST(HashWorkerList, ReportsEachEntryAndCarriesOnPastFailures) {
    ScratchFolder scratch;
    const std::string folder = scratch.MakeFolder("work");
    const std::string grown = scratch.Write("work/grown.txt", "abc");
    const std::string other = scratch.Write("work/other.bin", PatternBytes(70000));
    ListJob job;
    // Listed with size 1 while the file holds 3 bytes; the run must pick up the real size, as
    // first->size checks.
    FileEntry* first = job.Add(folder, "grown.txt", 1);  // listed before it grew
    FileEntry* missing = job.Add(folder, "missing.txt", 5);
    FileEntry* last = job.Add(folder, "other.bin", 70000);
    job.list.QueueAll();
    ASSERT_EQ(job.worker.Start(ThreadPriority::Normal, 0), 0);

    EXPECT_EQ(job.Finish(), (std::vector<PostedMessage>{
                                Message(WM_APP_ENTRY_STARTED, first, 0),
                                Message(WM_APP_ENTRY_DONE, first, 1),
                                Message(WM_APP_ENTRY_STARTED, missing, 0),
                                Message(WM_APP_ENTRY_DONE, missing, 0),
                                Message(WM_APP_ENTRY_STARTED, last, 0),
                                Message(WM_APP_ENTRY_DONE, last, 1),
                                Message(WM_APP_HASH_DONE, nullptr, 0),
                            }));
    EXPECT_EQ(first->status, EntryDone);
    EXPECT_EQ(first->size, 3u);
    // 3 comes from the updated first entry, 5 is missing's listed size kept after its failure, and
    // 70000 is the last entry.
    EXPECT_EQ(job.list.TotalSize(), 3u + 5 + 70000);
    EXPECT_EQ(Upper(job.Md5Of(first)), ToolDigest("md5sum", grown));
    EXPECT_EQ(missing->status, EntryFailed);
    EXPECT_EQ(missing->lastError, static_cast<uint32_t>(ENOENT));
    EXPECT_STREQ(missing->errorText, "ファイルOpenエラー");
    EXPECT_EQ(last->status, EntryDone);
    EXPECT_EQ(Upper(job.Md5Of(last)), ToolDigest("md5sum", other));
    EXPECT_EQ(job.list.RunProgress(), kProgressComplete);
}

TEST(HashWorkerList, UnqueueingTheEntryBeingReadDropsIt) {
    ScratchFolder scratch;
    const std::string large = LargeFile(scratch, kLargeSize);
    const std::string small = scratch.Write("large/small.txt", "small");
    ListJob job;
    FileEntry* big = job.Add(scratch / "large", "file.bin", kLargeSize);
    FileEntry* next = job.Add(scratch / "large", "small.txt", 5);
    job.list.QueueAll();
    ASSERT_EQ(job.worker.Start(ThreadPriority::Normal, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return big->bytesDone > 0; }));
    const int32_t position = 0;
    // Position 0 holds the big entry, which is being read; unqueueing it must end it with lParam
    // 0, return it to EntryIdle and reset its progress.
    job.list.UnqueueSelected(&position, 1);

    const std::vector<PostedMessage> messages = job.Finish();
    ASSERT_GE(messages.size(), 2u);
    // Index 1 because index 0 is the big entry's STARTED message.
    EXPECT_EQ(messages[1], Message(WM_APP_ENTRY_DONE, big, 0));
    EXPECT_EQ(big->status, EntryIdle);
    EXPECT_EQ(big->bytesDone, 0u);
    EXPECT_EQ(next->status, EntryDone);
    EXPECT_EQ(Upper(job.Md5Of(next)), ToolDigest("md5sum", small));
}

TEST(HashWorkerList, AReadErrorInALargeFileFailsOnlyThatEntry) {
    ScratchFolder scratch;
    const std::string folder = scratch.MakeFolder("work");
    scratch.Write("work/bad.bin", PatternBytes(3 * 1048576, 1));
    const std::string good = scratch.Write("work/good.bin", PatternBytes(2 * 1048576 + 3, 2));
    failingName = "/bad.bin";
    failingError = EIO;
    failOnRead = true;
    failingDescriptor = -1;
    // The first 2 MiB of the 3 MiB file read normally; the read that starts at 2 MiB fails with
    // EIO.
    failingOffset = 2 * 1048576;
    const FileReaderHooks hooks = {FailingOpen, FailingRead};
    SetFileReaderHooksForTesting(&hooks);

    ListJob job;
    FileEntry* bad = job.Add(folder, "bad.bin", 3 * 1048576);
    FileEntry* next = job.Add(folder, "good.bin", 2 * 1048576 + 3);
    job.list.QueueAll();
    ASSERT_EQ(job.worker.Start(ThreadPriority::Normal, 0), 0);
    const std::vector<PostedMessage> messages = job.Finish();
    SetFileReaderHooksForTesting(nullptr);

    EXPECT_EQ(messages, (std::vector<PostedMessage>{
                            Message(WM_APP_ENTRY_STARTED, bad, 0),
                            Message(WM_APP_ENTRY_DONE, bad, 0),
                            Message(WM_APP_ENTRY_STARTED, next, 0),
                            Message(WM_APP_ENTRY_DONE, next, 1),
                            Message(WM_APP_HASH_DONE, nullptr, 0),
                        }));
    EXPECT_EQ(bad->status, EntryFailed);
    EXPECT_EQ(bad->lastError, static_cast<uint32_t>(EIO));
    EXPECT_STREQ(bad->errorText, "ファイルReadエラー");
    // Progress is cleared on failure even though 2 MiB were already read.
    EXPECT_EQ(bad->bytesDone, 0u);
    // The algorithms were reset after the failure: the next file's digest is its own.
    EXPECT_EQ(next->status, EntryDone);
    EXPECT_EQ(Upper(job.Md5Of(next)), ToolDigest("md5sum", good));
}

// Several files in flight.

// Refuses to open names with "-badopen"; reads of names with "-badread" fail from 3 MiB on.
// Safe to use from several threads at once.
int RefusingOpen(const char* path, int flags) {
    if (std::strstr(path, "-badopen") != nullptr) {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags);
}

// Finds the file behind the descriptor through /proc/self/fd; readlink adds no terminator, hence
// the zeroed buffer and the size minus one. Reads starting at or past 3 MiB in files named with
// -badread fail with EIO.
ssize_t FailingLateRead(int descriptor, void* buffer, size_t length) {
    char link[64];
    char target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    if (readlink(link, target, sizeof target - 1) > 0 && std::strstr(target, "-badread") &&
        lseek(descriptor, 0, SEEK_CUR) >= 3 * 1048576) {
        errno = EIO;
        return -1;
    }
    return ::read(descriptor, buffer, length);
}

// Every written list's name and bytes.
std::vector<std::pair<std::string, std::string>> ListsOf(const BatchJob& job) {
    std::vector<std::pair<std::string, std::string>> lists;
    for (const std::string& path : job.written) {
        // Only the file name is kept, so lists written into different output folders compare
        // equal.
        lists.emplace_back(std::filesystem::path(path).filename(), ReadText(path));
    }
    return lists;
}

// Runs a batch job of every algorithm and layout over inputs and returns its lists.
std::vector<std::pair<std::string, std::string>> AllLists(const ScratchFolder& scratch,
                                                          std::vector<std::string> inputs,
                                                          int threads, bool direct) {
    // Each thread count and access mode gets its own folder, such as out4d, so runs over the same
    // scratch tree do not overwrite one another.
    BatchJob job(scratch, std::move(inputs), threads,
                 "out" + std::to_string(threads) + (direct ? "d" : ""));
    job.settings.SetAlgorithmsFromMask(kAllAlgorithms);
    job.settings.SetListFormats(kEveryListFormat);
    job.settings.FileAccessNoBuffering = direct ? 1 : 0;
    // The constructor took the mask from the settings it had then, so the list needs the new mask
    // too.
    job.list.SetMask(kAllAlgorithms);
    EXPECT_EQ(job.Run(), (std::vector<uint32_t>{WM_APP_HASH_DONE}));
    EXPECT_EQ(job.worker.lastError, 0u) << job.worker.errorText;
    return ListsOf(job);
}

TEST(HashWorkerLanes, ListsAreTheSameOnOneThreadAndOnSeveral) {
    ScratchFolder scratch;
    scratch.Write("tree/empty", "");
    // Larger than what is read in large calls, and larger than a batch of the algorithm team.
    scratch.Write("tree/big/a.bin", PatternBytes(5 * 1048576 + 17, 3));
    scratch.Write("tree/big/b.bin", PatternBytes(1048576 + 1, 4));
    for (int i = 0; i < 60; ++i) {
        scratch.Write("tree/small/" + std::to_string(i % 7) + "/f" + std::to_string(i),
                      PatternBytes(static_cast<size_t>(i * 151 % 9000), static_cast<uint32_t>(i)));
    }
    // The one-thread buffered run is the reference; the runs with 2 and 4 threads and with direct
    // access must produce identical names and bytes.
    const auto reference = AllLists(scratch, {scratch / "tree"}, 1, false);
    ASSERT_FALSE(reference.empty());
    struct Case {
        int threads;
        bool direct;
    };
    for (const Case c : {Case{2, false}, Case{4, false}, Case{4, true}}) {
        SCOPED_TRACE(std::to_string(c.threads) + (c.direct ? " direct" : " buffered"));
        EXPECT_EQ(AllLists(scratch, {scratch / "tree"}, c.threads, c.direct), reference);
    }
}

TEST(HashWorkerLanes, TheFirstFailureInTheOrderFoundDecides) {
    ScratchFolder scratch;
    // Named one by one, the files are hashed in this order. The read failure comes late in a
    // large file, so that other lanes meet the open failure after it first.
    std::vector<std::string> inputs;
    for (int i = 0; i < 20; ++i) {
        // Files 100 to 119; file 101 is 4 MiB and fails reading at 3 MiB, file 112 (1164 bytes)
        // fails at open.
        const std::string name = "tree/" + std::to_string(100 + i) +
                                 (i == 1 ? "-badread" : i == 12 ? "-badopen" : "");
        inputs.push_back(scratch.Write(name, i == 1 ? PatternBytes(4 * 1048576, 9)
                                                    : PatternBytes(static_cast<size_t>(i) * 97)));
    }
    const FileReaderHooks hooks = {RefusingOpen, FailingLateRead};
    SetFileReaderHooksForTesting(&hooks);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        BatchJob job(scratch, inputs, threads, "out" + std::to_string(threads));
        EXPECT_EQ(job.Run(), (std::vector<uint32_t>{WM_APP_HASH_DONE}));
        // Even with four lanes, where 112's open failure can happen first in time, the error
        // reported is the read failure of 101, the earlier file in input order.
        EXPECT_EQ(job.worker.lastError, static_cast<uint32_t>(EIO));
        EXPECT_EQ(job.worker.errorText,
                  inputs[1] + "\n上記のファイルをRead中にエラーが発生しました");
        EXPECT_TRUE(job.written.empty());
        EXPECT_EQ(testing::CountItems(job.outputFolder), 0u);
    }
    // Going on, every lane count leaves out the same files, named in the order found, and
    // lists the same others.
    std::vector<std::pair<std::string, std::string>> reference;
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        // With keepGoing set, both failures are skipped rather than ending the run, and the
        // remaining files are listed.
        BatchJob job(scratch, inputs, threads, "keep" + std::to_string(threads), true);
        job.Run();
        EXPECT_EQ(job.worker.lastError, 0u) << job.worker.errorText;
        // Exactly two skipped entries in input order: the read failure first, flagged as reading,
        // then the open failure with EACCES.
        ASSERT_EQ(job.worker.skippedFiles.size(), 2u);
        EXPECT_EQ(job.worker.skippedFiles[0].path, inputs[1]);
        EXPECT_TRUE(job.worker.skippedFiles[0].reading);
        EXPECT_EQ(job.worker.skippedFiles[1].path, inputs[12]);
        EXPECT_EQ(job.worker.skippedFiles[1].error, EACCES);
        const auto lists = ListsOf(job);
        // The single-thread pass runs first and sets the reference, so the four-thread lists are
        // compared against it.
        if (threads == 1) reference = lists;
        EXPECT_EQ(lists, reference);
    }
    // Cleared only after both loops, which share these hooks; hooks is a local, so this must
    // happen before the test returns.
    SetFileReaderHooksForTesting(nullptr);
}

TEST(HashWorkerLanes, PauseAndCancelHoldEveryFileInFlight) {
    ScratchFolder scratch;
    for (const char* name : {"a", "b", "c", "d"}) {
        // Four 96 MiB sparse files, each starting with its own letter so their digests differ.
        std::filesystem::resize_file(scratch.Write(std::string("large/") + name, name),
                                     96ull << 20);
    }
    const auto reference = [&] {
        BatchJob job(scratch, {scratch / "large"}, 1, "reference");
        job.Run();
        return ListsOf(job);
    }();
    // The default MD5 and CRC32 setting gives two lists.
    ASSERT_EQ(reference.size(), 2u);

    BatchJob paused(scratch, {scratch / "large"}, 4, "paused");
    paused.Start();
    ASSERT_TRUE(WaitFor([&] { return paused.worker.bytesHashed > 0; }));
    paused.worker.Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const uint64_t held = paused.worker.bytesHashed;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // With four lanes every file may be in flight; a single lane still reading would change this
    // count.
    EXPECT_EQ(paused.worker.bytesHashed, held) << "a lane read on while paused";
    paused.worker.Resume();
    PostedMessage message;
    while (paused.target.Wait(std::chrono::seconds(120), &message)) {
        if (message.message == WM_APP_HASH_DONE) break;
    }
    paused.worker.Join();
    EXPECT_EQ(paused.worker.lastError, 0u) << paused.worker.errorText;
    EXPECT_EQ(ListsOf(paused), reference);

    BatchJob cancelled(scratch, {scratch / "large"}, 4, "cancelled");
    cancelled.Start();
    ASSERT_TRUE(WaitFor([&] { return cancelled.worker.bytesHashed > 0; }));
    cancelled.worker.RequestStop();
    cancelled.worker.Join();
    cancelled.sorter.Join();
    // Less than the 384 MiB total shows the cancel stopped before all four files were read.
    EXPECT_LT(cancelled.worker.bytesHashed, 4 * (96ull << 20));
    for (uint32_t posted : Drain(cancelled.target)) EXPECT_NE(posted, WM_APP_HASH_DONE);
    EXPECT_TRUE(cancelled.written.empty());
    EXPECT_EQ(testing::CountItems(cancelled.outputFolder), 0u);
}

TEST(HashWorkerLanes, AListRunReportsEveryEntryAndKeepsThoseInFlight) {
    ScratchFolder scratch;
    const std::string folder = scratch.MakeFolder("work");
    LargeFile(scratch, kLargeSize);
    // Four lanes; the big file is added first and so sits at position 0.
    ListJob job(4);
    FileEntry* big = job.Add(scratch / "large", "file.bin", kLargeSize);
    std::vector<std::pair<FileEntry*, std::string>> others;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::string path =
            scratch.Write("work/" + name, PatternBytes(static_cast<size_t>(i) * 4099, 5));
        others.emplace_back(job.Add(folder, name, static_cast<uint64_t>(i) * 4099), path);
    }
    job.list.QueueAll();
    ASSERT_EQ(job.worker.Start(ThreadPriority::Normal, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return big->bytesDone > 0; }));
    // The file being read is in flight and cannot be removed; unqueued, it is dropped.
    EXPECT_TRUE(job.list.IsInFlight(big));
    const int32_t position = 0;
    // Reports true, yet the entry stays at position 0, because an entry in flight is not removed.
    EXPECT_TRUE(job.list.RemoveEntries(&position, 1));
    EXPECT_EQ(job.list.EntryAt(0), big);
    job.list.UnqueueSelected(&position, 1);

    const std::vector<PostedMessage> messages = job.Finish();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), Message(WM_APP_HASH_DONE, nullptr, 0));
    // Each entry starts once and ends once after it started.
    std::vector<const FileEntry*> started;
    for (const PostedMessage& message : messages) {
        const auto* entry = reinterpret_cast<const FileEntry*>(message.wParam);
        if (message.message == WM_APP_ENTRY_STARTED) {
            EXPECT_EQ(std::count(started.begin(), started.end(), entry), 0);
            started.push_back(entry);
        } else if (message.message == WM_APP_ENTRY_DONE) {
            EXPECT_EQ(std::count(started.begin(), started.end(), entry), 1);
            EXPECT_EQ(message.lParam, entry == big ? 0 : 1);
        }
    }
    // All 30 small entries plus the big one started.
    EXPECT_EQ(started.size(), others.size() + 1);
    EXPECT_EQ(big->status, EntryIdle);
    EXPECT_EQ(big->bytesDone, 0u);
    EXPECT_FALSE(job.list.IsInFlight(big));
    for (const auto& [entry, path] : others) {
        EXPECT_EQ(entry->status, EntryDone) << path;
        EXPECT_EQ(Upper(job.Md5Of(entry)), ToolDigest("md5sum", path)) << path;
    }
    // Nothing is left in flight once HASH_DONE has been posted and the worker has joined.
    EXPECT_TRUE(job.list.InFlightPositions().empty());
    EXPECT_EQ(job.list.RunProgress(), kProgressComplete);
}

}  // namespace
}  // namespace velquist
