#include "algo/md5_many.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "algo/hash_algorithm.h"
#include "algo/md5_steps.h"

namespace velquist {

namespace {

constexpr size_t kBlock = 64;
constexpr int kMostLanes = 16;

#if defined(__x86_64__)
bool Avx512LanesSupported(const CpuFeatures& f) {
    return f.avx512;
}
bool Avx2LanesSupported(const CpuFeatures& f) {
    return f.avx && f.avx2;
}

const Md5ManyKernel kKernels[] = {
    {"avx512", 16, Avx512LanesSupported, Md5LanesAvx512},
    {"avx2", 8, Avx2LanesSupported, Md5LanesAvx2},
};
#endif

// One lane's message: its whole blocks where they lie, then one or two blocks of its own with
// the rest of the message and the padding.
struct Lane {
    const Md5Message* message = nullptr;  // null: idle
    const uint8_t* next = nullptr;        // the next block to hash
    size_t blocks = 0;                    // blocks left from next on
    bool inTail = false;
    alignas(16) uint8_t tail[2 * kBlock];
};

// Points lane at the tail blocks of its message, built from the bytes after its whole blocks.
void EnterTail(Lane& lane) {
    const Md5Message& message = *lane.message;
    const size_t rest = message.length % kBlock;
    std::memset(lane.tail, 0, sizeof(lane.tail));
    if (rest != 0) std::memcpy(lane.tail, message.data + (message.length - rest), rest);
    lane.tail[rest] = 0x80;
    // The 8-byte length needs bytes 56 to 63; a rest of 56 or more leaves no room for it.
    const size_t tailBlocks = rest >= kBlock - 8 ? 2 : 1;
    StoreLe64(lane.tail + tailBlocks * kBlock - 8, static_cast<uint64_t>(message.length) * 8);
    lane.next = lane.tail;
    lane.blocks = tailBlocks;
    lane.inTail = true;
}

}  // namespace

std::span<const Md5ManyKernel> Md5ManyKernels() {
#if defined(__x86_64__)
    return kKernels;
#else
    return {};
#endif
}

const Md5ManyKernel* ChooseMd5ManyKernel(const CpuFeatures& features) {
    for (const Md5ManyKernel& kernel : Md5ManyKernels())
        if (kernel.supported(features)) return &kernel;
    return nullptr;
}

const Md5ManyKernel* ChosenMd5ManyKernel() {
    static const Md5ManyKernel* const chosen = ChooseMd5ManyKernel(GetCpuFeatures());
    return chosen;
}

void Md5HashMany(const Md5ManyKernel& kernel, std::span<const Md5Message> messages) {
    const int lanes = kernel.lanes;
    alignas(64) uint32_t state[4 * kMostLanes];
    // What idle lanes hash; their results are never read.
    alignas(64) static const uint8_t kIdle[kBlock] = {};
    std::array<Lane, kMostLanes> lane;
    size_t taken = 0;
    const auto start = [&](int l) {
        Lane& slot = lane[static_cast<size_t>(l)];
        if (taken == messages.size()) {
            slot.message = nullptr;
            return;
        }
        slot.message = &messages[taken++];
        for (int i = 0; i < 4; ++i) state[lanes * i + l] = md5_steps::kInitial[i];
        slot.next = slot.message->data;
        slot.blocks = slot.message->length / kBlock;
        slot.inTail = false;
        if (slot.blocks == 0) EnterTail(slot);
    };
    for (int l = 0; l < lanes; ++l) start(l);

    const uint8_t* blocks[kMostLanes];
    for (;;) {
        // As many blocks as every busy lane still has in its current part; idle lanes hash a
        // dummy block meanwhile.
        size_t run = SIZE_MAX;
        for (int l = 0; l < lanes; ++l) {
            if (lane[l].message != nullptr) run = std::min(run, lane[l].blocks);
        }
        if (run == SIZE_MAX) return;
        for (size_t step = 0; step < run; ++step) {
            for (int l = 0; l < lanes; ++l) {
                blocks[l] = lane[l].message != nullptr ? lane[l].next + kBlock * step : kIdle;
            }
            kernel.compress(state, blocks);
        }
        for (int l = 0; l < lanes; ++l) {
            Lane& slot = lane[static_cast<size_t>(l)];
            if (slot.message == nullptr) continue;
            slot.next += kBlock * run;
            slot.blocks -= run;
            if (slot.blocks != 0) continue;
            if (!slot.inTail) {
                EnterTail(slot);
                continue;
            }
            for (int i = 0; i < 4; ++i)
                StoreLe32(slot.message->digest + 4 * i, state[lanes * i + l]);
            start(l);
        }
    }
}

}  // namespace velquist
