#pragma once

// The compression function of BLAKE3 and the kernels that run it over many inputs at once, one
// input per vector lane. Internal to src/algo and the tests.

#include <cstddef>
#include <cstdint>
#include <span>

#include "algo/cpu_features.h"

namespace velquist {

inline constexpr uint32_t kBlake3Iv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                          0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

enum Blake3Flag : uint8_t {
    kBlake3ChunkStart = 1,
    kBlake3ChunkEnd = 2,
    kBlake3Parent = 4,
    kBlake3Root = 8,
};

inline constexpr size_t kBlake3ChunkBytes = 1024;

// The message word order of each of the seven rounds: round r + 1 reads word i where round r
// read word kBlake3Permutation[i].
inline constexpr uint8_t kBlake3Permutation[16] = {2, 6,  3,  10, 7,  0,  4,  13,
                                                   1, 11, 12, 5,  9,  14, 15, 8};

struct Blake3ScheduleTable {
    uint8_t word[7][16];
};

constexpr Blake3ScheduleTable MakeBlake3Schedule() {
    Blake3ScheduleTable t{};
    for (int i = 0; i < 16; ++i) t.word[0][i] = static_cast<uint8_t>(i);
    for (int r = 1; r < 7; ++r)
        for (int i = 0; i < 16; ++i) t.word[r][i] = t.word[r - 1][kBlake3Permutation[i]];
    return t;
}

inline constexpr Blake3ScheduleTable kBlake3Schedule = MakeBlake3Schedule();

// The compression of one 64-byte block: all sixteen output words (the root's output uses them;
// a chaining value is the first eight).
void Blake3Compress(const uint32_t cv[8], const uint8_t block[64], uint64_t counter,
                    uint32_t blockLength, uint8_t flags, uint32_t out[16]);

// Hashes `count` inputs of `blocks` whole blocks each, input i at inputs[i], into a 32-byte
// chaining value each at out + 32 * i, all from the IV. Input i has the counter counter + i
// when incrementCounter (chunks) or counter (parents); every block carries `flags`, the first
// also flagsStart and the last also flagsEnd.
using Blake3ManyFunction = void (*)(const uint8_t* const* inputs, size_t count, size_t blocks,
                                    uint64_t counter, bool incrementCounter, uint8_t flags,
                                    uint8_t flagsStart, uint8_t flagsEnd, uint8_t* out);

struct Blake3Kernel {
    const char* name;
    bool (*supported)(const CpuFeatures& features);
    size_t lanes;  // inputs per step; a kernel hands a remainder to the next narrower one
    Blake3ManyFunction hashMany;
};

// Widest first; the last is the portable code.
std::span<const Blake3Kernel> Blake3Kernels();
const Blake3Kernel& ChooseBlake3Kernel(const CpuFeatures& features);

void Blake3HashManyPortable(const uint8_t* const* inputs, size_t count, size_t blocks,
                            uint64_t counter, bool incrementCounter, uint8_t flags,
                            uint8_t flagsStart, uint8_t flagsEnd, uint8_t* out);
#if defined(__x86_64__)
void Blake3HashManySse41(const uint8_t* const* inputs, size_t count, size_t blocks,
                         uint64_t counter, bool incrementCounter, uint8_t flags,
                         uint8_t flagsStart, uint8_t flagsEnd, uint8_t* out);
void Blake3HashManyAvx2(const uint8_t* const* inputs, size_t count, size_t blocks,
                        uint64_t counter, bool incrementCounter, uint8_t flags,
                        uint8_t flagsStart, uint8_t flagsEnd, uint8_t* out);
void Blake3HashManyAvx512(const uint8_t* const* inputs, size_t count, size_t blocks,
                          uint64_t counter, bool incrementCounter, uint8_t flags,
                          uint8_t flagsStart, uint8_t flagsEnd, uint8_t* out);
#endif

}  // namespace velquist
