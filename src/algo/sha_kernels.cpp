#include "algo/sha_kernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "algo/thread_clock.h"

namespace velquist {

namespace {

constexpr size_t kSampleBlocks = 128;
// The cheapest of several samples: the others met an interruption, cold caches or a busy host.
// The kernels take turns, so that a noisy moment spoils one sample of each, not all of one.
constexpr int kRounds = 15;
// A later kernel of the list must win by this much: a tie is no reason to leave the order.
constexpr double kMargin = 0.97;

// The index of the contender that took the least processor time for the same blocks.
size_t FastestOf(const std::vector<const ShaKernel*>& contenders,
                 const std::vector<uint8_t>& data) {
    const size_t blocks = kSampleBlocks;
    alignas(64) uint8_t state[64] = {};
    std::vector<double> best(contenders.size(), 0.0);
    // The first round warms caches and clocks and is not counted.
    for (int round = 0; round <= kRounds; ++round) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            const double start = ThreadCpuSeconds();
            contenders[i]->compress(state, data.data(), blocks);
            const double seconds = ThreadCpuSeconds() - start;
            if (round == 1 || (round > 1 && seconds < best[i])) best[i] = seconds;
        }
    }
    size_t chosen = 0;
    for (size_t i = 1; i < contenders.size(); ++i)
        if (best[i] < best[chosen] * kMargin) chosen = i;
    return chosen;
}

}  // namespace

const ShaKernel& ChooseShaKernel(std::span<const ShaKernel> kernels, const CpuFeatures& features) {
    for (const ShaKernel& kernel : kernels)
        if (kernel.supported(features)) return kernel;
    return kernels.back();
}

const ShaKernel& ChooseFastestShaKernel(std::span<const ShaKernel> kernels,
                                        const CpuFeatures& features, size_t blockSize) {
    std::vector<const ShaKernel*> contenders;
    for (const ShaKernel& kernel : kernels.first(kernels.size() - 1))
        if (kernel.supported(features)) contenders.push_back(&kernel);
    if (contenders.empty()) return kernels.back();
    if (contenders.size() == 1) return *contenders.front();

    std::vector<uint8_t> data(kSampleBlocks * blockSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
    // A later kernel must win twice: a burst of other work on the core (a busy host) can slow
    // one kernel more than another for the whole of one timing.
    const size_t first = FastestOf(contenders, data);
    if (first == 0 || FastestOf(contenders, data) != first) return *contenders.front();
    return *contenders[first];
}

}  // namespace velquist
