#pragma once

// MD5 of many whole messages at once, one message per 32-bit lane of the vector unit.
//
// One MD5 block is a chain of 64 dependent steps, so a single message runs at the latency of
// that chain and leaves most of the processor idle. Small files are many independent messages:
// with one message per lane, eight (AVX2) or sixteen (AVX-512) chains advance with each vector
// instruction. Each message gets a lane of its own; a lane whose message ends takes the next
// one, so messages of different lengths keep the lanes busy until the last few.

#include <cstddef>
#include <cstdint>
#include <span>

#include "algo/cpu_features.h"

namespace velquist {

struct Md5Message {
    const uint8_t* data = nullptr;
    size_t length = 0;
    uint8_t* digest = nullptr;  // 16 bytes, written when the message is hashed
};

// One block of each lane: state holds the chaining values as four rows (A, B, C, D) of `lanes`
// words, and blocks[l] points at the 64 bytes of lane l.
using Md5LanesFunction = void (*)(uint32_t* state, const uint8_t* const* blocks);

struct Md5ManyKernel {
    const char* name;
    int lanes;
    bool (*supported)(const CpuFeatures& features);
    Md5LanesFunction compress;
};

// The kernels, best first; empty where the processor family has none.
std::span<const Md5ManyKernel> Md5ManyKernels();
// The first kernel the features allow, or null when messages are best hashed one by one.
const Md5ManyKernel* ChooseMd5ManyKernel(const CpuFeatures& features);
// The kernel of this machine (GetCpuFeatures).
const Md5ManyKernel* ChosenMd5ManyKernel();

// Hashes every message with kernel. Messages may share memory; digests must not overlap data.
void Md5HashMany(const Md5ManyKernel& kernel, std::span<const Md5Message> messages);

#if defined(__x86_64__)
void Md5LanesAvx2(uint32_t* state, const uint8_t* const* blocks);
void Md5LanesAvx512(uint32_t* state, const uint8_t* const* blocks);
#endif

}  // namespace velquist
