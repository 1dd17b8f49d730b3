// Throughput of our algorithms through their public interface, next to whatever reference
// libraries this build found.
//
// Every implementation is fed the way the engine feeds files: Update with 64 KiB chunks, then
// TakeDigest (references: their own init, update per chunk, final). Two regimes are measured:
//
//  - cache-resident: a 1 MiB buffer hashed many times per sample. The engine's chunks arrive
//    from the page cache into a buffer that stays in cache, so this is the speed that counts;
//  - streamed: a 64 MiB buffer hashed once per sample, which adds the cost of pulling every byte
//    from memory. Its ceiling is the memory read bandwidth, measured in the same rounds by a
//    plain summing read of the same buffer.
//
// Shared and virtual machines are noisy in phases of seconds. Timing each implementation in a block
// of its own would hand whole phases to one of them, so every round takes one sample of each
// implementation in turn (starting one further along each round) and the table reports the best
// sample and the median over all rounds. The ratio compares medians, which a single lucky sample
// cannot move.
//
// Before anything is timed, every reference's digest of the buffers must equal ours: a cheap net
// under the algorithms and under the adapters alike.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "algo/algorithm_set.h"
#include "algo/blake2b.h"
#include "algo/blake3.h"
#include "algo/crc.h"
#include "algo/hash_algorithm.h"
#include "algo/md5.h"
#include "algo/ripemd.h"
#include "algo/sha1.h"
#include "algo/sha256.h"
#include "algo/sha3.h"
#include "algo/sha512.h"
#include "algo/xxh.h"
#include "bench/bench_common.h"
#include "bench/cache_speed.h"
#include "bench/hasher.h"
#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kStreamBytes = 64 * kMiB;
// Not a multiple of either block size, so the check also covers the tail that Final folds in.
constexpr size_t kOddBytes = kCacheBytes - 37;

// The default run aims at this many seconds in all; --quick at the second figure.
constexpr double kRunSeconds = 60.0;
constexpr double kQuickRunSeconds = 8.0;
// Long enough for the clock to be exact, short enough to sit inside one phase of the noise.
constexpr double kCacheSampleSeconds = 0.020;
constexpr double kQuickCacheSampleSeconds = 0.005;

const char kUsage[] =
    "usage: velquist_bench_algorithms [--rounds N] [--quick] [--only NAME[,NAME...]] [--check]\n"
    "                                 [--cpu-time]\n"
    "\n"
    "Measures the throughput (MB/s, MB = 2^20 bytes) of each hash algorithm, fed in 64 KiB\n"
    "chunks, on a cache-resident 1 MiB buffer and on a 64 MiB buffer streamed from memory,\n"
    "next to the reference libraries of this build, and the memory read bandwidth.\n"
    "\n"
    "  --rounds N   take N samples of every implementation (default: as many as fit in\n"
    "               about a minute, at least 5)\n"
    "  --quick      shorter samples and a run of a few seconds (at least 3 rounds)\n"
    "  --only LIST  measure only these algorithms, for example --only crc32,sha-256\n"
    "  --check      only compare the digests with the references, time nothing\n"
    "  --cpu-time   time samples by the thread's CPU clock instead of the wall clock, so\n"
    "               that time spent descheduled on a loaded machine does not count\n"
    "\n"
    "Exit status: 0 done, 1 a digest differs from a reference's, 2 bad arguments.\n";

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

bool gThreadCpuClock = false;  // --cpu-time

// The clock of the samples.
double SampleClock() {
    if (gThreadCpuClock) {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }
    return Seconds(Clock::now().time_since_epoch());
}

template <typename T>
std::unique_ptr<HashAlgorithm> Make() {
    return std::make_unique<T>();
}

struct OurAlgorithm {
    std::unique_ptr<HashAlgorithm> (*create)();
    const char* (*kernelName)();
};

const char* NoKernel() { return "-"; }

// Ours, in the order of their ids: the selectable eleven, then those not yet in the algorithm
// table, whose kernels their own modules name.
const OurAlgorithm kOurAlgorithms[] = {
    {&Make<Crc16>, nullptr},
    {&Make<Crc32>, nullptr},
    {&Make<Md5>, nullptr},
    {&Make<Sha1>, nullptr},
    {&Make<Sha256>, nullptr},
    {&Make<Sha384>, nullptr},
    {&Make<Sha512>, nullptr},
    {&Make<Ripemd128>, nullptr},
    {&Make<Ripemd160>, nullptr},
    {&Make<Ripemd256>, nullptr},
    {&Make<Ripemd320>, nullptr},
    {&Make<Sha224>, &Sha256KernelName},
    {&Make<Sha3_224>, &Sha3KernelName},
    {&Make<Sha3_256>, &Sha3KernelName},
    {&Make<Sha3_384>, &Sha3KernelName},
    {&Make<Sha3_512>, &Sha3KernelName},
    {&Make<Blake2b>, &Blake2bKernelName},
    {&Make<Blake3>, &Blake3KernelName},
    {&Make<Xxh32>, &NoKernel},
    {&Make<Xxh64>, &NoKernel},
    {&Make<Xxh3_64>, &Xxh3KernelName},
    {&Make<Xxh128>, &Xxh3KernelName},
};

struct Implementation {
    std::string algorithmName;
    std::string name;          // "velquist" or the reference library
    std::string kernel = "-";  // ours: the block kernel chosen for this machine
    bool ours = false;
    uint32_t digestSize = 0;
    std::unique_ptr<Hasher> hasher;
    int cacheRepeats = 1;       // messages of 1 MiB per cache-resident sample
    double cacheSeconds = 0.0;  // estimated length of one sample of each regime
    double streamSeconds = 0.0;
    std::vector<double> cacheRates;  // MB/s, one per round
    std::vector<double> streamRates;
};

struct Options {
    int rounds = 0;  // 0: as many as fit the time budget
    bool quick = false;
    bool checkOnly = false;
    AlgorithmMask only = ~AlgorithmMask{0};
};

AlgorithmMask ParseAlgorithmList(const std::string& list) {
    AlgorithmMask mask = 0;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string wanted = Normalized(list.substr(start, end - start));
        bool known = false;
        for (const OurAlgorithm& our : kOurAlgorithms) {
            const auto algorithm = our.create();
            if (Normalized(algorithm->GetName(nullptr)) == wanted) {
                mask |= algorithm->GetId();
                known = true;
            }
        }
        if (!known) return -1;
        start = end + 1;
    }
    return mask;
}

// Returns -1 to go on, otherwise the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        std::string value;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--quick") == 0) {
            options.quick = true;
        } else if (std::strcmp(arg, "--check") == 0) {
            options.checkOnly = true;
        } else if (std::strcmp(arg, "--cpu-time") == 0) {
            gThreadCpuClock = true;
        } else if (TakeValue(argc, argv, i, "--rounds", value)) {
            char* end = nullptr;
            const long rounds = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || rounds < 1 || rounds > 100000) {
                std::fprintf(stderr,
                             "velquist_bench_algorithms: --rounds wants a count from 1 "
                             "to 100000\n");
                return 2;
            }
            options.rounds = static_cast<int>(rounds);
        } else if (TakeValue(argc, argv, i, "--only", value)) {
            options.only = ParseAlgorithmList(value);
            if (options.only <= 0) {
                std::fprintf(stderr,
                             "velquist_bench_algorithms: --only wants names from CRC16, CRC32, "
                             "MD5, SHA-1, SHA-256, SHA-384, SHA-512, RIPEMD-128, RIPEMD-160, "
                             "RIPEMD-256, RIPEMD-320, SHA-224, SHA3-224, SHA3-256, SHA3-384, "
                             "SHA3-512, BLAKE2b, BLAKE3, XXH32, XXH64, XXH3-64, XXH128, separated by "
                             "commas\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "velquist_bench_algorithms: unknown argument '%s'\n%s", arg,
                         kUsage);
            return 2;
        }
    }
    return -1;
}

// A plain summing read with independent sums: the rate at which one core pulls the buffer from
// memory, the ceiling for any hash of streamed data.
uint64_t SumWords(const uint8_t* data, size_t length) {
    uint64_t sums[4] = {};
    for (size_t i = 0; i + 32 <= length; i += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t word;
            std::memcpy(&word, data + i + 8 * k, 8);
            sums[k] += word;
        }
    }
    return sums[0] ^ sums[1] ^ sums[2] ^ sums[3];
}

std::string CompilerName() {
#if defined(__clang__)
    std::string name = "clang " __clang_version__;
#elif defined(__GNUC__)
    std::string name = "gcc " __VERSION__;
#else
    std::string name = "an unknown compiler";
#endif
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::vector<Implementation> BuildImplementations(AlgorithmMask only) {
    std::vector<Implementation> implementations;
    for (const OurAlgorithm& our : kOurAlgorithms) {
        auto algorithm = our.create();
        if ((only & algorithm->GetId()) == 0) continue;
        const AlgorithmId id = algorithm->GetId();
        Implementation own;
        own.algorithmName = algorithm->GetName(nullptr);
        own.name = "velquist";
        own.ours = true;
        own.kernel = our.kernelName ? our.kernelName() : FindAlgorithm(id)->kernelName();
        own.digestSize = algorithm->GetDigestSize();
        own.hasher = std::make_unique<VelquistHasher>(std::move(algorithm));
        const std::string algorithmName = own.algorithmName;
        const uint32_t digestSize = own.digestSize;
        implementations.push_back(std::move(own));
        for (const ReferenceAdapter& adapter : ReferenceAdapters()) {
            if (adapter.algorithm != id) continue;
            auto hasher = adapter.create();
            if (hasher == nullptr) {
                std::printf("note: %s offers no %s here; not measured\n", adapter.library,
                            algorithmName.c_str());
                continue;
            }
            Implementation reference;
            reference.algorithmName = algorithmName;
            reference.name = adapter.library;
            reference.digestSize = digestSize;
            reference.hasher = std::move(hasher);
            implementations.push_back(std::move(reference));
        }
    }
    return implementations;
}

void PrintHeader(const Options& options) {
    std::printf("velquist_bench_algorithms: MB/s (MB = 2^20 bytes), Update in 64 KiB chunks\n");
    std::printf("cpu: %s; %ld online; built with %s\n", CpuModel().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), CompilerName().c_str());
    std::string references;
    for (const ReferenceLibrary& library : ReferenceLibraries()) {
        if (!references.empty()) references += ", ";
        references += std::string(library.name) + " " + library.version();
    }
    std::printf("references: %s\n", references.empty() ? "none in this build" : references.c_str());
    PrintBuildNotes();
    if (options.quick) std::printf("note: quick run; short samples, few rounds\n");
    if (gThreadCpuClock) std::printf("note: samples timed by the thread's CPU clock\n");
    std::fflush(stdout);
}

// Hashes each test message with every implementation and compares each reference's digest with
// ours. Also the first pass over the buffers (page faults, caches), and it leaves a first
// estimate of the streamed sample length.
bool CheckDigests(std::vector<Implementation>& implementations, const uint8_t* cache,
                  const uint8_t* stream) {
    struct Message {
        const uint8_t* data;
        size_t length;
    };
    const Message messages[] = {{cache, kCacheBytes}, {cache, kOddBytes}, {stream, kStreamBytes}};
    bool allEqual = true;
    int comparisons = 0;
    for (const Message& message : messages) {
        uint8_t own[HashAlgorithm::kMaxDigestSize] = {};
        for (Implementation& implementation : implementations) {
            uint8_t digest[HashAlgorithm::kMaxDigestSize] = {};
            const double start = SampleClock();
            HashMessage(*implementation.hasher, message.data, message.length, digest);
            if (message.data == stream) implementation.streamSeconds = SampleClock() - start;
            // Ours comes first in each algorithm's group.
            if (implementation.ours) {
                std::memcpy(own, digest, implementation.digestSize);
                continue;
            }
            ++comparisons;
            if (std::memcmp(own, digest, implementation.digestSize) == 0) continue;
            allEqual = false;
            char ownHex[2 * HashAlgorithm::kMaxDigestSize + 1];
            char theirHex[2 * HashAlgorithm::kMaxDigestSize + 1];
            HexEncode(ownHex, own, implementation.digestSize, true);
            HexEncode(theirHex, digest, implementation.digestSize, true);
            std::printf("MISMATCH: %s of %zu bytes: velquist %s, %s %s\n",
                        implementation.algorithmName.c_str(), message.length, ownHex,
                        implementation.name.c_str(), theirHex);
        }
    }
    if (allEqual) {
        if (comparisons == 0) {
            std::printf("digests: no reference for the chosen algorithms; nothing cross-checked\n");
        } else {
            std::printf("digests: %d reference digests of 3 messages equal ours\n", comparisons);
        }
    }
    std::fflush(stdout);
    return allEqual;
}

double BandwidthSample(const uint8_t* stream) {
    const double start = SampleClock();
    const uint64_t sum = SumWords(stream, kStreamBytes);
    const double seconds = SampleClock() - start;
    gSink = static_cast<uint8_t>(sum);
    return seconds;
}

double CacheSample(Implementation& implementation, const uint8_t* cache) {
    return CacheSampleSeconds(*implementation.hasher, cache, implementation.cacheRepeats,
                              &SampleClock);
}

double StreamSample(Implementation& implementation, const uint8_t* stream) {
    uint8_t digest[HashAlgorithm::kMaxDigestSize];
    const double start = SampleClock();
    HashMessage(*implementation.hasher, stream, kStreamBytes, digest);
    const double seconds = SampleClock() - start;
    gSink = digest[0];
    return seconds;
}

// Sizes each implementation's cache-resident sample to the target length.
void Calibrate(std::vector<Implementation>& implementations, const uint8_t* cache,
               double sampleSeconds) {
    for (Implementation& implementation : implementations) {
        implementation.cacheRepeats =
            CalibrateCacheRepeats(*implementation.hasher, cache, sampleSeconds, &SampleClock,
                                  &implementation.cacheSeconds);
    }
}

void RunRounds(std::vector<Implementation>& implementations, const uint8_t* cache,
               const uint8_t* stream, int rounds, std::vector<double>& bandwidthRates) {
    const size_t count = implementations.size();
    for (int round = 0; round < rounds; ++round) {
        ShowProgress(round, rounds);
        // The streamed regime of the last round has pushed the small buffer out of the caches.
        gSink = static_cast<uint8_t>(SumWords(cache, kCacheBytes));
        for (size_t k = 0; k < count; ++k) {
            Implementation& implementation = implementations[(round + k) % count];
            const double seconds = CacheSample(implementation, cache);
            implementation.cacheRates.push_back(
                RateMBps(double(implementation.cacheRepeats) * kCacheBytes, seconds));
        }
        // The bandwidth read takes its turn among the implementations, under the same noise.
        for (size_t k = 0; k <= count; ++k) {
            const size_t index = (round + k) % (count + 1);
            if (index == count) {
                bandwidthRates.push_back(RateMBps(kStreamBytes, BandwidthSample(stream)));
                continue;
            }
            Implementation& implementation = implementations[index];
            implementation.streamRates.push_back(
                RateMBps(kStreamBytes, StreamSample(implementation, stream)));
        }
    }
    ShowProgress(rounds, rounds);
}

void PrintRegime(const char* regime, const std::vector<Implementation>& implementations,
                 std::vector<double> Implementation::*rates) {
    for (size_t first = 0; first < implementations.size();) {
        size_t end = first + 1;
        while (end < implementations.size() && !implementations[end].ours) ++end;
        // [first, end) is one algorithm: ours, then its references.
        const Implementation& own = implementations[first];
        const Implementation* fastest = nullptr;
        double fastestMedian = 0.0;
        for (size_t i = first + 1; i < end; ++i) {
            const double median = Median(implementations[i].*rates);
            if (fastest == nullptr || median > fastestMedian) {
                fastest = &implementations[i];
                fastestMedian = median;
            }
        }
        for (size_t i = first; i < end; ++i) {
            const Implementation& implementation = implementations[i];
            std::printf("%-6s  %-10s  %-10s  %-10s  %10.1f  %11.1f", regime,
                        implementation.algorithmName.c_str(), implementation.name.c_str(),
                        implementation.kernel.c_str(), Best(implementation.*rates),
                        Median(implementation.*rates));
            if (i != first) {
                std::printf("\n");
            } else if (fastest == nullptr || fastestMedian <= 0.0) {
                std::printf("  -\n");
            } else {
                std::printf("  %#.3g (%s)\n", Median(own.*rates) / fastestMedian,
                            fastest->name.c_str());
            }
        }
        first = end;
    }
}

int Run(int argc, char** argv) {
    const auto started = Clock::now();
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;

    PrintHeader(options);
    std::vector<Implementation> implementations = BuildImplementations(options.only);
    uint64_t seed = 0x5EED0F7E1C0DE5ULL;
    const Buffer cache = RandomBuffer(kCacheBytes, seed);
    const Buffer stream = RandomBuffer(kStreamBytes, seed);

    if (!CheckDigests(implementations, cache.get(), stream.get())) {
        std::fprintf(stderr,
                     "velquist_bench_algorithms: digests differ from a reference; "
                     "nothing timed\n");
        return 1;
    }
    if (options.checkOnly) return 0;

    const double sampleSeconds = options.quick ? kQuickCacheSampleSeconds : kCacheSampleSeconds;
    Calibrate(implementations, cache.get(), sampleSeconds);
    int rounds = options.rounds;
    if (rounds == 0) {
        double roundSeconds = BandwidthSample(stream.get());
        for (const Implementation& implementation : implementations) {
            roundSeconds += implementation.cacheSeconds + implementation.streamSeconds;
        }
        const double budget =
            (options.quick ? kQuickRunSeconds : kRunSeconds) - Seconds(Clock::now() - started);
        rounds =
            static_cast<int>(std::clamp(budget / roundSeconds, options.quick ? 3.0 : 5.0, 1000.0));
    }

    std::vector<double> bandwidthRates;
    RunRounds(implementations, cache.get(), stream.get(), rounds, bandwidthRates);

    std::printf(
        "\n%d rounds; a cache sample hashes the 1 MiB buffer as many times as fill "
        "about %.0f ms, a stream sample the 64 MiB buffer once\n",
        rounds, sampleSeconds * 1000);
    std::printf("ratio: our median over the fastest reference's median\n\n");
    std::printf("%-6s  %-10s  %-10s  %-10s  %10s  %11s  %s\n", "regime", "algorithm", "library",
                "kernel", "best MB/s", "median MB/s", "ours/fastest reference");
    PrintRegime("cache", implementations, &Implementation::cacheRates);
    PrintRegime("stream", implementations, &Implementation::streamRates);
    std::printf(
        "\nmemory read bandwidth (summing read of 64 MiB): best %.1f MB/s, median %.1f "
        "MB/s\n",
        Best(bandwidthRates), Median(bandwidthRates));
    std::printf("elapsed: %.1f s\n", Seconds(Clock::now() - started));
    return 0;
}

}  // namespace
}  // namespace velquist::bench

int main(int argc, char** argv) {
    return velquist::bench::Run(argc, argv);
}
