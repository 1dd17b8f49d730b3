#pragma once

#include <memory>
#include <string>
#include <vector>

#include "algo/algorithm_id.h"
#include "bench/hasher.h"

namespace velquist::bench {

// Libraries measured next to our own code. Each one is optional: CMake compiles a library's
// adapter file (reference_<library>.cpp) and defines its VELQUIST_BENCH_<LIBRARY> macro only when
// the library is installed, so the tables below list only what this build can run. Adding a
// library takes one adapter file, one find block in CMakeLists.txt and its rows here.
struct ReferenceLibrary {
    const char* name;
    std::string (*version)();
};

// One algorithm of one library. create returns null when the library, though linked, cannot
// provide the algorithm at run time (an OpenSSL configuration without RIPEMD-160, say).
struct ReferenceAdapter {
    const char* library;
    AlgorithmId algorithm;
    std::unique_ptr<Hasher> (*create)();
};

const std::vector<ReferenceLibrary>& ReferenceLibraries();
const std::vector<ReferenceAdapter>& ReferenceAdapters();

// Entry points of the adapter files.
std::string OpensslVersion();
std::unique_ptr<Hasher> CreateOpensslHasher(const char* digestName);
std::string ZlibVersion();
std::unique_ptr<Hasher> CreateZlibCrc32();
std::string LibdeflateVersion();
std::unique_ptr<Hasher> CreateLibdeflateCrc32();
std::string IsalVersion();
std::unique_ptr<Hasher> CreateIsalCrc32();
std::string GcryptVersion();
std::unique_ptr<Hasher> CreateGcryptHasher(int algorithm);  // a GCRY_MD_* value
std::string NettleVersion();
std::unique_ptr<Hasher> CreateNettleHasher(AlgorithmId algorithm);
std::string BotanVersion();
std::unique_ptr<Hasher> CreateBotanHasher(const char* name);
std::string RhashVersion();
std::unique_ptr<Hasher> CreateRhashHasher(unsigned hashId);  // a RHASH_* value
std::string MhashVersion();
std::unique_ptr<Hasher> CreateMhashHasher(int type);  // a MHASH_* value
std::string CryptoppVersion();
std::unique_ptr<Hasher> CreateCryptoppHasher(AlgorithmId algorithm);
std::string XxhashVersion();
std::unique_ptr<Hasher> CreateXxhashHasher(AlgorithmId algorithm);  // the four XXH ids

}  // namespace velquist::bench
