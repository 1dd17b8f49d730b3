#pragma once

#include <cstdint>

namespace velquist {

// One bit per algorithm. The bit index doubles as the index into every per-algorithm table, and
// the bit order is the order in which algorithms are laid out, created, written and shown.
enum AlgorithmId : int32_t {
    AlgoCrc16 = 1,
    AlgoCrc32 = 2,
    AlgoMd5 = 4,
    AlgoSha1 = 8,
    AlgoSha256 = 16,
    AlgoSha384 = 32,
    AlgoSha512 = 64,
    AlgoRipemd128 = 128,
    AlgoRipemd160 = 256,
    AlgoRipemd256 = 512,
    AlgoRipemd320 = 1024,
    // Added later than the eleven above, so that every stored mask and list keeps its meaning.
    AlgoSha224 = 1 << 11,
    AlgoSha3_224 = 1 << 12,
    AlgoSha3_256 = 1 << 13,
    AlgoSha3_384 = 1 << 14,
    AlgoSha3_512 = 1 << 15,
    AlgoBlake2b = 1 << 16,
    AlgoBlake3 = 1 << 17,
    AlgoXxh32 = 1 << 18,
    AlgoXxh64 = 1 << 19,
    AlgoXxh3_64 = 1 << 20,
    AlgoXxh128 = 1 << 21,
};

// OR of AlgorithmId values; bits above the last id carry no meaning and are ignored everywhere.
using AlgorithmMask = int32_t;

inline constexpr int kAlgorithmCount = 22;
inline constexpr AlgorithmMask kAllAlgorithms = (1 << kAlgorithmCount) - 1;

}  // namespace velquist
