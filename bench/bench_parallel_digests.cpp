// Hashing one large page-cached file with several algorithms at once, on one thread and spread
// over threads, as the hashing worker does it: the read-ahead reader hands 64 KiB chunks to a
// DigestTeam, which takes the digests at the end.
//
// The reference is the same file hashed with the same algorithms on one thread, measured in the
// same run; every figure is a ratio against it. Two clocks are kept per sample:
//
//  - wall time, which is what a user waits for but on a shared machine also counts the time
//    other processes held the cores;
//  - the processor time of the busiest thread of the run (every thread's own clock),
//    which a quiet machine would turn into wall time: the dearest share bounds a spread run.
//
// A spread run is also shown with smaller and larger batches than the default, since each batch
// costs a hand-over between threads; and one algorithm alone is run at one thread and at the
// default, where the team must not cost anything.
//
// Rounds take one sample of every configuration in turn, starting one further along each round,
// so that a noisy phase of a shared machine falls on all of them alike; tables show medians and
// bests over the rounds.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "algo/algorithm_id.h"
#include "algo/algorithm_set.h"
#include "bench/bench_common.h"
#include "bench/cache_speed.h"
#include "engine/cost_partition.h"
#include "engine/digest_team.h"
#include "platform/file_info.h"
#include "platform/read_ahead_reader.h"

#ifndef VELQUIST_BENCH_SCRATCH_DIR
#define VELQUIST_BENCH_SCRATCH_DIR "."
#endif

namespace velquist::bench {
namespace {

const char kUsage[] =
    "usage: velquist_bench_parallel_digests [--rounds N] [--size MiB] [--threads N] [--quick]\n"
    "                                       [--dir FOLDER]\n"
    "\n"
    "Hashes one page-cached file of pseudo-random bytes with all eleven algorithms on one\n"
    "thread and spread over threads (MB/s, MB = 2^20 bytes), and with SHA-256 and CRC-32 alone.\n"
    "\n"
    "  --rounds N   samples of every configuration (default 3)\n"
    "  --size MiB   size of the file (default 1024)\n"
    "  --threads N  threads of the spread runs (default 2)\n"
    "  --quick      a smoke run: 32 MiB, 1 round, no batch-size variants\n"
    "  --dir FOLDER where the scratch file goes (default: under the build folder)\n"
    "\n"
    "Exit status: 0 done, 1 a run failed or gave other digests than the one-thread run,\n"
    "2 bad arguments or no scratch space.\n";

struct Options {
    int rounds = 0;
    uint64_t sizeMiB = 0;
    int threads = 2;
    bool quick = false;
    std::string dir = VELQUIST_BENCH_SCRATCH_DIR;
};

struct Config {
    std::string name;
    AlgorithmMask mask;
    int threads;       // as DigestTeam takes it: 0 one per processor
    size_t batchSize;  // 0: the default
    int reference;     // index of the configuration this one is held against; -1: itself
};

struct Sample {
    double wall = 0.0;
    double busiest = 0.0;  // processor seconds of the busiest thread
    double total = 0.0;    // processor seconds of all threads
};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Processor seconds of every thread of the process, by thread id. A thread's clock id is formed
// from its id as the kernel defines it for threads of the calling process (per-thread, scheduler
// clock): exact to the nanosecond, unlike the tick-updated figures of /proc.
std::map<long, double> ThreadTimes() {
    std::map<long, double> times;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return times;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const long thread = std::atol(entry->d_name);
        const clockid_t clock = static_cast<clockid_t>((~thread) * 8 + 6);
        timespec now{};
        if (clock_gettime(clock, &now) == 0) {
            times[thread] =
                static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
        }
    }
    closedir(tasks);
    return times;
}

class ScratchFile {
public:
    ~ScratchFile() {
        if (!path.empty()) unlink(path.c_str());
    }

    bool Make(const std::string& folder, uint64_t size) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        std::string name = folder + "/parallel-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            std::fprintf(stderr,
                         "velquist_bench_parallel_digests: cannot create a file in %s: %s\n",
                         folder.c_str(), std::strerror(errno));
            return false;
        }
        path = name;
        Buffer block = AlignedBuffer(4 * kMiB);
        uint64_t seed = 0x5EED0F7E1C0DE5ULL;
        for (uint64_t written = 0; written < size;) {
            const size_t length = static_cast<size_t>(std::min<uint64_t>(4 * kMiB, size - written));
            FillRandom(block.get(), length, seed);
            for (size_t at = 0; at < length;) {
                const ssize_t put = write(fd, block.get() + at, length - at);
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) {
                    std::fprintf(stderr, "velquist_bench_parallel_digests: cannot write %s: %s\n",
                                 path.c_str(), std::strerror(errno));
                    close(fd);
                    return false;
                }
                at += static_cast<size_t>(put);
            }
            written += length;
        }
        close(fd);
        return true;
    }

    // The share of the file's pages in the page cache after reading it once.
    double Warm(uint64_t size) const {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0.0;
        Buffer buffer = AlignedBuffer(4 * kMiB);
        while (read(fd, buffer.get(), 4 * kMiB) > 0) {
        }
        double share = 0.0;
        const long page = sysconf(_SC_PAGESIZE);
        void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED && page > 0) {
            const size_t pages = (size + static_cast<size_t>(page) - 1) / static_cast<size_t>(page);
            std::vector<unsigned char> resident(pages);
            if (mincore(map, size, resident.data()) == 0) {
                size_t count = 0;
                for (unsigned char flag : resident) count += flag & 1;
                share = double(count) / double(pages);
            }
            munmap(map, size);
        }
        close(fd);
        return share;
    }

    std::string path;
};

// One run over the file as the hashing worker makes it; false after printing what went wrong.
bool HashFile(const std::string& path, const Config& config, std::vector<uint8_t>& record,
              Sample& sample) {
    DigestLayout layout;
    layout.Build(config.mask);
    DigestTeam::Tuning tuning;
    if (config.batchSize != 0) tuning.batchSize = config.batchSize;

    const std::map<long, double> before = ThreadTimes();
    const double start = Now();
    DigestTeam team(layout, config.threads, tuning);
    ReadAheadReader reader;
    if (const int error = reader.Open(path.c_str(), false); error != 0) {
        std::fprintf(stderr, "velquist_bench_parallel_digests: cannot open %s: %s\n", path.c_str(),
                     std::strerror(error));
        return false;
    }
    uint64_t size = 0;
    LocalTime time;
    reader.GetSizeAndTime(&size, &time);
    reader.Expect(size);
    uint64_t remaining = size;
    while (remaining > 0) {
        const uint8_t* data = nullptr;
        size_t length = 0;
        if (const int error = reader.ReadChunk(&data, &length); error != 0 || length == 0) {
            std::fprintf(stderr, "velquist_bench_parallel_digests: reading %s failed: %s\n",
                         path.c_str(), std::strerror(error));
            return false;
        }
        team.Update(data, length);
        remaining -= std::min<uint64_t>(remaining, length);
    }
    reader.Close();
    record.assign(static_cast<size_t>(layout.total), 0);
    team.TakeDigests(record.data());
    sample.wall = Now() - start;
    // Before the team goes: its helpers' times leave with them.
    const std::map<long, double> after = ThreadTimes();
    sample.busiest = 0.0;
    sample.total = 0.0;
    for (const auto& [thread, seconds] : after) {
        const auto earlier = before.find(thread);
        const double spent = seconds - (earlier != before.end() ? earlier->second : 0.0);
        sample.busiest = std::max(sample.busiest, spent);
        sample.total += spent;
    }
    return true;
}

std::string NamesOf(AlgorithmMask mask) {
    std::string names;
    for (const AlgorithmDescriptor& descriptor : kAlgorithms) {
        if ((mask & descriptor.id) == 0) continue;
        if (!names.empty()) names += ' ';
        names += descriptor.label;
    }
    return names.empty() ? "(reading only)" : names;
}

void PrintPartition(int threads) {
    DigestLayout layout;
    layout.Build(kAllAlgorithms);
    const DigestTeam team(layout, threads);
    const std::vector<CostShare>& shares = team.Shares();
    double total = 0.0;
    for (const CostShare& share : shares) total += share.cost;
    std::printf(
        "partition of all eleven at --threads %d (%zu share%s; thread 0 also reads and "
        "copies, %.3f ns/byte):\n",
        threads, shares.size(), shares.size() == 1 ? "" : "s", 2.0 * MeasuredCopyCostPerByte());
    for (size_t i = 0; i < shares.size(); ++i) {
        std::printf("  thread %zu: %5.2f ns/byte, %4.1f %% of the work: %s\n", i, shares[i].cost,
                    total > 0 ? 100.0 * shares[i].cost / total : 0.0,
                    NamesOf(shares[i].algorithms).c_str());
    }
}

void PrintCosts() {
    const std::array<double, kAlgorithmCount>& costs = MeasuredCostPerByte();
    std::printf("measured cost per byte (processor time in cache, the cheapest of 7 samples):\n");
    double sum = 0.0;
    for (const AlgorithmDescriptor& descriptor : kAlgorithms) {
        const double cost = costs[BitIndexOf(descriptor.id)];
        sum += cost;
        std::printf("  %-10s %6.3f ns/byte  (%6.0f MB/s)\n", descriptor.label, cost,
                    1e9 / cost / double(kMiB));
    }
    std::printf("  all eleven %6.3f ns/byte  (%6.0f MB/s on one thread)\n", sum,
                1e9 / sum / double(kMiB));
}

int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--quick") {
            options.quick = true;
        } else if (TakeValue(argc, argv, i, "--rounds", value)) {
            options.rounds = std::atoi(value.c_str());
            if (options.rounds < 1 || options.rounds > 1000) return 2;
        } else if (TakeValue(argc, argv, i, "--size", value)) {
            options.sizeMiB = std::strtoull(value.c_str(), nullptr, 10);
            if (options.sizeMiB < 1 || options.sizeMiB > (1u << 20)) return 2;
        } else if (TakeValue(argc, argv, i, "--threads", value)) {
            options.threads = std::atoi(value.c_str());
            if (options.threads < 2 || options.threads > 256) return 2;
        } else if (TakeValue(argc, argv, i, "--dir", value) && !value.empty()) {
            options.dir = value;
        } else {
            return 2;
        }
    }
    if (options.rounds == 0) options.rounds = options.quick ? 1 : 3;
    if (options.sizeMiB == 0) options.sizeMiB = options.quick ? 32 : 1024;
    return -1;
}

int Run(int argc, char** argv) {
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0) {
        if (status == 2)
            std::fprintf(stderr, "velquist_bench_parallel_digests: bad arguments\n%s", kUsage);
        return status;
    }
    const uint64_t size = options.sizeMiB * kMiB;
    const std::string threads = std::to_string(options.threads);
    std::vector<Config> configs = {
        {"all eleven, 1 thread", kAllAlgorithms, 1, 0, -1},
        {"all eleven, " + threads + " threads", kAllAlgorithms, options.threads, 0, 0},
    };
    if (!options.quick) {
        configs.push_back(
            {"  same, 64 KiB batches", kAllAlgorithms, options.threads, 64 * 1024, 0});
        configs.push_back({"  same, 1 MiB batches", kAllAlgorithms, options.threads, kMiB, 0});
    }
    const int sha = static_cast<int>(configs.size());
    configs.push_back({"SHA-256, 1 thread", AlgoSha256, 1, 0, -1});
    configs.push_back({"SHA-256, default threads", AlgoSha256, 0, 0, sha});
    const int crc = static_cast<int>(configs.size());
    configs.push_back({"CRC-32, 1 thread", AlgoCrc32, 1, 0, -1});
    configs.push_back({"CRC-32, default threads", AlgoCrc32, 0, 0, crc});

    std::printf("velquist_bench_parallel_digests: %s, %d processors, load %s\n", CpuModel().c_str(),
                DigestTeam::ProcessorCount(), [] {
                    static std::string load;
                    std::ifstream("/proc/loadavg") >> load;
                    return load.c_str();
                }());
    PrintBuildNotes();
    PrintCosts();
    PrintPartition(options.threads);

    ScratchFile file;
    if (!file.Make(options.dir, size)) return 2;
    const double resident = file.Warm(size);
    std::printf("file: %llu MiB, %.1f %% in the page cache; %d round%s\n\n",
                static_cast<unsigned long long>(options.sizeMiB), resident * 100, options.rounds,
                options.rounds == 1 ? "" : "s");

    std::vector<std::vector<Sample>> samples(configs.size());
    std::vector<std::vector<uint8_t>> firstRecords(configs.size());
    bool good = true;
    for (int round = 0; round < options.rounds; ++round) {
        ShowProgress(round, options.rounds);
        for (size_t k = 0; k < configs.size(); ++k) {
            const size_t c = (k + static_cast<size_t>(round)) % configs.size();
            std::vector<uint8_t> record;
            Sample sample;
            if (!HashFile(file.path, configs[c], record, sample)) return 1;
            samples[c].push_back(sample);
            if (firstRecords[c].empty()) firstRecords[c] = record;
            if (record != firstRecords[c]) good = false;
        }
    }
    ShowProgress(options.rounds, options.rounds);
    for (size_t c = 0; c < configs.size(); ++c) {
        const int reference = configs[c].reference;
        if (reference >= 0 && firstRecords[c] != firstRecords[static_cast<size_t>(reference)]) {
            std::fprintf(stderr, "velquist_bench_parallel_digests: %s gave other digests than %s\n",
                         configs[c].name.c_str(),
                         configs[static_cast<size_t>(reference)].name.c_str());
            good = false;
        }
    }

    const auto rates = [&](size_t c, double Sample::*clock) {
        std::vector<double> values;
        for (const Sample& sample : samples[c])
            values.push_back(RateMBps(double(size), sample.*clock));
        return values;
    };
    std::printf("%-28s %9s %9s %7s | %9s %7s | %8s\n", "", "wall MB/s", "best", "ratio", "busiest",
                "ratio", "CPU s");
    std::printf("%-28s %9s %9s %7s | %9s %7s | %8s\n", "", "median", "", "median", "thr MB/s", "",
                "median");
    for (size_t c = 0; c < configs.size(); ++c) {
        const int reference = configs[c].reference;
        const size_t r = reference >= 0 ? static_cast<size_t>(reference) : c;
        const double wall = Median(rates(c, &Sample::wall));
        const double busiest = Median(rates(c, &Sample::busiest));
        std::vector<double> cpu;
        for (const Sample& sample : samples[c]) cpu.push_back(sample.total);
        std::printf("%-28s %9.1f %9.1f %7.3f | %9.1f %7.3f | %8.2f\n", configs[c].name.c_str(),
                    wall, Best(rates(c, &Sample::wall)), wall / Median(rates(r, &Sample::wall)),
                    busiest, busiest / Median(rates(r, &Sample::busiest)), Median(cpu));
    }
    std::printf(
        "\nratio: against the one-thread run of the same algorithms in this run; "
        "busiest: the file's size over the processor time of the busiest thread\n");
    if (!good) std::printf("DIGESTS DIFFER\n");
    return good ? 0 : 1;
}

}  // namespace
}  // namespace velquist::bench

int main(int argc, char** argv) {
    return velquist::bench::Run(argc, argv);
}
