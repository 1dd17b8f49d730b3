#pragma once

// The algorithms computed and tested but not yet in the algorithm table (CreateAlgorithm knows
// only the selectable eleven), with the tool that makes their lists.

#include <memory>

#include "algo/hash_algorithm.h"
#include "algo/sha256.h"
#include "algo/sha3.h"
#include "algo/xxh.h"

namespace velquist::testing {

struct LaterAlgorithm {
    AlgorithmId id;
    std::unique_ptr<HashAlgorithm> (*create)();
    // Prints "digest  path" or, for XXH3, "XXH3 (path) = digest", one line per file given.
    const char* tool;
};

template <typename T>
std::unique_ptr<HashAlgorithm> MakeLater() {
    return std::make_unique<T>();
}

inline const LaterAlgorithm kLaterAlgorithms[] = {
    {AlgoSha224, MakeLater<Sha224>, "sha224sum"},
    {AlgoSha3_224, MakeLater<Sha3_224>, "sha3sum -a 224"},
    {AlgoSha3_256, MakeLater<Sha3_256>, "openssl dgst -sha3-256 -r"},
    {AlgoSha3_384, MakeLater<Sha3_384>, "sha3sum -a 384"},
    {AlgoSha3_512, MakeLater<Sha3_512>, "openssl dgst -sha3-512 -r"},
    {AlgoXxh32, MakeLater<Xxh32>, "xxhsum -H0"},
    {AlgoXxh64, MakeLater<Xxh64>, "xxhsum -H1"},
    {AlgoXxh3_64, MakeLater<Xxh3_64>, "xxhsum -H3"},
    {AlgoXxh128, MakeLater<Xxh128>, "xxhsum -H2"},
};

}  // namespace velquist::testing
