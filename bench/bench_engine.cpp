// Throughput of whole batch jobs through the engine, on one large file in the page cache.
//
// A job runs as a front end runs it: settings, HashEngine, a message queue, PrepareBatchList,
// StartBatch, wait for WM_APP_HASH_DONE, JoinHashing, ClearAll, with WinCRC lists written to the
// scratch folder. Its speed is held against what bounds it:
//
//  - each algorithm's speed on a cache-resident 1 MiB buffer (as velquist_bench_algorithms
//    measures it): no job can hash faster than its algorithm;
//  - the speed of `cat file > /dev/null`, a plain reader of the same page-cached file: no job
//    can read faster than the page cache hands the bytes out (with --no-buffering, a direct
//    read of the file by `dd iflag=direct` takes this place, since the cache is bypassed);
//  - for the job of all eleven algorithms, their combined rate on one core, 1 / sum(1/speed_i):
//    what one thread reaches feeding every chunk to all of them in turn. The engine spreads them
//    over the processors (velquist_bench_parallel_digests measures that), so on a machine of
//    several cores this job should pass its bound by far.
//
// A job reaching 0.9 of its bound passes: reading the file then costs the job little beyond the
// unavoidable.
//
// The machine may be shared and noisy in phases of seconds, so every round takes one sample of
// every job and every reference in turn, starting one further along each round, and the table
// compares medians over the rounds measured in the same run.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "algo/algorithm_id.h"
#include "algo/algorithm_set.h"
#include "algo/hash_algorithm.h"
#include "settings/app_settings.h"
#include "bench/bench_common.h"
#include "bench/cache_speed.h"
#include "engine/app_messages.h"
#include "engine/hash_engine.h"
#include "settings/list_format.h"
#include "platform/message_target.h"

#ifndef VELQUIST_BENCH_SCRATCH_DIR
#define VELQUIST_BENCH_SCRATCH_DIR "."
#endif

extern char** environ;

namespace velquist::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTarget = 0.9;
constexpr double kCacheSampleSeconds = 0.100;
constexpr double kQuickCacheSampleSeconds = 0.020;
constexpr long kTmpfsMagic = 0x01021994;
// Written and hashed in blocks of this size when the file is made.
constexpr size_t kMakeBlock = 4 * kMiB;

const char kUsage[] =
    "usage: velquist_bench_engine [--rounds N] [--size MiB] [--no-buffering] [--quick]\n"
    "                             [--only JOB[,JOB...]] [--dir FOLDER] [--keep]\n"
    "\n"
    "Measures batch jobs through the engine (MB/s, MB = 2^20 bytes) on one page-cached file of\n"
    "pseudo-random bytes, next to each algorithm's in-cache speed and the speed of cat.\n"
    "\n"
    "  --rounds N      samples of every job and reference (default 5)\n"
    "  --size MiB      size of the file (default 1024)\n"
    "  --no-buffering  jobs read with FileAccessNoBuffering (O_DIRECT); the read reference is\n"
    "                  then dd iflag=direct bs=1M\n"
    "  --quick         a smoke run: 64 MiB, 2 rounds, short in-cache samples\n"
    "  --only LIST     jobs to run: crc32, md5, sha256, sha512, ripemd160, all\n"
    "  --dir FOLDER    where the scratch folder goes (default: under the build folder)\n"
    "  --keep          leave the scratch folder with the file and the lists behind\n"
    "\n"
    "Exit status: 0 done (whatever the targets say), 1 a job failed or gave a wrong digest,\n"
    "2 bad arguments or no scratch space.\n";

struct JobKind {
    const char* name;
    const char* key;  // for --only
    AlgorithmMask mask;
};

const JobKind kJobs[] = {
    {"CRC-32", "crc32", AlgoCrc32},
    {"MD5", "md5", AlgoMd5},
    {"SHA-256", "sha256", AlgoSha256},
    {"SHA-512", "sha512", AlgoSha512},
    {"RIPEMD-160", "ripemd160", AlgoRipemd160},
    {"all eleven", "all", kAllAlgorithms},
};
constexpr size_t kJobCount = std::size(kJobs);

struct Options {
    int rounds = 0;        // 0: the default of the mode
    uint64_t sizeMiB = 0;  // 0: the default of the mode
    bool noBuffering = false;
    bool quick = false;
    bool keep = false;
    std::string dir;
    std::array<bool, kJobCount> jobs{};
};

double Now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

bool ParseCount(const std::string& text, long low, long high, long* value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

bool ParseJobs(const std::string& list, std::array<bool, kJobCount>& jobs) {
    jobs.fill(false);
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string wanted = Normalized(list.substr(start, end - start));
        bool known = false;
        for (size_t i = 0; i < kJobCount; ++i) {
            if (wanted == kJobs[i].key || wanted == Normalized(kJobs[i].name)) {
                jobs[i] = true;
                known = true;
            }
        }
        if (!known) return false;
        start = end + 1;
    }
    return true;
}

// Returns -1 to go on, otherwise the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
    options.jobs.fill(true);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        long number = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--no-buffering") {
            options.noBuffering = true;
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (TakeValue(argc, argv, i, "--rounds", value)) {
            if (!ParseCount(value, 1, 1000, &number)) {
                std::fprintf(stderr, "velquist_bench_engine: --rounds wants 1 to 1000\n");
                return 2;
            }
            options.rounds = static_cast<int>(number);
        } else if (TakeValue(argc, argv, i, "--size", value)) {
            if (!ParseCount(value, 1, 1 << 20, &number)) {
                std::fprintf(stderr, "velquist_bench_engine: --size wants MiB from 1 to 1048576\n");
                return 2;
            }
            options.sizeMiB = static_cast<uint64_t>(number);
        } else if (TakeValue(argc, argv, i, "--only", value)) {
            if (!ParseJobs(value, options.jobs)) {
                std::fprintf(stderr,
                             "velquist_bench_engine: --only wants jobs from crc32, md5, sha256, "
                             "sha512, ripemd160, all, separated by commas\n");
                return 2;
            }
        } else if (TakeValue(argc, argv, i, "--dir", value)) {
            if (value.empty()) {
                std::fprintf(stderr, "velquist_bench_engine: --dir wants a folder\n");
                return 2;
            }
            options.dir = value;
        } else {
            std::fprintf(stderr, "velquist_bench_engine: unknown argument '%s'\n%s", arg.c_str(),
                         kUsage);
            return 2;
        }
    }
    if (options.rounds == 0) options.rounds = options.quick ? 2 : 5;
    if (options.sizeMiB == 0) options.sizeMiB = options.quick ? 64 : 1024;
    return -1;
}

std::string LoadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five, fifteen;
    loadavg >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The scratch folder with the test file and the lists; removed at the end unless kept.
class Scratch {
public:
    ~Scratch() {
        if (folder.empty()) return;
        if (keep) {
            std::printf("kept: %s\n", folder.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Makes the folder under base and a file of size bytes in it, and computes the digests of
    // the file for the algorithms of mask on the way. Returns false with a message on failure.
    bool Make(const std::string& base, uint64_t size, AlgorithmMask mask, bool keepFolder) {
        keep = keepFolder;
        std::error_code error;
        std::filesystem::create_directories(base, error);
        std::string name = base + "/engine-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) {
            std::fprintf(stderr, "velquist_bench_engine: cannot make a folder under %s: %s\n",
                         base.c_str(), std::strerror(errno));
            return false;
        }
        folder = name;
        file = folder + "/data.bin";
        outputFolder = folder + "/lists";
        std::filesystem::create_directories(outputFolder, error);

        struct statfs system {};
        if (statfs(folder.c_str(), &system) == 0 && system.f_type == kTmpfsMagic) {
            onTmpfs = true;
        }
        struct statvfs space {};
        if (statvfs(folder.c_str(), &space) == 0) {
            const uint64_t free = uint64_t{space.f_bavail} * space.f_frsize;
            if (free < size + 64 * kMiB) {
                std::fprintf(stderr,
                             "velquist_bench_engine: %s has %llu MiB free, the file needs "
                             "%llu MiB\n",
                             folder.c_str(), static_cast<unsigned long long>(free / kMiB),
                             static_cast<unsigned long long>(size / kMiB));
                return false;
            }
        }
        return Write(size, mask);
    }

    // Reads the whole file once, so that it sits in the page cache, and returns the share of
    // its pages that are resident afterwards.
    double Warm(uint64_t size) const {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0.0;
        Buffer buffer = AlignedBuffer(kMakeBlock);
        while (read(fd, buffer.get(), kMakeBlock) > 0) {
        }
        double share = 0.0;
        const long page = sysconf(_SC_PAGESIZE);
        void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED && page > 0) {
            const size_t pages = (size + page - 1) / page;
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

    std::string folder;
    std::string file;
    std::string outputFolder;
    bool onTmpfs = false;
    // Upper-case hex digest per algorithm bit of the mask given to Make.
    std::array<std::string, kAlgorithmCount> digests;

private:
    bool Write(uint64_t size, AlgorithmMask mask) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "velquist_bench_engine: cannot create %s: %s\n", file.c_str(),
                         std::strerror(errno));
            return false;
        }
        std::vector<std::unique_ptr<HashAlgorithm>> algorithms;
        for (const AlgorithmDescriptor& descriptor : kAlgorithms) {
            if ((mask & descriptor.id) != 0) algorithms.push_back(descriptor.create());
        }
        Buffer block = AlignedBuffer(kMakeBlock);
        uint64_t seed = 0x5EED0F7E1C0DE5ULL;
        for (uint64_t written = 0; written < size;) {
            const size_t length =
                static_cast<size_t>(std::min<uint64_t>(kMakeBlock, size - written));
            FillRandom(block.get(), length, seed);
            for (auto& algorithm : algorithms) {
                for (size_t at = 0; at < length; at += kChunkSize) {
                    algorithm->Update(block.get() + at,
                                      static_cast<uint32_t>(std::min(kChunkSize, length - at)));
                }
            }
            for (size_t at = 0; at < length;) {
                const ssize_t put = write(fd, block.get() + at, length - at);
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) {
                    std::fprintf(stderr, "velquist_bench_engine: cannot write %s: %s\n",
                                 file.c_str(), std::strerror(errno));
                    close(fd);
                    return false;
                }
                at += static_cast<size_t>(put);
            }
            written += length;
        }
        // On disk before anything is timed: no job meets write-back, and direct reads find the
        // bytes on the device.
        fsync(fd);
        close(fd);
        for (auto& algorithm : algorithms) {
            uint8_t digest[HashAlgorithm::kMaxDigestSize];
            const uint32_t digestSize = algorithm->GetDigestSize();
            algorithm->TakeDigest(digest);
            char hex[2 * HashAlgorithm::kMaxDigestSize + 1];
            HexEncode(hex, digest, digestSize, false);
            digests[BitIndexOf(algorithm->GetId())] = hex;
        }
        return true;
    }

    bool keep = false;
};

// One program over the file with its output thrown away; returns its wall time in seconds, or
// a negative value when it could not run or failed.
double TimeProgram(std::vector<std::string> arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const double start = Now();
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "velquist_bench_engine: cannot run %s: %s\n", argv[0],
                     std::strerror(error));
        return -1.0;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = Now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "velquist_bench_engine: %s failed\n", argv[0]);
        return -1.0;
    }
    return seconds;
}

// Runs batch jobs the way a front end does.
class EngineDriver {
public:
    EngineDriver(const Scratch& scratch, bool noBuffering) : scratch(scratch) {
        engine.SetOwner(settings);
        engine.SetMessageTarget(&target);
        settings.SetListFormats(kListWinCrc);
        settings.FileAccessNoBuffering = noBuffering ? 1 : 0;
        settings.Subfolder = 0;
        engine.PrepareBatchList();
    }
    ~EngineDriver() { engine.ReleaseBatchList(); }
    EngineDriver(const EngineDriver&) = delete;
    EngineDriver& operator=(const EngineDriver&) = delete;

    // One job over the file; returns its seconds from the start to WM_APP_HASH_DONE, or a
    // negative value after printing what went wrong (an error, a wrong digest, missing lists).
    double Run(const JobKind& job) {
        settings.SetAlgorithmsFromMask(job.mask);
        settings.inputPaths = {scratch.file};
        settings.outputPath = scratch.outputFolder + "/list.txt";

        const double start = Now();
        if (const int error = engine.StartBatch(); error != 0) {
            std::fprintf(stderr, "velquist_bench_engine: the hashing thread did not start: %s\n",
                         std::strerror(error));
            return -1.0;
        }
        PostedMessage message;
        do {
            target.Take(&message);
        } while (message.message != WM_APP_HASH_DONE);
        const double seconds = Now() - start;
        engine.JoinHashing();
        const bool good = Check(job);
        engine.ClearAll();
        return good ? seconds : -1.0;
    }

private:
    bool Check(const JobKind& job) {
        if (engine.HasError()) {
            std::fprintf(stderr, "velquist_bench_engine: %s job failed: %s\n", job.name,
                         engine.LastErrorText().c_str());
            return false;
        }
        int algorithms = 0;
        for (const AlgorithmDescriptor& descriptor : kAlgorithms) {
            algorithms += (job.mask & descriptor.id) != 0 ? 1 : 0;
        }
        if (engine.WrittenLists().size() != static_cast<size_t>(algorithms)) {
            std::fprintf(stderr, "velquist_bench_engine: %s job wrote %zu lists, not %d\n",
                         job.name, engine.WrittenLists().size(), algorithms);
            return false;
        }
        BatchEntryList& list = engine.BatchList();
        const FileEntry* entry = list.FirstInserted();
        if (entry == nullptr) {
            std::fprintf(stderr, "velquist_bench_engine: %s job lost its entry\n", job.name);
            return false;
        }
        bool good = true;
        for (const AlgorithmDescriptor& descriptor : kAlgorithms) {
            if ((job.mask & descriptor.id) == 0) continue;
            char text[2 * HashAlgorithm::kMaxDigestSize + 1] = {};
            list.layout.RenderDigestHex(entry->digests, text, descriptor.id);
            const std::string& expected = scratch.digests[BitIndexOf(descriptor.id)];
            if (Upper(text) != Upper(expected)) {
                std::fprintf(stderr, "velquist_bench_engine: %s job: %s is %s, expected %s\n",
                             job.name, descriptor.name, text, expected.c_str());
                good = false;
            }
        }
        return good;
    }

    const Scratch& scratch;
    AppSettings settings;
    QueueMessageTarget target;
    HashEngine engine;
};

struct Series {
    std::vector<double> rates;  // MB/s, one per round
    double Median() const { return bench::Median(rates); }
    double Best() const { return bench::Best(rates); }
};

struct CacheReference {
    const AlgorithmDescriptor* descriptor;
    std::unique_ptr<Hasher> hasher;
    int repeats = 1;
    Series series;
};

// What one round samples, in the order of the first round.
struct Item {
    enum Kind { kJob, kCache, kRead } kind;
    size_t index;
};

int Run(int argc, char** argv) {
    const double started = Now();
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;
    const uint64_t size = options.sizeMiB * kMiB;

    std::vector<size_t> jobs;
    AlgorithmMask needed = 0;
    for (size_t i = 0; i < kJobCount; ++i) {
        if (!options.jobs[i]) continue;
        jobs.push_back(i);
        needed |= kJobs[i].mask;
    }

    std::printf("velquist_bench_engine: batch jobs through the engine, MB/s (MB = 2^20 bytes)\n");
    std::printf("cpu: %s; %ld online; load average %s\n", CpuModel().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), LoadAverage().c_str());
    PrintBuildNotes();

    Scratch scratch;
    const std::string base = options.dir.empty() ? VELQUIST_BENCH_SCRATCH_DIR : options.dir;
    if (!scratch.Make(base, size, needed, options.keep)) return 2;
    const double resident = scratch.Warm(size);
    std::printf("file: %s, %llu MiB, %.1f%% in the page cache; reads %s\n", scratch.file.c_str(),
                static_cast<unsigned long long>(options.sizeMiB), resident * 100,
                options.noBuffering ? "with O_DIRECT (FileAccessNoBuffering)" : "buffered");
    if (scratch.onTmpfs) {
        std::printf(
            "note: the scratch folder is on tmpfs: the file lives in memory and O_DIRECT falls "
            "back to buffered reads there; use --dir for a disk-backed folder\n");
    }
    if (resident < 0.99 && !scratch.onTmpfs) {
        std::printf("note: the file is not all in the page cache; jobs also wait for the disk\n");
    }
    std::fflush(stdout);

    EngineDriver driver(scratch, options.noBuffering);
    std::vector<Series> jobSeries(kJobCount);

    // Every algorithm's in-cache speed when the job of all eleven runs, for their combined rate.
    const double sampleSeconds = options.quick ? kQuickCacheSampleSeconds : kCacheSampleSeconds;
    uint64_t seed = 0xCAC4E5EEDULL;
    const Buffer cache = RandomBuffer(kCacheBytes, seed);
    std::vector<CacheReference> cacheReferences;
    for (const AlgorithmDescriptor& descriptor : kAlgorithms) {
        if ((needed & descriptor.id) == 0) continue;
        CacheReference reference;
        reference.descriptor = &descriptor;
        reference.hasher = std::make_unique<VelquistHasher>(descriptor.create());
        reference.repeats =
            CalibrateCacheRepeats(*reference.hasher, cache.get(), sampleSeconds, &Now, nullptr);
        cacheReferences.push_back(std::move(reference));
    }

    // The plain reader of the file: cat through the page cache, or dd around it.
    std::vector<std::string> readCommand = {"cat", scratch.file};
    std::string readName = "cat";
    if (options.noBuffering) {
        readCommand = {"dd",    "if=" + scratch.file, "of=/dev/null",
                       "bs=1M", "iflag=direct",       "status=none"};
        readName = "dd direct";
    }
    Series readSeries;
    std::vector<double> combined;  // per round, when every algorithm is sampled

    std::vector<Item> items;
    for (size_t job : jobs) items.push_back({Item::kJob, job});
    for (size_t i = 0; i < cacheReferences.size(); ++i) items.push_back({Item::kCache, i});
    items.push_back({Item::kRead, 0});

    bool failed = false;
    for (int round = 0; round < options.rounds && !failed; ++round) {
        ShowProgress(round, options.rounds);
        for (size_t k = 0; k < items.size() && !failed; ++k) {
            const Item& item = items[(round + k) % items.size()];
            switch (item.kind) {
                case Item::kJob: {
                    const double seconds = driver.Run(kJobs[item.index]);
                    if (seconds < 0) {
                        failed = true;
                        break;
                    }
                    jobSeries[item.index].rates.push_back(RateMBps(double(size), seconds));
                    break;
                }
                case Item::kCache: {
                    CacheReference& reference = cacheReferences[item.index];
                    const double seconds =
                        CacheSampleSeconds(*reference.hasher, cache.get(), reference.repeats, &Now);
                    reference.series.rates.push_back(
                        RateMBps(double(reference.repeats) * kCacheBytes, seconds));
                    break;
                }
                case Item::kRead: {
                    const double seconds = TimeProgram(readCommand);
                    if (seconds < 0) {
                        failed = true;
                        break;
                    }
                    readSeries.rates.push_back(RateMBps(double(size), seconds));
                    break;
                }
            }
        }
        if (cacheReferences.size() == kAlgorithmCount && !failed) {
            double secondsPerMiB = 0.0;
            for (const CacheReference& reference : cacheReferences) {
                secondsPerMiB += 1.0 / reference.series.rates.back();
            }
            combined.push_back(1.0 / secondsPerMiB);
        }
    }
    ShowProgress(options.rounds, options.rounds);
    if (failed) return 1;

    auto cacheMedian = [&](AlgorithmId id) {
        for (const CacheReference& reference : cacheReferences) {
            if (reference.descriptor->id == id) return reference.series.Median();
        }
        return 0.0;
    };

    std::printf("\n%d rounds, medians over the rounds; a job hashes the whole file once\n\n",
                options.rounds);
    std::printf("references (MB/s)          median      best\n");
    for (const CacheReference& reference : cacheReferences) {
        std::printf("in-cache %-16s %9.1f %9.1f\n", reference.descriptor->name,
                    reference.series.Median(), reference.series.Best());
    }
    std::printf("%-25s %9.1f %9.1f\n", readName.c_str(), readSeries.Median(), readSeries.Best());
    if (!combined.empty()) {
        std::printf("%-25s %9.1f %9.1f\n", "combined rate of eleven", Median(combined),
                    Best(combined));
    }

    std::printf("\n| job | MB/s median | best | reference MB/s | ratio | target | result |\n");
    std::printf("|---|---:|---:|---|---:|---:|---|\n");
    int failures = 0;
    for (size_t job : jobs) {
        const JobKind& kind = kJobs[job];
        double reference = 0.0;
        std::string source;
        if (kind.mask == kAllAlgorithms) {
            reference = Median(combined);
            source = "combined";
        } else {
            const double own = cacheMedian(static_cast<AlgorithmId>(kind.mask));
            const double read = readSeries.Median();
            reference = std::min(own, read);
            source = own <= read ? "in-cache" : readName;
        }
        const double ratio = reference > 0 ? jobSeries[job].Median() / reference : 0.0;
        const bool pass = ratio >= kTarget;
        failures += pass ? 0 : 1;
        std::printf("| %s | %.1f | %.1f | %.1f (%s) | %.3f | %.2f | %s |\n", kind.name,
                    jobSeries[job].Median(), jobSeries[job].Best(), reference, source.c_str(),
                    ratio, kTarget, pass ? "PASS" : "FAIL");
    }
    std::printf("\n%s; load average %s; elapsed %.1f s\n",
                failures == 0 ? "every job reached its target"
                              : (std::to_string(failures) + " job(s) below target").c_str(),
                LoadAverage().c_str(), Now() - started);
    std::fflush(stdout);
    return 0;
}

}  // namespace
}  // namespace velquist::bench

int main(int argc, char** argv) {
    return velquist::bench::Run(argc, argv);
}
