#include "engine/digest_team.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "algo/algorithm_set.h"
#include "algo/hash_algorithm.h"
#include "common/scratch_folder.h"
#include "engine/app_messages.h"
#include "engine/cost_partition.h"
#include "engine/hash_worker.h"
#include "engine/indexed_entry_list.h"
#include "platform/message_target.h"

namespace velquist {
namespace {

using testing::PatternBytes;
using testing::ScratchFolder;

using Record = std::vector<uint8_t>;

// The digests of bytes as lone algorithm objects give them, laid out as a record.
Record ReferenceRecord(const DigestLayout& layout, const std::string& bytes) {
    Record record(static_cast<size_t>(layout.total));
    for (int32_t i = 0; i < layout.count; ++i) {
        std::unique_ptr<HashAlgorithm> algorithm = CreateAlgorithm(layout.ids[i]);
        algorithm->Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
        algorithm->TakeDigest(record.data() + layout.OffsetOf(layout.ids[i]));
    }
    return record;
}

Record Feed(DigestTeam& team, const DigestLayout& layout, const std::string& bytes, size_t piece) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += piece) {
        team.Update(data + at, std::min(piece, bytes.size() - at));
    }
    Record record(static_cast<size_t>(layout.total));
    team.TakeDigests(record.data());
    return record;
}

DigestLayout LayoutOf(AlgorithmMask mask) {
    DigestLayout layout;
    layout.Build(mask);
    return layout;
}

// Fixed costs, so that the partition does not depend on the machine: every set below is spread.
DigestTeam::Tuning SmallBatches() {
    DigestTeam::Tuning tuning;
    tuning.costs.fill(1.0);
    tuning.callerExtra = 0.0;
    // Files of a few KiB then span many batches and every slot is reused.
    tuning.batchSize = 4096;
    return tuning;
}

size_t ThreadsOfProcess() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// One team hashes file after file: each file's digests must be its own, whatever the set, the
// size against the batches, the pieces the reader hands over and the threads.
TEST(DigestTeam, GivesTheOneThreadDigestsForEverySetSizeAndThreadCount) {
    const AlgorithmMask sets[] = {AlgoSha256, AlgoMd5 | AlgoRipemd160, AlgoCrc16 | AlgoCrc32,
                                  kAllAlgorithms};
    // Empty, tiny, one short of a batch, a batch, batches and a tail, and more batches than the
    // ring has slots, so that every slot is filled again while helpers may still be behind.
    const size_t sizes[] = {0, 1, 4095, 4096, 3 * 4096 + 7, (DigestTeam::kSlots + 3) * 4096 + 11};
    for (AlgorithmMask mask : sets) {
        const DigestLayout layout = LayoutOf(mask);
        for (int threads : {1, 2, 3}) {
            for (size_t piece : {size_t{65536}, size_t{1000}}) {
                SCOPED_TRACE("mask " + std::to_string(mask) + ", threads " +
                             std::to_string(threads) + ", piece " + std::to_string(piece));
                DigestTeam team(layout, threads, SmallBatches());
                uint32_t seed = 1;
                for (size_t size : sizes) {
                    const std::string bytes = PatternBytes(size, seed++);
                    EXPECT_EQ(Feed(team, layout, bytes, piece), ReferenceRecord(layout, bytes))
                        << size << " bytes";
                }
            }
        }
    }
}

// A file dropped halfway (cancel, unqueue, read error) leaves nothing behind in any share.
TEST(DigestTeam, ResetAndTakingNoDigestsStartTheNextFileAfresh) {
    const DigestLayout layout = LayoutOf(kAllAlgorithms);
    DigestTeam team(layout, 2, SmallBatches());
    ASSERT_GT(team.Shares().size(), 1u);
    const std::string dropped = PatternBytes(50000, 7);
    const std::string kept = PatternBytes(30001, 8);

    team.Update(reinterpret_cast<const uint8_t*>(dropped.data()), 20000);
    team.Reset();
    EXPECT_EQ(Feed(team, layout, kept, 65536), ReferenceRecord(layout, kept));

    team.Update(reinterpret_cast<const uint8_t*>(dropped.data()), dropped.size());
    team.TakeDigests(nullptr);
    EXPECT_EQ(Feed(team, layout, kept, 4000), ReferenceRecord(layout, kept));
}

// One thread, or a single algorithm, must cost nothing over feeding the objects directly: no
// helper thread may appear. A spread set starts its helpers once, for the whole run.
TEST(DigestTeam, StartsHelpersOnlyForASpreadSetAndOncePerRun) {
    const std::string bytes = PatternBytes(100000, 3);
    const size_t before = ThreadsOfProcess();
    struct Case {
        AlgorithmMask mask;
        int threads;
        size_t helpers;
    };
    for (const Case& c : {Case{kAllAlgorithms, 1, 0}, Case{AlgoSha512, 4, 0},
                          Case{kAllAlgorithms, 2, 1}, Case{kAllAlgorithms, 3, 2}}) {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + ", threads " + std::to_string(c.threads));
        const DigestLayout layout = LayoutOf(c.mask);
        DigestTeam team(layout, c.threads, SmallBatches());
        for (int file = 0; file < 3; ++file) {
            EXPECT_EQ(Feed(team, layout, bytes, 65536), ReferenceRecord(layout, bytes));
            EXPECT_EQ(ThreadsOfProcess(), before + c.helpers);
        }
    }
    EXPECT_EQ(ThreadsOfProcess(), before);
}

bool Holds(const std::vector<CostShare>& shares, AlgorithmMask mask) {
    AlgorithmMask seen = 0;
    for (const CostShare& share : shares) {
        if ((seen & share.algorithms) != 0) return false;
        seen |= share.algorithms;
    }
    return seen == mask;
}

double Dearest(const std::vector<CostShare>& shares) {
    double result = 0.0;
    for (const CostShare& share : shares) result = std::max(result, share.cost);
    return result;
}

TEST(PartitionByCost, BalancesByCostNotByCount) {
    // Roughly this machine's kind of figures (ns per byte): two cheap checksums, dear RIPEMDs.
    const std::array<double, kAlgorithmCount> costs = {0.1, 0.05, 1.5, 0.6, 0.5, 1.0,
                                                       1.0, 1.8,  2.6, 1.8, 2.6};
    struct Case {
        AlgorithmMask mask;
        int threads;
        double callerExtra;
        size_t shares;
        double dearest;  // the best that can be done
    };
    const Case cases[] = {
        // Total 13.55: 6.8 / 6.75 is the best split into two.
        {kAllAlgorithms, 2, 0.0, 2, 6.8},
        // One dear algorithm and cheap ones: it gets a thread to itself.
        {AlgoRipemd160 | AlgoCrc16 | AlgoCrc32 | AlgoSha256, 2, 0.0, 2, 2.6},
        // The caller's reading counts: it takes the cheaper side.
        {AlgoRipemd160 | AlgoRipemd320 | AlgoMd5, 2, 1.0, 2, 2.6 + 1.5},
        // More threads than algorithms: one each, no empty share.
        {AlgoRipemd160 | AlgoRipemd320 | AlgoRipemd128, 8, 0.0, 3, 2.6},
        // Two threads would do almost as well as three: the third is not started.
        {AlgoMd5 | AlgoSha1 | AlgoSha256, 3, 0.0, 2, 1.5},
        {AlgoRipemd160 | AlgoRipemd320 | AlgoRipemd128 | AlgoRipemd256 | AlgoMd5 | AlgoSha1 |
             AlgoSha384 | AlgoSha512,
         3, 0.0, 3, 4.4},
        {kAllAlgorithms, 3, 0.3, 3, 4.65},
        {kAllAlgorithms, 4, 0.0, 4, 3.6},
        // Spreading the checksums would save less than the copy costs: no spread.
        {AlgoCrc16 | AlgoCrc32, 2, 0.1, 1, 0.15},
        {kAllAlgorithms, 1, 0.0, 1, 13.55},
        {AlgoSha256, 4, 0.0, 1, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + ", threads " + std::to_string(c.threads));
        const std::vector<CostShare> shares =
            PartitionByCost(c.mask, costs, c.threads, c.callerExtra);
        EXPECT_TRUE(Holds(shares, c.mask));
        EXPECT_EQ(shares.size(), c.shares);
        EXPECT_NEAR(Dearest(shares), c.dearest, 1e-9);
        if (shares.size() > 1) {
            EXPECT_LE(shares[0].cost, Dearest(shares)) << "the caller's share includes its extra";
            for (size_t i = 1; i < shares.size(); ++i) EXPECT_NE(shares[i].algorithms, 0);
        }
    }
}

TEST(MeasuredCostPerByte, IsPositiveAndOrdersTheObviousPairs) {
    const std::array<double, kAlgorithmCount>& costs = MeasuredCostPerByte();
    for (double cost : costs) EXPECT_GT(cost, 0.0);
    EXPECT_GT(MeasuredCopyCostPerByte(), 0.0);
    // Whatever the kernels, a RIPEMD-320 costs more than a table-free CRC-32 with its folding.
    EXPECT_GT(costs[BitIndexOf(AlgoRipemd320)], costs[BitIndexOf(AlgoCrc32)]);
}

// Through the worker: a list run over files of every kind of size, at one and at several
// threads, and a file unqueued while its shares are busy.
class AllAlgorithmsListRun {
public:
    explicit AllAlgorithmsListRun(int threads) {
        EXPECT_TRUE(list.Prepare());
        list.SetMask(kAllAlgorithms);
        HashJob job;
        job.target = &target;
        job.workList = &list;
        job.hashThreads = threads;
        worker.SetJob(std::move(job));
        worker.mode = HashModeList;
    }
    FileEntry* Add(const std::string& path, uint64_t size) {
        const std::filesystem::path file(path);
        const std::string folder = file.parent_path().string();
        return list.AddEntry(folder + "/", file.filename().string(), LocalTime{}, size,
                             static_cast<int32_t>(folder.size() + 1));
    }
    void Finish() {
        PostedMessage message;
        while (target.Wait(std::chrono::seconds(120), &message)) {
            if (message.message == WM_APP_HASH_DONE) break;
        }
        worker.Join();
    }
    Record RecordOf(const FileEntry* entry) const {
        return Record(entry->digests, entry->digests + list.layout.total);
    }

    QueueMessageTarget target;
    IndexedEntryList list;
    HashWorker worker;
};

TEST(DigestTeamInTheWorker, ListRunsGiveTheSameDigestsAtOneAndSeveralThreads) {
    ScratchFolder scratch;
    std::vector<std::string> contents;
    std::vector<std::string> paths;
    uint32_t seed = 11;
    for (size_t size : {size_t{0}, size_t{5}, size_t{3 * 65536 + 5}, size_t{2 * 1048576 + 17}}) {
        contents.push_back(PatternBytes(size, seed));
        paths.push_back(scratch.Write("work/" + std::to_string(seed++) + ".bin", contents.back()));
    }
    for (int threads : {1, 3}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        AllAlgorithmsListRun run(threads);
        std::vector<FileEntry*> entries;
        for (size_t i = 0; i < paths.size(); ++i) {
            entries.push_back(run.Add(paths[i], contents[i].size()));
        }
        run.list.QueueAll();
        ASSERT_EQ(run.worker.Start(ThreadPriority::Normal, 0), 0);
        run.Finish();
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i]->status, EntryDone) << paths[i];
            EXPECT_EQ(run.RecordOf(entries[i]), ReferenceRecord(run.list.layout, contents[i]))
                << paths[i];
        }
    }
}

TEST(DigestTeamInTheWorker, UnqueueingAFileBeingSpreadLeavesTheNextFileItsOwnDigests) {
    ScratchFolder scratch;
    const std::string large = scratch.Write("work/large.bin", "start");
    std::filesystem::resize_file(large, 512ull << 20);
    const std::string content = PatternBytes(300001, 5);
    const std::string next = scratch.Write("work/next.bin", content);

    AllAlgorithmsListRun run(2);
    FileEntry* big = run.Add(large, 512ull << 20);
    FileEntry* after = run.Add(next, content.size());
    run.list.QueueAll();
    ASSERT_EQ(run.worker.Start(ThreadPriority::Normal, 0), 0);
    for (int i = 0; i < 5000 && big->bytesDone < (1u << 20); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int32_t position = 0;
    run.list.UnqueueSelected(&position, 1);
    run.Finish();

    EXPECT_EQ(big->status, EntryIdle);
    EXPECT_EQ(after->status, EntryDone);
    EXPECT_EQ(run.RecordOf(after), ReferenceRecord(run.list.layout, content));
}

}  // namespace
}  // namespace velquist
