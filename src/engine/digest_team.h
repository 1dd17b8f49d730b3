#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "algo/algorithm_id.h"
#include "engine/cost_partition.h"
#include "platform/thread.h"

namespace velquist {

class HashAlgorithm;
struct DigestLayout;

// The algorithm objects of one hashing run, spread over threads by cost.
//
// The caller feeds each file's bytes once; every selected algorithm sees all of them, in order.
// When several algorithms are selected and more than one thread is allowed, they are split into
// shares of about equal cost per byte (measured on this machine, see cost_partition.h), one share
// per thread. The calling thread keeps one share and the reading; helper threads, started with
// the first batch and living until the team is destroyed, take the others. A file's digests are
// ready when the dearest share has seen its last byte.
//
// Handing over costs a copy: the reader's chunk is valid only until the next read, so the caller
// gathers chunks into batches of its own (a copy costs a fraction of a per cent of what the
// algorithms spend on the same bytes). Helpers may run behind the caller by up to kSlots batches
// (4 MiB, tens of milliseconds of work; a cancel waits for no more than that), so a helper that
// is descheduled for a time slice, or a share that costs a little more than planned, does not
// stall the reading: on a busy machine a ring of four batches measured about 10 % slower than
// one thread, one of sixteen as fast or faster. Hand-over and return go through one atomic
// counter each way: a thread that finds nothing to do spins briefly and then sleeps on it
// (futex), so a batch costs a store and, only when the other side sleeps, a wake-up.
//
// With one algorithm, one thread, or a set whose spreading would save too little (the cheap
// checksums), every algorithm is fed directly on the caller's thread, exactly as without a team:
// no copy, no other thread. A file smaller than what a wake-up is worth is hashed by the caller
// alone too. If the helpers cannot be started, the caller does all the work.
//
// All operations are for one caller thread. Update never blocks on anything but the helpers'
// progress, so pausing and cancelling between two Updates work as before; Reset and TakeDigests
// wait for the helpers to finish the file.
class DigestTeam {
public:
    static constexpr size_t kDefaultBatchSize = 256 * 1024;
    static constexpr int kSlots = 16;

    // For tests and benchmarks: fixed costs make the partition independent of the machine.
    struct Tuning {
        // Nanoseconds per byte by bit index; all zero: measured.
        std::array<double, kAlgorithmCount> costs{};
        // Per byte, on the caller's share only; negative: from the measured copy cost.
        double callerExtra = -1.0;
        size_t batchSize = kDefaultBatchSize;
    };

    // threads: the most threads that hash, the caller's included; 0 takes one per processor the
    // process may run on, 1 keeps everything on the caller's thread.
    DigestTeam(const DigestLayout& layout, int threads);
    DigestTeam(const DigestLayout& layout, int threads, const Tuning& tuning);
    ~DigestTeam();
    DigestTeam(const DigestTeam&) = delete;
    DigestTeam& operator=(const DigestTeam&) = delete;

    // When given, the count of files being hashed at this moment by the teams of one run: a
    // file is spread only while it is the only one, since the other files keep the processors
    // busy already, and helpers of several teams would only take turns on them. The check is
    // made at each batch until the file's first batch goes out, so the last large file of a
    // run spreads once the others are done.
    void SetSpreadGate(const std::atomic<int>* filesInFlight) { gate = filesInFlight; }

    void Update(const uint8_t* data, size_t length);
    // Drops what was fed of the current file.
    void Reset();
    // Writes each digest into its slot of record and resets every algorithm for the next file;
    // with a null record only resets.
    void TakeDigests(uint8_t* record);

    // shares[0] is the caller's; one share means everything is fed on the caller's thread.
    const std::vector<CostShare>& Shares() const { return shares; }
    // Helper threads running now: none before the first batch and without a spread.
    int HelpersRunning() const { return static_cast<int>(helpers.size()); }

    // Processors this process may run on (at least 1).
    static int ProcessorCount();

private:
    struct Helper;
    struct SlotsDeleter {
        void operator()(uint8_t* slots) const;
    };

    void Plan(int threads, const Tuning& tuning);
    bool StartHelpers();
    void StopHelpers();
    // Waits until no helper still reads the slot about to be filled.
    void ClaimSlot();
    void Publish();
    // Hashes what was gathered of the file and waits until every share is done with it.
    void Finish(bool keep);
    void WaitForHelpers(uint32_t sequence);
    void HelperBody(Helper& helper, int slot);
    uint8_t* Slot(int index) const { return slots.get() + static_cast<size_t>(index) * batchSize; }

    const DigestLayout& layout;
    std::array<HashAlgorithm*, 33> objects{};
    std::vector<CostShare> shares;
    bool spread = false;
    size_t batchSize = kDefaultBatchSize;
    // Files of fewer bytes than this are not worth waking the helpers for.
    size_t soloBytes = 0;
    std::vector<HashAlgorithm*> own;  // the caller's share

    // Written by the caller only; a helper reads a slot and its length after it was published.
    std::unique_ptr<uint8_t, SlotsDeleter> slots;
    std::array<size_t, kSlots> slotLength{};
    std::array<uint32_t, kSlots> slotSequence{};  // the batch that last filled the slot
    int filling = 0;                              // the slot being gathered
    size_t gathered = 0;                          // bytes of it
    uint32_t published = 0;
    bool fileHandedOut = false;  // a batch of the current file went to the helpers
    bool helpersFailed = false;
    const std::atomic<int>* gate = nullptr;

    std::vector<std::unique_ptr<Helper>> helpers;
    // The count of published batches, and once more at the end; helpers sleep on it.
    alignas(64) std::atomic<uint32_t> signal{0};
    std::atomic<bool> quit{false};
};

}  // namespace velquist
