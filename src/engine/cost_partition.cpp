#include "engine/cost_partition.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "algo/algorithm_set.h"
#include "algo/hash_algorithm.h"
#include "algo/thread_clock.h"

namespace velquist {
namespace {

// Small enough to stay in the first-level cache; hashed a few times per sample, so that the
// clock's own cost is lost in it. All samples of all algorithms take a few milliseconds.
constexpr size_t kSampleBytes = 16 * 1024;
constexpr int kSampleRepeats = 4;
// The cheapest of several samples: the others met interruptions, cold caches or (on a virtual
// machine, whose processor time includes what the host took) a busy host. The rounds take each
// algorithm in turn, so that a noisy phase spoils one sample of many algorithms rather than
// every sample of one.
constexpr int kRounds = 7;
// Another thread is worth it only when it wins at least 2 % more than the thread before it: each
// one costs a wake-up per batch and a share of the caches.
constexpr double kWorthAnotherThread = 0.98;

// Processor time, not wall time: other processes that take the core meanwhile do not count.
template <typename Work>
double NanosecondsPerByte(Work&& work) {
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < kSampleRepeats; ++i) work();
    const double seconds = ThreadCpuSeconds() - start;
    // A clock too coarse to see the work must not make it free.
    return std::max(seconds, 1e-9) * 1e9 / static_cast<double>(kSampleBytes * kSampleRepeats);
}

struct Measured {
    std::array<double, kAlgorithmCount> algorithms{};
    double copy = 0.0;
};

const Measured& Measure() {
    static Measured measured;
    static std::once_flag once;
    std::call_once(once, [] {
        auto data = std::make_unique<uint8_t[]>(2 * kSampleBytes);
        for (size_t i = 0; i < 2 * kSampleBytes; ++i) {
            data[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
        }
        std::array<std::unique_ptr<HashAlgorithm>, kAlgorithmCount> algorithms;
        for (const AlgorithmDescriptor& descriptor : kAlgorithms) {
            algorithms[BitIndexOf(descriptor.id)] = descriptor.create();
        }
        uint8_t* source = data.get();
        uint8_t* target = data.get() + kSampleBytes;
        const auto copy = [&] {
            std::memcpy(target, source, kSampleBytes);
            // Keeps the copy from being optimised away.
            asm volatile("" : : "r"(target) : "memory");
        };
        // The first round warms caches and clocks and is not counted.
        for (int round = 0; round <= kRounds; ++round) {
            for (int i = 0; i < kAlgorithmCount; ++i) {
                const double cost = NanosecondsPerByte(
                    [&] { algorithms[i]->Update(source, static_cast<uint32_t>(kSampleBytes)); });
                if (round == 1 || (round > 1 && cost < measured.algorithms[i])) {
                    measured.algorithms[i] = cost;
                }
            }
            const double cost = NanosecondsPerByte(copy);
            if (round == 1 || (round > 1 && cost < measured.copy)) measured.copy = cost;
        }
    });
    return measured;
}

struct Bin {
    double load = 0.0;
    std::vector<int> items;  // bit indexes
};

double Makespan(const std::vector<Bin>& bins) {
    double result = 0.0;
    for (const Bin& bin : bins) result = std::max(result, bin.load);
    return result;
}

// Longest processing time first gives a first answer; a depth-first search then tries every
// other placement that could beat it, dearest algorithms first, skipping bins of equal load
// (interchangeable from there on) and any branch already as dear as the best. Exact for the
// handful of algorithms a job selects, a few thousand steps at most in practice; the step bound
// keeps a job of every algorithm from taking long, and then the best found so far stands.
class Spreader {
public:
    Spreader(const std::vector<int>& items, const std::array<double, kAlgorithmCount>& costs,
             int count, double callerExtra)
        : costs(costs), order(items), bins(static_cast<size_t>(count)) {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return costs[a] > costs[b]; });
        bins[0].load = count > 1 ? callerExtra : 0.0;
        for (int item : order) {
            Bin& lightest =
                *std::min_element(bins.begin(), bins.end(),
                                  [](const Bin& a, const Bin& b) { return a.load < b.load; });
            lightest.items.push_back(item);
            lightest.load += costs[item];
        }
        best = bins;
        bestMakespan = Makespan(bins);
        for (Bin& bin : bins) {
            bin.load = &bin == &bins[0] && count > 1 ? callerExtra : 0.0;
            bin.items.clear();
        }
        Search(0, Makespan(bins));
    }

    std::vector<Bin> best;
    double bestMakespan = 0.0;

private:
    static constexpr long kStepLimit = 200000;

    void Search(size_t next, double makespan) {
        if (++steps > kStepLimit) return;
        if (next == order.size()) {
            if (makespan < bestMakespan - 1e-12) {
                best = bins;
                bestMakespan = makespan;
            }
            return;
        }
        const int item = order[next];
        for (size_t b = 0; b < bins.size(); ++b) {
            bool tried = false;
            for (size_t earlier = 0; earlier < b && !tried; ++earlier) {
                tried = bins[earlier].load == bins[b].load;
            }
            if (tried) continue;
            const double load = bins[b].load + costs[item];
            if (load >= bestMakespan - 1e-12) continue;
            bins[b].load = load;
            bins[b].items.push_back(item);
            Search(next + 1, std::max(makespan, load));
            bins[b].items.pop_back();
            bins[b].load -= costs[item];
        }
    }

    const std::array<double, kAlgorithmCount>& costs;
    std::vector<int> order;
    std::vector<Bin> bins;
    long steps = 0;
};

}  // namespace

const std::array<double, kAlgorithmCount>& MeasuredCostPerByte() {
    return Measure().algorithms;
}

double MeasuredCopyCostPerByte() {
    return Measure().copy;
}

std::vector<CostShare> PartitionByCost(AlgorithmMask mask,
                                       const std::array<double, kAlgorithmCount>& costs,
                                       int threads, double callerExtra, double minimumSaving) {
    std::vector<int> items;
    double serial = 0.0;
    for (int i = 0; i < kAlgorithmCount; ++i) {
        if ((mask & (1 << i)) == 0) continue;
        items.push_back(i);
        serial += costs[i];
    }
    const int most = std::min<int>(std::max(threads, 1), static_cast<int>(items.size()));

    std::vector<Bin> best;
    double bestMakespan = serial;
    for (int count = 2; count <= most; ++count) {
        Spreader spreader(items, costs, count, callerExtra);
        const double makespan = spreader.bestMakespan;
        if (best.empty() ? makespan < serial : makespan < bestMakespan * kWorthAnotherThread) {
            best = std::move(spreader.best);
            bestMakespan = makespan;
        }
    }

    std::vector<CostShare> shares;
    if (best.empty() || bestMakespan > serial * (1.0 - minimumSaving)) {
        shares.push_back({mask & kAllAlgorithms, serial});
        return shares;
    }
    for (const Bin& bin : best) {
        CostShare share;
        for (int item : bin.items) share.algorithms |= 1 << item;
        share.cost = bin.load;
        // A bin the caller's extra load kept empty is no share: nothing runs there.
        if (share.algorithms != 0 || &bin == &best.front()) shares.push_back(share);
    }
    return shares;
}

}  // namespace velquist
