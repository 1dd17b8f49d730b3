#pragma once

// The driver of the SHA kernels that compute the message schedule of a group of blocks at once,
// one block per lane of a vector register, while the rounds of the group before run in
// general-purpose registers. A kernel supplies its three pieces, each compiled for the processor
// features it needs; the driver itself does no vector work. Internal to src/algo.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace velquist::sha_groups {

template <typename Word>
struct GroupKernel {
    // Rows 0 to 15 from the n blocks at data (1 to a group's worth; the lanes past n repeat the
    // last block, so nothing past the data is read): the raw words into w, W + K into wk.
    void (*loadRows)(const uint8_t* data, size_t n, Word* w, Word* wk);
    // Rows `first` to the last from the rows before them.
    void (*scheduleRows)(Word* w, Word* wk, int first);
    // The rounds of the n blocks of a group from wk, with the rows of the next group (whose
    // first 16 rows are in w and nextWk already) computed in between; without a next group the
    // rows are computed again from the current group's, which changes nothing. `ahead` is the
    // address of the group after the next one, to fetch into the cache (a prefetch past the end
    // of the data is harmless: it never faults).
    void (*rounds)(Word* state, const Word* wk, size_t n, Word* w, Word* nextWk, uintptr_t ahead);
};

// Hashes `blocks` blocks of kBlock bytes into the chaining value of kWords words at state (any
// address), a group of up to kLanes blocks at a time. Two W + K areas alternate between "being
// read by the rounds" and "being filled".
template <typename Word, int kRows, int kLanes, size_t kBlock, int kWords>
void CompressGroups(const GroupKernel<Word>& kernel, void* state, const uint8_t* data,
                    size_t blocks) {
    if (blocks == 0) return;
    alignas(64) Word w[kRows * kLanes];
    alignas(64) Word wkA[kRows * kLanes];
    alignas(64) Word wkB[kRows * kLanes];
    Word s[kWords];
    std::memcpy(s, state, sizeof s);
    Word* wk = wkA;
    Word* nextWk = wkB;

    size_t n = blocks < kLanes ? blocks : kLanes;
    kernel.loadRows(data, n, w, wk);
    kernel.scheduleRows(w, wk, 16);
    for (;;) {
        data += kBlock * n;
        blocks -= n;
        const size_t following = blocks < kLanes ? blocks : kLanes;
        if (following != 0) kernel.loadRows(data, following, w, nextWk);
        kernel.rounds(s, wk, n, w, nextWk, reinterpret_cast<uintptr_t>(data) + kBlock * following);
        if (following == 0) break;
        std::swap(wk, nextWk);
        n = following;
    }
    std::memcpy(state, s, sizeof s);
}

}  // namespace velquist::sha_groups
