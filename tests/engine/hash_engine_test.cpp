#include "engine/hash_engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/app_settings.h"
#include "common/scratch_folder.h"
#include "common/tool_output.h"
#include "engine/app_messages.h"
#include "engine/file_entry.h"
#include "platform/file_reader.h"
#include "platform/message_target.h"

namespace velquist {
namespace {

using testing::PatternBytes;
using testing::ReadText;
using testing::ScratchFolder;
using testing::SetModifiedTime;
using testing::ToolDigest;
using testing::Upper;

// Takes messages until the wanted one arrives; returns all taken, the wanted one last. Empty
// when it did not come in time.
std::vector<PostedMessage> TakeUntil(QueueMessageTarget& target, uint32_t wanted) {
    std::vector<PostedMessage> messages;
    PostedMessage message;
    while (target.Wait(std::chrono::seconds(60), &message)) {
        messages.push_back(message);
        if (message.message == wanted) return messages;
    }
    return {};
}

std::vector<uint32_t> Drain(QueueMessageTarget& target) {
    std::vector<uint32_t> messages;
    PostedMessage message;
    while (target.TryTake(&message)) messages.push_back(message.message);
    return messages;
}

size_t CountOf(const std::vector<PostedMessage>& messages, uint32_t wanted) {
    size_t n = 0;
    for (const PostedMessage& message : messages) n += message.message == wanted ? 1 : 0;
    return n;
}

// Holds the hashing thread inside one read of a file (the first unless told otherwise) until the
// test opens the gate, so the test acts while a run is certainly in the middle of that file. Files
// whose path contains the refused name fail to open with EACCES, as unreadable files do.
struct GateState {
    std::mutex lock;
    std::condition_variable changed;
    std::string heldSuffix;
    std::string refusedName;
    int heldDescriptor = -1;
    int readsBeforeHold = 0;
    bool holding = false;
    bool open = false;
};
GateState gate;

int GateOpen(const char* path, int flags) {
    const std::string_view name(path);
    std::lock_guard guard(gate.lock);
    if (!gate.refusedName.empty() && name.find(gate.refusedName) != std::string_view::npos) {
        errno = EACCES;
        return -1;
    }
    const int descriptor = ::open(path, flags);
    if (!gate.open && !gate.heldSuffix.empty() && name.ends_with(gate.heldSuffix)) {
        gate.heldDescriptor = descriptor;
    }
    return descriptor;
}

ssize_t GateRead(int descriptor, void* buffer, size_t length) {
    {
        std::unique_lock guard(gate.lock);
        if (descriptor >= 0 && descriptor == gate.heldDescriptor && gate.readsBeforeHold-- == 0) {
            gate.heldDescriptor = -1;
            gate.holding = true;
            gate.changed.notify_all();
            gate.changed.wait(guard, [] { return gate.open; });
            gate.holding = false;
        }
    }
    return ::read(descriptor, buffer, length);
}

constexpr FileReaderHooks kGateHooks = {GateOpen, GateRead};

class ReadGate {
public:
    explicit ReadGate(std::string heldSuffix, std::string refusedName = {}, int heldRead = 1) {
        std::lock_guard guard(gate.lock);
        gate.heldSuffix = std::move(heldSuffix);
        gate.refusedName = std::move(refusedName);
        gate.heldDescriptor = -1;
        gate.readsBeforeHold = heldRead - 1;
        gate.holding = false;
        gate.open = gate.heldSuffix.empty();
        SetFileReaderHooksForTesting(&kGateHooks);
    }
    // Declared after the engine, so a failed test never leaves its worker stuck at the gate.
    ~ReadGate() {
        Open();
        SetFileReaderHooksForTesting(nullptr);
    }
    ReadGate(const ReadGate&) = delete;
    ReadGate& operator=(const ReadGate&) = delete;

    bool WaitUntilHeld() {
        std::unique_lock guard(gate.lock);
        return gate.changed.wait_for(guard, std::chrono::seconds(30), [] { return gate.holding; });
    }
    void Open() {
        std::lock_guard guard(gate.lock);
        gate.open = true;
        gate.changed.notify_all();
    }
};

// The engine with its settings and message queue, as the controller window connects them.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        settings.SetAlgorithmsFromMask(AlgoCrc32 | AlgoMd5);
        settings.SetListFormats(kListWinCrc);
        settings.Subfolder = 1;
        settings.CalcHashAutoStart = 1;
        engine.SetOwner(settings);
        engine.SetMessageTarget(&target);
    }

    // A batch job to its end, as the basic-mode window runs it; returns its messages.
    std::vector<PostedMessage> RunBatch(std::vector<std::string> inputs,
                                        const std::string& outputPath) {
        settings.inputPaths = std::move(inputs);
        settings.outputPath = outputPath;
        EXPECT_TRUE(engine.PrepareBatchList());
        EXPECT_EQ(engine.StartBatch(), 0);
        std::vector<PostedMessage> messages = TakeUntil(target, WM_APP_HASH_DONE);
        EXPECT_FALSE(messages.empty()) << "no end of the batch job";
        engine.JoinHashing();
        return messages;
    }

    // Enumerates inputs into the work list and joins, as the list-mode window does on
    // WM_APP_ENUM_DONE; returns the messages taken meanwhile.
    std::vector<PostedMessage> Enumerate(std::vector<std::string> inputs) {
        settings.inputPaths = std::move(inputs);
        EXPECT_EQ(engine.StartEnumeration(), 0);
        std::vector<PostedMessage> messages = TakeUntil(target, WM_APP_ENUM_DONE);
        EXPECT_FALSE(messages.empty()) << "no end of the enumeration";
        engine.JoinEnumeration();
        settings.inputPaths.clear();
        return messages;
    }

    // Waits for the end of a list run and joins it; returns its messages.
    std::vector<PostedMessage> FinishRun() {
        std::vector<PostedMessage> messages = TakeUntil(target, WM_APP_HASH_DONE);
        EXPECT_FALSE(messages.empty()) << "no end of the run";
        engine.JoinHashing();
        return messages;
    }

    FileEntry* Work(const char* relativeName) {
        std::lock_guard guard(engine.WorkList().lock);
        return engine.WorkList().FindByName(relativeName);
    }
    std::string Md5Of(const FileEntry* entry) {
        char text[160] = {};
        engine.WorkList().layout.RenderDigestHex(entry->digests, text, AlgoMd5);
        return Upper(text);
    }
    std::vector<std::string> RelativeNames() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < engine.WorkList().Count(); ++i) {
            names.emplace_back(engine.WorkList().EntryAt(i)->RelativeName());
        }
        return names;
    }
    int32_t PositionOf(const char* relativeName) {
        const FileEntry* entry = Work(relativeName);
        return entry != nullptr ? entry->index : -1;
    }

    ScratchFolder scratch;
    AppSettings settings;
    QueueMessageTarget target;
    HashEngine engine;
};

// The row of a list text that names the file.
std::string RowOf(const std::string& list, const std::string& name) {
    const size_t at = list.find(name);
    if (at == std::string::npos) return {};
    const size_t start = list.rfind('\n', at) + 1;
    return list.substr(start, list.find('\n', at) - start);
}

TEST_F(EngineTest, BatchJobWritesTheCoreutilsDigestsAndRecordsTheLists) {
    struct Algorithm {
        AlgorithmId id;
        const char* tool;
        const char* extension;
    };
    const Algorithm algorithms[] = {
        {AlgoMd5, "md5sum", ".md5"},          {AlgoSha1, "sha1sum", ".sha1"},
        {AlgoSha256, "sha256sum", ".sha256"}, {AlgoSha384, "sha384sum", ".sha384"},
        {AlgoSha512, "sha512sum", ".sha512"},
    };
    struct File {
        std::string path;
        const char* listedAs;
    };
    // The inputs come from three folders, so every name begins with its input's folder.
    const File files[] = {
        {scratch.Write("tree/abc.txt", "abc"), "tree\\abc.txt"},
        {scratch.Write("tree/sub/chunks.bin", PatternBytes(2 * 65536 + 17)),
         "tree\\sub\\chunks.bin"},
        {scratch.Write("tree/empty.dat", ""), "tree\\empty.dat"},
        {scratch.Write("single/one.bin", PatternBytes(65536, 3)), "single\\one.bin"},
        {scratch.Write("pick/match-1.txt", "matched"), "pick\\match-1.txt"},
        {scratch.Write("pick/match-2.txt", "every match"), "pick\\match-2.txt"},
    };
    scratch.Write("pick/other.txt", "no match");
    AlgorithmMask mask = 0;
    for (const Algorithm& algorithm : algorithms) mask |= algorithm.id;
    settings.SetAlgorithmsFromMask(mask);

    const std::vector<PostedMessage> messages =
        RunBatch({scratch / "tree", scratch / "single/one.bin", scratch / "pick/match-*.txt"},
                 scratch / "out/list.txt");
    EXPECT_EQ(CountOf(messages, WM_APP_ENUM_DONE), 1u);
    EXPECT_EQ(messages.back().message, WM_APP_HASH_DONE);
    EXPECT_FALSE(engine.HasError()) << engine.LastErrorText();
    EXPECT_EQ(engine.FilesAttempted(), 6);
    EXPECT_EQ(engine.FilesFinished(), 6);
    EXPECT_EQ(engine.BytesHashed(), 3u + 3 * 65536 + 17 + 7 + 11);
    EXPECT_EQ(engine.JobFraction(), 65536u);

    std::vector<std::string> expected;
    for (const Algorithm& algorithm : algorithms) {
        SCOPED_TRACE(algorithm.tool);
        const std::string listPath = scratch / (std::string("out/list") + algorithm.extension);
        expected.push_back(listPath);
        const std::string list = Upper(ReadText(listPath));
        for (const File& file : files) {
            const std::string digest = ToolDigest(algorithm.tool, file.path);
            ASSERT_FALSE(digest.empty()) << file.path;
            EXPECT_NE(RowOf(list, Upper(file.listedAs)).find(digest), std::string::npos)
                << file.listedAs << "\n"
                << list;
        }
        EXPECT_EQ(list.find("OTHER"), std::string::npos);
    }
    EXPECT_EQ(engine.WrittenLists(), expected);
    // The output history is the user's own: the windows add what was typed, never the lists.
    EXPECT_TRUE(settings.OutComboBox.entries.empty());
    engine.ClearAll();
    engine.ReleaseBatchList();
}

TEST_F(EngineTest, BatchJobThatFindsNoFileReportsTheNoFilesError) {
    const std::string out = scratch.MakeFolder("out");
    RunBatch({scratch / "nothing*.txt"}, out + "/list.txt");
    EXPECT_TRUE(engine.HasError());
    EXPECT_EQ(engine.LastError(), 2u);
    EXPECT_EQ(engine.LastErrorText(), std::string("ハッシュを取得すべきファイル数が0個でした") +
                                          "\n\nエラー番号 : 2\n" + std::strerror(2));
    EXPECT_TRUE(engine.WrittenLists().empty());
    EXPECT_TRUE(settings.OutComboBox.entries.empty());
    EXPECT_EQ(testing::CountItems(out), 0u);
}

TEST_F(EngineTest, EmptyFilesGiveACompleteJob) {
    EXPECT_TRUE(engine.PrepareWorkList());
    EXPECT_EQ(engine.JobFraction(), 65536u);
    engine.ReleaseWorkList();

    scratch.Write("tree/empty", "");
    RunBatch({scratch / "tree"}, scratch / "out/list.txt");
    EXPECT_FALSE(engine.HasError()) << engine.LastErrorText();
    EXPECT_EQ(engine.CurrentTotal(), 0u);
    EXPECT_EQ(engine.JobFraction(), 65536u);
    EXPECT_NE(ReadText(scratch / "out/list.md5").find("D41D8CD98F00B204E9800998ECF8427E"),
              std::string::npos);
}

TEST_F(EngineTest, CancelledBatchJobWritesNothingAndLeavesTheEngineReusable) {
    scratch.Write("tree/a.txt", "first");
    scratch.Write("tree/held.bin", PatternBytes(3 * 65536));
    const std::string out = scratch.MakeFolder("out");
    settings.inputPaths = {scratch / "tree"};
    settings.outputPath = out + "/list.txt";
    ASSERT_TRUE(engine.PrepareBatchList());
    {
        ReadGate gate("/held.bin");
        ASSERT_EQ(engine.StartBatch(), 0);
        ASSERT_TRUE(gate.WaitUntilHeld());
        // Paused first, so the run cannot get past its next chunk before the stop arrives.
        engine.PauseAll();
        gate.Open();
        engine.StopAll();
    }
    engine.ClearAll();
    for (uint32_t message : Drain(target)) EXPECT_NE(message, WM_APP_HASH_DONE);
    EXPECT_TRUE(engine.WrittenLists().empty());
    // No list; at most the journal the cut-short job keeps for its next run.
    size_t lists = 0;
    for (const auto& item : std::filesystem::directory_iterator(out)) {
        lists += item.path().filename().string().ends_with(".journal") ? 0 : 1;
    }
    EXPECT_EQ(lists, 0u);
    EXPECT_EQ(engine.CurrentCount(), 0);
    EXPECT_EQ(engine.FilesAttempted(), 0);
    EXPECT_EQ(engine.BytesHashed(), 0u);

    RunBatch({scratch / "tree"}, out + "/list.txt");
    EXPECT_FALSE(engine.HasError()) << engine.LastErrorText();
    EXPECT_EQ(engine.FilesAttempted(), 2);
    EXPECT_EQ(engine.WrittenLists().size(), 2u);
}

TEST_F(EngineTest, ListModeRunsTheEnumeratedEntries) {
    const auto idleStop = [&] {
        const auto start = std::chrono::steady_clock::now();
        engine.StopAll();
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_LT(idleStop(), std::chrono::milliseconds(500));

    const std::string abc = scratch.Write("tree/abc.txt", "abc");
    const std::string chunks = scratch.Write("tree/sub/chunks.bin", PatternBytes(70000));
    scratch.Write("tree/empty", "");
    ASSERT_TRUE(engine.PrepareWorkList());
    EXPECT_EQ(Enumerate({scratch / "tree"}),
              (std::vector<PostedMessage>{{WM_APP_ENUM_DONE, 0, 0}}));
    ASSERT_EQ(engine.CurrentCount(), 3);
    EXPECT_EQ(engine.CurrentTotal(), 70003u);

    ASSERT_EQ(engine.StartHashing(), 0);
    const std::vector<PostedMessage> messages = TakeUntil(target, WM_APP_HASH_DONE);
    ASSERT_EQ(messages.size(), 7u);
    // Files in flight side by side interleave their messages; each entry's end follows its
    // start.
    int started = 0;
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (messages[i].message != WM_APP_ENTRY_STARTED) continue;
        ++started;
        const auto end = std::find(messages.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   messages.end(),
                                   PostedMessage{WM_APP_ENTRY_DONE, messages[i].wParam, 1});
        EXPECT_NE(end, messages.end());
        const auto* entry = reinterpret_cast<const FileEntry*>(messages[i].wParam);
        EXPECT_EQ(entry->status, EntryDone);
    }
    EXPECT_EQ(started, 3);
    EXPECT_EQ(messages[6], (PostedMessage{WM_APP_HASH_DONE, 0, 0}));
    EXPECT_EQ(Md5Of(Work("abc.txt")), ToolDigest("md5sum", abc));
    EXPECT_EQ(Md5Of(Work("sub/chunks.bin")), ToolDigest("md5sum", chunks));

    // The run has ended but is not joined yet: a further start must wait for the join.
    const int32_t position = PositionOf("abc.txt");
    engine.WorkList().QueueSelected(&position, 1, true);
    EXPECT_EQ(engine.StartHashing(), 0);
    EXPECT_EQ(target.Pending(), 0u);
    engine.JoinHashing();
    EXPECT_EQ(Work("abc.txt")->status, EntryQueued);
    EXPECT_EQ(target.Pending(), 0u);

    ASSERT_EQ(engine.StartHashing(), 0);
    EXPECT_EQ(FinishRun().size(), 3u);
    EXPECT_EQ(Work("abc.txt")->status, EntryDone);
    EXPECT_EQ(Md5Of(Work("abc.txt")), ToolDigest("md5sum", abc));
    EXPECT_LT(idleStop(), std::chrono::milliseconds(500));
    engine.ReleaseWorkList();
}

TEST_F(EngineTest, EntriesEnumeratedDuringARunJoinThatRun) {
    scratch.Write("one/first.bin", PatternBytes(3 * 65536));
    const std::string later = scratch.Write("two/later.txt", "later");
    scratch.Write("two/sub/deeper.txt", "deeper");
    ASSERT_TRUE(engine.PrepareWorkList());
    ReadGate gate("/first.bin");
    Enumerate({scratch / "one"});
    ASSERT_EQ(engine.StartHashing(), 0);
    ASSERT_TRUE(gate.WaitUntilHeld());

    std::vector<PostedMessage> messages = Enumerate({scratch / "two"});
    EXPECT_EQ(engine.CurrentCount(), 3);
    gate.Open();
    const std::vector<PostedMessage> rest = FinishRun();
    messages.insert(messages.end(), rest.begin(), rest.end());
    EXPECT_EQ(CountOf(messages, WM_APP_HASH_DONE), 1u);
    EXPECT_EQ(CountOf(messages, WM_APP_ENTRY_STARTED), 3u);
    EXPECT_EQ(CountOf(messages, WM_APP_ENTRY_DONE), 3u);
    for (const char* name : {"first.bin", "later.txt", "sub/deeper.txt"}) {
        ASSERT_NE(Work(name), nullptr) << name;
        EXPECT_EQ(Work(name)->status, EntryDone) << name;
    }
    EXPECT_EQ(Md5Of(Work("later.txt")), ToolDigest("md5sum", later));
    EXPECT_EQ(engine.WorkList().RunProgress(), kProgressComplete);
    engine.ReleaseWorkList();
}

TEST_F(EngineTest, StoppedListRunCanBeTakenUpAgain) {
    // One file at a time, so that the file after the held one is still queued at the stop.
    settings.HashThreads = 1;
    const std::vector<std::string> inputs = {
        scratch.Write("in/one.txt", "one"),
        scratch.Write("in/held.bin", PatternBytes(3 * 65536 + 5)),
        scratch.Write("in/after.txt", "after"),
    };
    ASSERT_TRUE(engine.PrepareWorkList());
    {
        // Held at its second chunk, so the first has gone into the digests.
        ReadGate gate("/held.bin", {}, 2);
        Enumerate(inputs);
        ASSERT_EQ(engine.StartHashing(), 0);
        ASSERT_TRUE(gate.WaitUntilHeld());
        // Paused first, so the run cannot get past the held chunk before the stop arrives.
        engine.PauseAll();
        gate.Open();
        engine.StopAll();
    }
    engine.WorkList().UnqueueAll();
    const FileEntry* held = Work("held.bin");
    EXPECT_EQ(held->status, EntryIdle);
    EXPECT_EQ(held->bytesDone, 0u);
    EXPECT_EQ(Work("after.txt")->status, EntryIdle);
    std::vector<PostedMessage> messages;
    PostedMessage message;
    while (target.TryTake(&message)) messages.push_back(message);
    EXPECT_EQ(CountOf(messages, WM_APP_ENTRY_STARTED), 2u);
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[3],
              (PostedMessage{WM_APP_ENTRY_DONE, reinterpret_cast<uintptr_t>(held), 0}));

    // The part of the held file read before the stop must not leak into its digest.
    engine.WorkList().QueueAll();
    ASSERT_EQ(engine.StartHashing(), 0);
    messages = FinishRun();
    EXPECT_EQ(CountOf(messages, WM_APP_ENTRY_STARTED), 2u);
    EXPECT_EQ(held->status, EntryDone);
    EXPECT_EQ(Md5Of(held), ToolDigest("md5sum", inputs[1]));
    EXPECT_EQ(Md5Of(Work("after.txt")), ToolDigest("md5sum", inputs[2]));
    engine.ReleaseWorkList();
}

TEST_F(EngineTest, EverySortRequestThatIsNotIgnoredGetsOneSortDone) {
    settings.CalcHashAutoStart = 0;
    ASSERT_TRUE(engine.PrepareWorkList());
    Enumerate({scratch.Write("in/b.txt", "bbb"), scratch.Write("in/a.txt", "a"),
               scratch.Write("in/c.txt", "cc")});
    ASSERT_EQ(RelativeNames(), (std::vector<std::string>{"b.txt", "a.txt", "c.txt"}));

    // While the test holds the list lock, a sort thread cannot get anywhere, so a message that
    // is already there was posted without one.
    struct Step {
        uint32_t key;
        bool ascending;
        bool immediate;
        std::vector<std::string> order;
    };
    const Step steps[] = {
        {SortByName, true, false, {"a.txt", "b.txt", "c.txt"}},
        {SortByName, true, true, {"a.txt", "b.txt", "c.txt"}},
        {SortByName, false, true, {"c.txt", "b.txt", "a.txt"}},
        {SortBySize, false, false, {"b.txt", "c.txt", "a.txt"}},
        {SortBySize, true, true, {"a.txt", "c.txt", "b.txt"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << std::hex << step.key << " " << step.ascending);
        {
            std::lock_guard hold(engine.WorkList().lock);
            engine.SortByColumnKey(step.key, step.ascending);
            EXPECT_EQ(target.Pending(), step.immediate ? 1u : 0u);
            if (!step.immediate) {
                // A click during the sort is ignored.
                engine.SortByColumnKey(SortByPath, true);
                EXPECT_EQ(target.Pending(), 0u);
            }
        }
        EXPECT_EQ(TakeUntil(target, WM_APP_SORT_DONE).size(), 1u);
        engine.JoinSort();
        EXPECT_EQ(target.Pending(), 0u);
        EXPECT_EQ(RelativeNames(), step.order);
        EXPECT_EQ(engine.WorkList().GetSortKey(), step.key);
    }
    engine.ReleaseWorkList();
}

TEST_F(EngineTest, SortDuringARunLeavesTheRunCorrect) {
    struct File {
        const char* name;
        size_t size;
    };
    const File files[] = {{"s10", 10}, {"s30", 30}, {"s20", 20}, {"s40", 40}, {"s05", 5}};
    std::vector<std::string> inputs;
    for (const File& file : files) {
        inputs.push_back(scratch.Write(std::string("in/") + file.name, PatternBytes(file.size)));
    }
    ASSERT_TRUE(engine.PrepareWorkList());
    ReadGate gate("/s30");
    Enumerate(inputs);
    ASSERT_EQ(engine.StartHashing(), 0);
    ASSERT_TRUE(gate.WaitUntilHeld());

    // Puts queued entries both before and after the one being hashed.
    engine.SortByColumnKey(SortBySize, false);
    std::vector<PostedMessage> messages = TakeUntil(target, WM_APP_SORT_DONE);
    engine.JoinSort();
    gate.Open();
    const std::vector<PostedMessage> rest = FinishRun();
    messages.insert(messages.end(), rest.begin(), rest.end());

    EXPECT_EQ(RelativeNames(), (std::vector<std::string>{"s40", "s30", "s20", "s10", "s05"}));
    EXPECT_EQ(CountOf(messages, WM_APP_ENTRY_STARTED), 5u);
    EXPECT_EQ(CountOf(messages, WM_APP_ENTRY_DONE), 5u);
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].name);
        const FileEntry* entry = Work(files[i].name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->status, EntryDone);
        EXPECT_EQ(Md5Of(entry), ToolDigest("md5sum", inputs[i]));
    }
    engine.ReleaseWorkList();
}

// What the user sees for one name in compare mode: the verdict and the message of its record
// ("" when it has none).
struct Shown {
    Verdict verdict = VerdictNone;
    std::string message;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << shown.verdict << " \"" << shown.message << "\"";
}

Shown ShownFor(HashEngine& engine, const char* relativeName) {
    const FileEntry* work = nullptr;
    const FileEntry* reference = nullptr;
    {
        std::lock_guard guard(engine.WorkList().lock);
        work = engine.WorkList().FindByName(relativeName);
    }
    {
        std::lock_guard guard(engine.ReferenceList().lock);
        reference = engine.ReferenceList().FindByName(relativeName);
    }
    Shown shown;
    shown.verdict = work != nullptr        ? work->compareStatus.load()
                    : reference != nullptr ? reference->compareStatus.load()
                                           : VerdictNone;
    const Verifier& verifier = engine.GetVerifier();
    for (int32_t i = 0; i < verifier.RecordCount(); ++i) {
        VerifyRecord record;
        if (!verifier.RecordAt(i, &record)) continue;
        if (record.entry == nullptr || (record.entry != work && record.entry != reference)) {
            continue;
        }
        EXPECT_TRUE(shown.message.empty()) << "two records for " << relativeName;
        shown.message = record.message;
    }
    return shown;
}

bool SameCounts(const VerificationCounts& a, const VerificationCounts& b) {
    return a.match == b.match && a.uncertain == b.uncertain && a.differ == b.differ &&
           a.missingOrNotListed == b.missingOrNotListed;
}

std::string Describe(const VerificationCounts& counts) {
    return std::to_string(counts.match) + "/" + std::to_string(counts.uncertain) + "/" +
           std::to_string(counts.differ) + "/" + std::to_string(counts.missingOrNotListed);
}

constexpr time_t kListedTime = 1577934245;  // 2020-01-02 12:04:05 in Tokyo

// A tree hashed into lists by a batch job (CRC-32 and MD5, one list per algorithm and one with
// both and time stamps), then changed: same.txt as it was, touched.txt one second newer,
// size.txt longer, content.txt other bytes of the same size and stamp, gone.txt deleted,
// new.txt added, and locked.txt refusing to open.
class CompareTest : public EngineTest {
protected:
    void SetUp() override {
        for (const char* name :
             {"same.txt", "touched.txt", "size.txt", "content.txt", "gone.txt", "locked.txt"}) {
            scratch.Write(std::string("tree/") + name, std::string("content of ") + name);
            SetModifiedTime(scratch / "tree/" + name, kListedTime);
        }
        settings.SetListFormats(kListWinCrc | kListFormat2);
        RunBatch({scratch / "tree"}, scratch / "lists/tree.txt");
        ASSERT_FALSE(engine.HasError()) << engine.LastErrorText();
        engine.ClearAll();
        engine.ReleaseBatchList();

        SetModifiedTime(scratch / "tree/touched.txt", kListedTime + 1);
        scratch.Write("tree/size.txt", "content of size.txt, and more");
        scratch.Write("tree/content.txt", "CONTENT OF content.txt");
        SetModifiedTime(scratch / "tree/content.txt", kListedTime);
        std::filesystem::remove(scratch / "tree/gone.txt");
        scratch.Write("tree/new.txt", "new");
        gate.emplace(std::string(), "locked.txt");
    }

    void Load(const std::string& list) {
        ListReadError error;
        ASSERT_TRUE(engine.LoadReferenceList(list, &error)) << error.text;
        EXPECT_TRUE(engine.CompareActive());
        EXPECT_TRUE(engine.WorkList().compareMode);
    }
    void HashTree() {
        Enumerate({scratch / "tree"});
        ASSERT_EQ(engine.StartHashing(), 0);
        FinishRun();
    }
    // The verdicts every list and algorithm choice gives alike.
    void ExpectTheChangedFilesJudged() {
        EXPECT_EQ(ShownFor(engine, "size.txt"), (Shown{VerdictDiffers, kSizeDiffersMessage}));
        EXPECT_EQ(ShownFor(engine, "content.txt"), (Shown{VerdictDiffers, kDigestDiffersMessage}));
        EXPECT_EQ(ShownFor(engine, "gone.txt"), (Shown{VerdictMissing, kMissingMessage}));
        EXPECT_EQ(ShownFor(engine, "new.txt"), (Shown{VerdictNotListed, kNotListedMessage}));
    }

    std::optional<ReadGate> gate;
};

TEST_F(CompareTest, JudgesAChangedTreeAgainstListsTheEngineWrote) {
    struct Case {
        const char* title;
        const char* list;
        AlgorithmMask workMask;
        bool loadBeforeHashing;
        bool allListedComputed;
        Shown same;
        Shown touched;
        Shown locked;
        VerificationCounts counts;
    };
    const Shown match{VerdictMatch, ""};
    const Shown notComputed{VerdictUncertain, kNotComputedMessage};
    const Shown unreadable{VerdictNotListed, kNoDigestMessage};
    const Shown timeDiffers{VerdictUncertain, kTimeDiffersMessage};
    // clang-format off
    const Case cases[] = {
        {"list of both with time stamps", "lists/tree.alst", AlgoCrc32 | AlgoMd5, true, true,
         match, timeDiffers, unreadable, {1, 1, 2, 3}},
        // Entries that failed before the list came have no digest to judge.
        {"list of one without time stamps, loaded after hashing", "lists/tree.md5",
         AlgoCrc32 | AlgoMd5, false, true,
         match, match, Shown{}, {2, 0, 2, 2}},
        {"list of both while only MD5 is computed", "lists/tree.alst", AlgoMd5, true, false,
         notComputed, notComputed, unreadable, {0, 2, 2, 3}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        settings.SetAlgorithmsFromMask(c.workMask);
        ASSERT_TRUE(engine.PrepareWorkList());
        if (c.loadBeforeHashing) Load(scratch / c.list);
        HashTree();
        if (!c.loadBeforeHashing) Load(scratch / c.list);
        engine.FindMissing();
        EXPECT_EQ(engine.HashListAlgorithmsSelected(nullptr), c.allListedComputed);

        const auto check = [&] {
            EXPECT_EQ(ShownFor(engine, "same.txt"), c.same);
            EXPECT_EQ(ShownFor(engine, "touched.txt"), c.touched);
            EXPECT_EQ(ShownFor(engine, "locked.txt"), c.locked);
            ExpectTheChangedFilesJudged();
            EXPECT_TRUE(SameCounts(engine.GetVerificationCounts(), c.counts))
                << Describe(engine.GetVerificationCounts());
        };
        check();

        // Hashing entries again takes their earlier verdicts back first.
        const int32_t again[] = {PositionOf("same.txt"), PositionOf("size.txt"),
                                 PositionOf("touched.txt")};
        engine.WorkList().QueueSelected(again, 3, true);
        ASSERT_EQ(engine.StartHashing(), 0);
        FinishRun();
        engine.FindMissing();
        check();

        engine.LeaveCompare();
        EXPECT_FALSE(engine.CompareActive());
        EXPECT_FALSE(engine.WorkList().compareMode);
        EXPECT_TRUE(SameCounts(engine.GetVerificationCounts(), {}));
        EXPECT_EQ(engine.GetVerifier().RecordCount(), 0);
        for (int32_t i = 0; i < engine.WorkList().Count(); ++i) {
            EXPECT_EQ(engine.WorkList().EntryAt(i)->compareStatus, VerdictNone);
        }
        engine.ReleaseWorkList();
    }
}

TEST_F(CompareTest, ChoosingTheMissingAlgorithmJudgesTheTreeAgain) {
    settings.SetAlgorithmsFromMask(AlgoMd5);
    ASSERT_TRUE(engine.PrepareWorkList());
    Load(scratch / "lists/tree.alst");
    HashTree();
    engine.FindMissing();
    AlgorithmMask listed = 0;
    EXPECT_FALSE(engine.HashListAlgorithmsSelected(&listed));
    EXPECT_EQ(listed, AlgoCrc32 | AlgoMd5);
    EXPECT_EQ(ShownFor(engine, "same.txt"), (Shown{VerdictUncertain, kNotComputedMessage}));

    // As the list-mode window re-runs everything after the choice changed.
    settings.SetAlgorithmsFromMask(AlgoCrc32 | AlgoMd5);
    engine.ResetJobState();
    EXPECT_TRUE(SameCounts(engine.GetVerificationCounts(), {}));
    EXPECT_EQ(ShownFor(engine, "same.txt"), Shown{});
    EXPECT_EQ(ShownFor(engine, "gone.txt"), Shown{});
    EXPECT_TRUE(engine.HashListAlgorithmsSelected(nullptr));
    engine.WorkList().RequeueAll();
    ASSERT_EQ(engine.StartHashing(), 0);
    FinishRun();
    engine.FindMissing();

    EXPECT_EQ(ShownFor(engine, "same.txt"), (Shown{VerdictMatch, ""}));
    EXPECT_EQ(ShownFor(engine, "touched.txt"), (Shown{VerdictUncertain, kTimeDiffersMessage}));
    EXPECT_EQ(ShownFor(engine, "locked.txt"), (Shown{VerdictNotListed, kNoDigestMessage}));
    ExpectTheChangedFilesJudged();
    EXPECT_TRUE(SameCounts(engine.GetVerificationCounts(), {1, 1, 2, 3}))
        << Describe(engine.GetVerificationCounts());
    engine.LeaveCompare();
    engine.ReleaseWorkList();
}

TEST_F(EngineTest, AFileThatIsNoHashListLeavesCompareModeOff) {
    scratch.Write("tree/a.txt", "a");
    RunBatch({scratch / "tree"}, scratch / "lists/tree.txt");
    ASSERT_FALSE(engine.HasError()) << engine.LastErrorText();
    engine.ClearAll();
    engine.ReleaseBatchList();

    struct Case {
        std::string path;
        int errorNumber;
    };
    const Case cases[] = {
        {scratch.Write("plain.txt", "just some words\r\nand more\r\n"), EINVAL},
        {scratch.Write("empty.md5", ""), ENODATA},
        {scratch / "absent.md5", ENOENT},
    };
    ASSERT_TRUE(engine.PrepareWorkList());
    Enumerate({scratch / "tree"});
    ASSERT_EQ(engine.StartHashing(), 0);
    FinishRun();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A list that was active before is gone with everything it judged.
        ASSERT_TRUE(engine.LoadReferenceList(scratch / "lists/tree.md5"));
        ASSERT_EQ(engine.GetVerificationCounts().match, 1);
        ListReadError error;
        EXPECT_FALSE(engine.LoadReferenceList(c.path, &error));
        EXPECT_EQ(error.errorNumber, c.errorNumber);
        EXPECT_FALSE(engine.CompareActive());
        EXPECT_FALSE(engine.WorkList().compareMode);
        EXPECT_EQ(engine.ReferenceList().Count(), 0);
        EXPECT_TRUE(SameCounts(engine.GetVerificationCounts(), {}));
        EXPECT_EQ(Work("a.txt")->compareStatus, VerdictNone);
    }
    engine.ReleaseWorkList();
}

TEST_F(EngineTest, AListLoadedDuringARunJudgesTheEntriesAlreadyHashed) {
    // Files named one by one are hashed in the order given, one at a time.
    settings.HashThreads = 1;
    const std::vector<std::string> inputs = {
        scratch.Write("tree/a.txt", "a"),
        scratch.Write("tree/b.txt", "b"),
        scratch.Write("tree/held.bin", PatternBytes(2 * 65536)),
        scratch.Write("tree/d.txt", "d"),
    };
    RunBatch(inputs, scratch / "lists/tree.txt");
    ASSERT_FALSE(engine.HasError()) << engine.LastErrorText();
    engine.ClearAll();
    engine.ReleaseBatchList();
    scratch.Write("tree/b.txt", "B");

    ASSERT_TRUE(engine.PrepareWorkList());
    ReadGate gate("/held.bin");
    Enumerate(inputs);
    ASSERT_EQ(engine.StartHashing(), 0);
    ASSERT_TRUE(gate.WaitUntilHeld());
    ASSERT_TRUE(engine.LoadReferenceList(scratch / "lists/tree.md5"));
    EXPECT_EQ(ShownFor(engine, "a.txt"), (Shown{VerdictMatch, ""}));
    EXPECT_EQ(ShownFor(engine, "b.txt"), (Shown{VerdictDiffers, kDigestDiffersMessage}));
    EXPECT_EQ(ShownFor(engine, "held.bin"), Shown{});
    EXPECT_TRUE(SameCounts(engine.GetVerificationCounts(), {1, 0, 1, 0}))
        << Describe(engine.GetVerificationCounts());

    gate.Open();
    FinishRun();
    engine.FindMissing();
    EXPECT_EQ(ShownFor(engine, "held.bin"), (Shown{VerdictMatch, ""}));
    EXPECT_EQ(ShownFor(engine, "d.txt"), (Shown{VerdictMatch, ""}));
    EXPECT_TRUE(SameCounts(engine.GetVerificationCounts(), {3, 0, 1, 0}))
        << Describe(engine.GetVerificationCounts());
    engine.LeaveCompare();
    engine.ReleaseWorkList();
}

TEST_F(EngineTest, WriteSelectionWritesTheChosenHashedRows) {
    const std::string kept = scratch.Write("tree/kept.txt", "kept");
    scratch.Write("tree/skipped.txt", "skipped");
    const std::string last = scratch.Write("tree/last.txt", "last");
    scratch.Write("tree/unhashed.txt", "unhashed");
    settings.CalcHashAutoStart = 0;
    ASSERT_TRUE(engine.PrepareWorkList());
    Enumerate({scratch / "tree"});
    const int32_t hashed[] = {PositionOf("kept.txt"), PositionOf("skipped.txt"),
                              PositionOf("last.txt")};
    engine.WorkList().QueueSelected(hashed, 3);
    ASSERT_EQ(engine.StartHashing(), 0);
    FinishRun();

    settings.SetListFormats(kListWinCrc);
    settings.outputPath = scratch / "out/chosen.txt";
    // A row that was never hashed has no digest to write.
    EXPECT_TRUE(engine.WriteSelection(
        {PositionOf("last.txt"), PositionOf("unhashed.txt"), PositionOf("kept.txt")}));
    EXPECT_FALSE(engine.HasError()) << engine.LastErrorText();
    const std::string md5List = scratch / "out/chosen.md5";
    EXPECT_EQ(engine.WrittenLists(),
              (std::vector<std::string>{scratch / "out/chosen.crc32", md5List}));
    EXPECT_TRUE(settings.OutComboBox.entries.empty());
    const std::string list = Upper(ReadText(md5List));
    EXPECT_NE(RowOf(list, "KEPT.TXT").find(ToolDigest("md5sum", kept)), std::string::npos) << list;
    EXPECT_NE(RowOf(list, "LAST.TXT").find(ToolDigest("md5sum", last)), std::string::npos) << list;
    EXPECT_EQ(list.find("SKIPPED"), std::string::npos) << list;
    EXPECT_EQ(list.find("UNHASHED"), std::string::npos) << list;

    EXPECT_FALSE(engine.WriteSelection({PositionOf("unhashed.txt")}));
    EXPECT_EQ(engine.LastError(), static_cast<uint32_t>(ENODATA));
    EXPECT_TRUE(engine.WrittenLists().empty());
    EXPECT_EQ(testing::CountItems(scratch / "out"), 2u);

    settings.outputPath = kept + "/cannot.txt";
    EXPECT_FALSE(engine.WriteSelection({PositionOf("kept.txt")}));
    EXPECT_TRUE(engine.HasError());
    EXPECT_EQ(engine.LastErrorText().rfind(kept + "/cannot", 0), 0u) << engine.LastErrorText();
    EXPECT_TRUE(engine.WrittenLists().empty());
    engine.ReleaseWorkList();
}

TEST_F(EngineTest, ConvertHashListRewritesAListTheEngineWrote) {
    const std::string file = scratch.Write("tree/a.txt", "converted");
    settings.SetListFormats(kListFormat2);
    RunBatch({scratch / "tree"}, scratch / "lists/tree.txt");
    ASSERT_FALSE(engine.HasError()) << engine.LastErrorText();
    engine.ClearAll();
    engine.ReleaseBatchList();

    EXPECT_TRUE(engine.ConvertHashList(scratch / "converted/tree.txt", scratch / "lists/tree.alst",
                                       kListWinCrc));
    EXPECT_FALSE(engine.HasError()) << engine.LastErrorText();
    const std::string md5List = scratch / "converted/tree.md5";
    EXPECT_NE(RowOf(Upper(ReadText(md5List)), "A.TXT").find(ToolDigest("md5sum", file)),
              std::string::npos);
    EXPECT_TRUE(settings.OutComboBox.entries.empty());

    ListReadError readError;
    EXPECT_FALSE(engine.ConvertHashList(scratch / "converted/again.txt", scratch / "absent.alst",
                                        kListWinCrc, &readError));
    EXPECT_EQ(readError.errorNumber, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(scratch / "converted/again.md5"));

    // The window asks without a ListReadError and shows the engine's error text: it says why.
    const std::string list = ReadText(scratch / "lists/tree.alst");
    const std::string cut = scratch.Write("cut.alst", list.substr(0, list.rfind("\r\n-") + 2));
    EXPECT_FALSE(engine.ConvertHashList(scratch / "converted/cut.txt", cut, kListWinCrc));
    EXPECT_EQ(engine.LastErrorText().rfind(cut + "\nthe list is incomplete: ", 0), 0u)
        << engine.LastErrorText();
}

}  // namespace
}  // namespace velquist
