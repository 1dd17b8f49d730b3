#include "engine/digest_team.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "algo/algorithm_set.h"
#include "algo/hash_algorithm.h"

namespace velquist {
namespace {

// What handing a file to the helpers costs beyond the work: waking a sleeping helper and waiting
// for the dearest share to come back, in nanoseconds. Files that would save less stay with the
// caller.
constexpr double kHandOverNanoseconds = 20000.0;
// The helpers only hash; their stack holds no more than an algorithm's block state.
constexpr size_t kHelperStackSize = 256 * 1024;
constexpr size_t kSlotAlignment = 64;

}  // namespace

struct DigestTeam::Helper {
    std::vector<HashAlgorithm*> algorithms;
    // The last batch this helper finished; the caller sleeps on it.
    alignas(64) std::atomic<uint32_t> done{0};
    Thread thread;
};

void DigestTeam::SlotsDeleter::operator()(uint8_t* slots) const {
    std::free(slots);
}

int DigestTeam::ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

DigestTeam::DigestTeam(const DigestLayout& layout, int threads)
    : DigestTeam(layout, threads, Tuning{}) {}

DigestTeam::DigestTeam(const DigestLayout& layout, int threads, const Tuning& tuning)
    : layout(layout) {
    layout.CreateAlgorithms(objects.data());
    Plan(threads, tuning);
}

DigestTeam::~DigestTeam() {
    StopHelpers();
    layout.DestroyAlgorithms(objects.data());
}

void DigestTeam::Plan(int threads, const Tuning& tuning) {
    const AlgorithmMask mask = [&] {
        AlgorithmMask result = 0;
        for (int32_t i = 0; i < layout.count; ++i) result |= objects[i]->GetId();
        return result;
    }();
    if (threads <= 0) threads = ProcessorCount();
    // Nothing is measured when nothing could be spread.
    if (threads == 1 || layout.count < 2) {
        shares.push_back({mask, 0.0});
        return;
    }
    const bool measure = std::all_of(tuning.costs.begin(), tuning.costs.end(),
                                     [](double cost) { return cost == 0.0; });
    const std::array<double, kAlgorithmCount>& costs =
        measure ? MeasuredCostPerByte() : tuning.costs;
    // The caller reads each byte out of the page cache and copies it into a batch: two copies.
    const double callerExtra =
        tuning.callerExtra >= 0.0 ? tuning.callerExtra : 2.0 * MeasuredCopyCostPerByte();
    shares = PartitionByCost(mask, costs, threads, callerExtra);
    spread = shares.size() > 1;
    if (!spread) return;

    batchSize = std::max<size_t>(tuning.batchSize, 1);
    double serial = 0.0;
    double dearest = 0.0;
    for (const CostShare& share : shares) dearest = std::max(dearest, share.cost);
    for (int i = 0; i < kAlgorithmCount; ++i) {
        if ((mask & (1 << i)) != 0) serial += costs[i];
    }
    const double saving = serial - dearest;
    soloBytes = saving > 0.0 ? static_cast<size_t>(std::min(kHandOverNanoseconds / saving,
                                                            static_cast<double>(batchSize)))
                             : batchSize;

    for (int32_t i = 0; i < layout.count; ++i) {
        if ((shares[0].algorithms & objects[i]->GetId()) != 0) own.push_back(objects[i]);
    }
}

bool DigestTeam::StartHelpers() {
    for (size_t s = 1; s < shares.size(); ++s) {
        auto helper = std::make_unique<Helper>();
        for (int32_t i = 0; i < layout.count; ++i) {
            if ((shares[s].algorithms & objects[i]->GetId()) != 0) {
                helper->algorithms.push_back(objects[i]);
            }
        }
        helper->done.store(published, std::memory_order_relaxed);
        Helper& started = *helper;
        helpers.push_back(std::move(helper));
        const int firstSlot = filling;
        if (started.thread.Start([this, &started, firstSlot] { HelperBody(started, firstSlot); },
                                 kHelperStackSize, ThreadPriority::Normal) != 0) {
            helpers.pop_back();
            StopHelpers();
            return false;
        }
    }
    return true;
}

void DigestTeam::StopHelpers() {
    if (helpers.empty()) return;
    quit.store(true, std::memory_order_release);
    signal.store(published + 1, std::memory_order_release);
    signal.notify_all();
    for (auto& helper : helpers) helper->thread.Join();
    helpers.clear();
    quit.store(false, std::memory_order_relaxed);
    signal.store(published, std::memory_order_relaxed);
}

void DigestTeam::HelperBody(Helper& helper, int slot) {
    uint32_t finished = helper.done.load(std::memory_order_relaxed);
    while (true) {
        // Spins briefly, then sleeps until the caller publishes or quits.
        signal.wait(finished, std::memory_order_acquire);
        const uint32_t seen = signal.load(std::memory_order_acquire);
        while (finished != seen) {
            // Quitting abandons what was published: nobody will take those digests.
            if (quit.load(std::memory_order_acquire)) return;
            const uint8_t* data = Slot(slot);
            const uint32_t length = static_cast<uint32_t>(slotLength[static_cast<size_t>(slot)]);
            for (HashAlgorithm* algorithm : helper.algorithms) algorithm->Update(data, length);
            slot = (slot + 1) % kSlots;
            ++finished;
            helper.done.store(finished, std::memory_order_release);
            helper.done.notify_all();
        }
    }
}

void DigestTeam::WaitForHelpers(uint32_t sequence) {
    for (auto& helper : helpers) {
        // Differences, not comparisons: the counters may wrap in a very long run.
        uint32_t done = helper->done.load(std::memory_order_acquire);
        while (static_cast<int32_t>(done - sequence) < 0) {
            helper->done.wait(done, std::memory_order_acquire);
            done = helper->done.load(std::memory_order_acquire);
        }
    }
}

void DigestTeam::ClaimSlot() {
    if (!slots) {
        const size_t bytes =
            (kSlots * batchSize + kSlotAlignment - 1) / kSlotAlignment * kSlotAlignment;
        void* memory = std::aligned_alloc(kSlotAlignment, bytes);
        if (memory == nullptr) throw std::bad_alloc();
        slots.reset(static_cast<uint8_t*>(memory));
    }
    WaitForHelpers(slotSequence[static_cast<size_t>(filling)]);
}

void DigestTeam::Publish() {
    // Started before the first batch is counted, so that they begin with it.
    if (helpers.empty() && !helpersFailed && !StartHelpers()) helpersFailed = true;
    const size_t index = static_cast<size_t>(filling);
    slotLength[index] = gathered;
    ++published;
    slotSequence[index] = published;
    const uint8_t* data = Slot(filling);
    const uint32_t length = static_cast<uint32_t>(gathered);
    if (helpersFailed) {
        // From here on the caller does it all, and needs no batches any more.
        for (int32_t i = 0; i < layout.count; ++i) objects[i]->Update(data, length);
        spread = false;
    } else {
        signal.store(published, std::memory_order_release);
        signal.notify_all();
        for (HashAlgorithm* algorithm : own) algorithm->Update(data, length);
        fileHandedOut = true;
    }
    filling = (filling + 1) % kSlots;
    gathered = 0;
}

void DigestTeam::Update(const uint8_t* data, size_t length) {
    // No batch of the file is out yet, so no helper touches the algorithms: the caller may feed
    // them all itself, and hand over later batches once the file has the processors to itself.
    const bool crowded = gate != nullptr && !fileHandedOut && gathered == 0 &&
                         gate->load(std::memory_order_relaxed) > 1;
    if (!spread || crowded) {
        for (int32_t i = 0; i < layout.count; ++i) {
            objects[i]->Update(data, static_cast<uint32_t>(length));
        }
        return;
    }
    while (length > 0) {
        if (gathered == 0) ClaimSlot();
        const size_t taken = std::min(length, batchSize - gathered);
        std::memcpy(Slot(filling) + gathered, data, taken);
        gathered += taken;
        data += taken;
        length -= taken;
        if (gathered == batchSize) {
            Publish();
            // The helpers failed to start: the rest goes straight to the algorithms.
            if (!spread) {
                Update(data, length);
                return;
            }
        }
    }
}

void DigestTeam::Finish(bool keep) {
    if (gathered > 0 && keep) {
        if (!fileHandedOut && gathered < soloBytes) {
            // The slot is the caller's until published, so no helper can be reading it.
            const uint8_t* data = Slot(filling);
            for (int32_t i = 0; i < layout.count; ++i) {
                objects[i]->Update(data, static_cast<uint32_t>(gathered));
            }
            gathered = 0;
        } else {
            Publish();
        }
    }
    gathered = 0;
    WaitForHelpers(published);
    fileHandedOut = false;
}

void DigestTeam::Reset() {
    Finish(false);
    for (int32_t i = 0; i < layout.count; ++i) objects[i]->Reset();
}

void DigestTeam::TakeDigests(uint8_t* record) {
    Finish(true);
    for (int32_t i = 0; i < layout.count; ++i) {
        HashAlgorithm* algorithm = objects[i];
        if (record != nullptr) {
            algorithm->TakeDigest(record + layout.OffsetOf(algorithm->GetId()));
        } else {
            algorithm->Reset();
        }
    }
}

}  // namespace velquist
