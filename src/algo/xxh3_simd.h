#pragma once

// The stripe loop of XXH3 for one vector width, shared by the SSE2, AVX2 and AVX-512 kernels.
// The includer defines VQ_TARGET and supplies Ops: a Vector type holding kLanes of the eight
// 64-bit accumulators, and Load, Store, Accumulate and Scramble for its width. The template sits
// in an unnamed namespace, so each kernel's file compiles it for its own processor features. Per
// lane and stripe: keyed = data ^ secret; acc += lo32(keyed) * hi32(keyed) plus the data of the
// neighbouring lane (the two lanes of each pair swapped). Internal to src/algo.

#include <cstddef>
#include <cstdint>

#include "algo/xxh.h"

namespace velquist {
namespace {

template <typename Ops>
VQ_TARGET __attribute__((always_inline)) inline void StripeLoop(uint64_t* acc, const uint8_t* data,
                                                                size_t count,
                                                                uint32_t stripeInBlock) {
    using V = typename Ops::Vector;
    constexpr int kVectors = 8 / Ops::kLanes;
    constexpr size_t kStep = 8 * Ops::kLanes;
    V a[kVectors];
    for (int v = 0; v < kVectors; ++v) a[v] = Ops::Load(acc + v * Ops::kLanes);
    // Up to the first block boundary, then whole blocks with fixed secret offsets, then the rest.
    const uint8_t* const scrambleSecret = kXxh3Secret + sizeof kXxh3Secret - 64;
    for (; count > 0 && stripeInBlock != 0; --count, data += 64) {
        const uint8_t* secret = kXxh3Secret + 8 * stripeInBlock;
        for (int v = 0; v < kVectors; ++v)
            a[v] = Ops::Accumulate(a[v], data + v * kStep, secret + v * kStep);
        if (++stripeInBlock < kXxh3StripesPerBlock) continue;
        for (int v = 0; v < kVectors; ++v) a[v] = Ops::Scramble(a[v], scrambleSecret + v * kStep);
        stripeInBlock = 0;
    }
    for (; count >= kXxh3StripesPerBlock; count -= kXxh3StripesPerBlock) {
#pragma GCC unroll 16
        for (uint32_t i = 0; i < kXxh3StripesPerBlock; ++i) {
            for (int v = 0; v < kVectors; ++v) {
                a[v] = Ops::Accumulate(a[v], data + 64 * i + v * kStep,
                                       kXxh3Secret + 8 * i + v * kStep);
            }
        }
        data += 64 * kXxh3StripesPerBlock;
        for (int v = 0; v < kVectors; ++v) a[v] = Ops::Scramble(a[v], scrambleSecret + v * kStep);
    }
    for (uint32_t i = 0; i < count; ++i) {
        for (int v = 0; v < kVectors; ++v)
            a[v] =
                Ops::Accumulate(a[v], data + 64 * i + v * kStep, kXxh3Secret + 8 * i + v * kStep);
    }
    for (int v = 0; v < kVectors; ++v) Ops::Store(acc + v * Ops::kLanes, a[v]);
}

}  // namespace
}  // namespace velquist
