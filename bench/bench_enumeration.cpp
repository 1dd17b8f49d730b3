// Speed of input enumeration: a recursive folder input of many small files enumerated into a
// batch list, in files per second, next to find(1) listing the same tree with the same facts
// (size and modification time of every regular file) into /dev/null.
//
// The tree is built once and kept (a marker file says it is complete), because creating 200,000
// files takes far longer than listing them. Both contenders run warm: one untimed pass of each
// fills the kernel's caches, then every round times one run of each, alternating which goes
// first, and the medians are compared. find pays for a process start (about a millisecond), which
// is lost in the noise at this size.
//
// Wall time is what a user waits for, but on a shared machine it mostly measures the neighbours.
// CPU time (user + system) is measured alongside: our thread's own, and find's from its exit
// status, so the comparison can also be read where the machine is loaded.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "algo/algorithm_id.h"
#include "engine/batch_entry_list.h"
#include "engine/enumeration.h"

extern char** environ;

namespace velquist::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: velquist_bench_enumeration [--tree DIR] [--files N] [--rounds N]\n"
    "\n"
    "Enumerates a tree of small files in nested folders (built on first use and kept) into a\n"
    "batch list and reports files per second next to\n"
    "  find DIR -type f -printf '%s %T@\\n' > /dev/null\n"
    "measured in the same rounds.\n"
    "\n"
    "  --tree DIR   where the tree is kept (default /tmp/velquist-bench-tree)\n"
    "  --files N    files in the tree (default 200000)\n"
    "  --rounds N   timed runs of each (default 9)\n";

struct Options {
    std::string base = "/tmp/velquist-bench-tree";
    long files = 200000;
    int rounds = 9;
};

// The tree: 10 x 10 x 10 leaf folders below the root, files spread evenly over them.
constexpr int kFanOut = 10;
constexpr int kLeafFolders = kFanOut * kFanOut * kFanOut;

std::string LeafFolder(const std::string& root, int leaf) {
    char name[32];
    std::snprintf(name, sizeof name, "/d%d/d%d/d%d", leaf / 100, leaf / 10 % 10, leaf % 10);
    return root + name;
}

bool WriteSmallFile(const std::string& path, long index) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "file %ld\n", index);
    const bool written = write(descriptor, text, static_cast<size_t>(length)) == length;
    return close(descriptor) == 0 && written;
}

// Returns the tree's root, building it when no complete one is there; empty on failure.
std::string PrepareTree(const Options& options) {
    const std::string root = options.base + "/files-" + std::to_string(options.files);
    const std::string marker = root + ".complete";
    if (access(marker.c_str(), F_OK) == 0) return root;

    std::fprintf(stderr, "building %ld files under %s ...\n", options.files, root.c_str());
    std::error_code error;
    std::filesystem::remove_all(root, error);
    const long perLeaf = (options.files + kLeafFolders - 1) / kLeafFolders;
    for (int leaf = 0; leaf < kLeafFolders; ++leaf) {
        const long first = leaf * perLeaf;
        if (first >= options.files) break;
        const std::string folder = LeafFolder(root, leaf);
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
            return {};
        }
        const long last = std::min(options.files, first + perLeaf);
        for (long i = first; i < last; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/f%07ld.dat", i);
            if (!WriteSmallFile(folder + name, i)) {
                std::fprintf(stderr, "cannot write %s%s: %s\n", folder.c_str(), name,
                             std::strerror(errno));
                return {};
            }
        }
    }
    if (!WriteSmallFile(marker, options.files)) {
        std::fprintf(stderr, "cannot write %s: %s\n", marker.c_str(), std::strerror(errno));
        return {};
    }
    return root;
}

struct Sample {
    double wall = -1;  // seconds; negative when the run failed
    double cpu = 0;    // seconds of user + system time
};

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One enumeration of the tree into a fresh batch list.
Sample TimeEnumeration(const std::string& root, long expectedFiles) {
    BatchEntryList list;
    list.Prepare();
    list.SetMask(AlgoCrc32);
    EnumerationReport report;
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_THREAD, &before);
    const Clock::time_point start = Clock::now();
    const int error = EnumerateInput(list, root, /*recurse=*/true, &report);
    Sample sample;
    sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
    getrusage(RUSAGE_THREAD, &after);
    sample.cpu = CpuSeconds(after) - CpuSeconds(before);
    if (error != 0 || report.filesAdded != static_cast<uint64_t>(expectedFiles)) {
        std::fprintf(stderr, "enumeration found %llu files (error %d), expected %ld\n",
                     static_cast<unsigned long long>(report.filesAdded), error, expectedFiles);
        sample.wall = -1;
    }
    return sample;
}

// One find run over the tree, output to /dev/null.
Sample TimeFind(const std::string& root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "find";
    std::string folder = root;
    std::string typeFlag = "-type";
    std::string typeValue = "f";
    std::string printFlag = "-printf";
    std::string format = "%s %T@\n";
    char* argv[] = {program.data(),   folder.data(), typeFlag.data(), typeValue.data(),
                    printFlag.data(), format.data(), nullptr};

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawnError = posix_spawnp(&child, "find", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        std::fprintf(stderr, "cannot run find: %s\n", std::strerror(spawnError));
        return {};
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    Sample sample;
    sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
    sample.cpu = CpuSeconds(usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "find failed\n");
        return {};
    }
    return sample;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool ParseCount(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Returns -1 to go on, otherwise the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long value = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--tree" && hasValue) {
            options.base = argv[++i];
        } else if (arg == "--files" && hasValue && ParseCount(argv[++i], 1, 10000000, &value)) {
            options.files = value;
        } else if (arg == "--rounds" && hasValue && ParseCount(argv[++i], 1, 1000, &value)) {
            options.rounds = static_cast<int>(value);
        } else {
            std::fprintf(stderr, "velquist_bench_enumeration: bad argument '%s'\n%s", arg.c_str(),
                         kUsage);
            return 2;
        }
    }
    return -1;
}

int Run(int argc, char** argv) {
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;
    const std::string root = PrepareTree(options);
    if (root.empty()) return 1;

    // Warm-up: the first pass of either would otherwise pay for reading the tree from disk.
    if (TimeEnumeration(root, options.files).wall < 0 || TimeFind(root).wall < 0) return 1;

    std::vector<Sample> ours;
    std::vector<Sample> find;
    std::printf("%-6s %13s %13s %13s %13s\n", "round", "velquist ms", "cpu ms", "find ms",
                "cpu ms");
    for (int round = 0; round < options.rounds; ++round) {
        Sample oursSample;
        Sample findSample;
        if (round % 2 == 0) {
            oursSample = TimeEnumeration(root, options.files);
            findSample = TimeFind(root);
        } else {
            findSample = TimeFind(root);
            oursSample = TimeEnumeration(root, options.files);
        }
        if (oursSample.wall < 0 || findSample.wall < 0) return 1;
        ours.push_back(oursSample);
        find.push_back(findSample);
        std::printf("%-6d %13.1f %13.1f %13.1f %13.1f\n", round + 1, oursSample.wall * 1e3,
                    oursSample.cpu * 1e3, findSample.wall * 1e3, findSample.cpu * 1e3);
    }

    const double files = static_cast<double>(options.files);
    const auto rate = [files](const std::vector<Sample>& samples, double Sample::*field) {
        std::vector<double> seconds;
        for (const Sample& sample : samples) seconds.push_back(sample.*field);
        return files / Median(seconds);
    };
    const double oursWall = rate(ours, &Sample::wall);
    const double findWall = rate(find, &Sample::wall);
    const double oursCpu = rate(ours, &Sample::cpu);
    const double findCpu = rate(find, &Sample::cpu);
    std::printf("\n%ld files in %s, %d rounds, medians in files/s:\n", options.files, root.c_str(),
                options.rounds);
    std::printf("  %-22s %14s %14s\n", "", "wall clock", "per CPU second");
    std::printf("  %-22s %14.0f %14.0f\n", "velquist enumeration", oursWall, oursCpu);
    std::printf("  %-22s %14.0f %14.0f\n", "find -printf", findWall, findCpu);
    std::printf("  %-22s %14.2f %14.2f\n", "ratio velquist/find", oursWall / findWall,
                oursCpu / findCpu);
    return 0;
}

}  // namespace
}  // namespace velquist::bench

int main(int argc, char** argv) {
    return velquist::bench::Run(argc, argv);
}
