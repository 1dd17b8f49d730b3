// Measures reading hash lists back: the time LoadHashList takes for a list of many rows against
// a plain read of the same file in 1 MiB chunks that only counts its lines (the floor any reader
// of the file stands on), and the memory the read list holds, per row.
//
// The lists are written first by our own writers (Format 2 and WinCRC with MD5, and the GNU
// md5sums list), optionally with one long path among the files, which pads every row of the
// padded layouts to its length. Each measurement runs in a child process of its own, so that its
// peak resident memory (ru_maxrss) is its own; a child that only prepares an empty list gives the
// baseline. Memory per row is (peak - baseline) / rows, less the average path text, which a list
// must hold in any case.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "algo/algorithm_id.h"
#include "engine/batch_entry_list.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/list_reader.h"
#include "hashlist/list_writers.h"

namespace velquist::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int32_t entries = 1000000;
    int rounds = 3;
    size_t longPath = 0;
    std::string folder = ".";
};

int Usage(const char* program, int status) {
    std::fprintf(status == 0 ? stdout : stderr,
                 "usage: %s [--entries N] [--rounds N] [--long LENGTH] [--dir FOLDER]\n"
                 "  --entries N    list rows (default 1000000)\n"
                 "  --rounds N     samples of each measurement (default 3)\n"
                 "  --long LENGTH  one path of this many bytes among the files (default none)\n"
                 "  --dir FOLDER   where the lists are written (default: the current folder)\n",
                 program);
    return status;
}

int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(argv[0], 0);
        if (i + 1 >= argc) return Usage(argv[0], 2);
        const char* value = argv[++i];
        if (arg == "--entries") {
            options.entries = std::atoi(value);
        } else if (arg == "--rounds") {
            options.rounds = std::atoi(value);
        } else if (arg == "--long") {
            options.longPath = static_cast<size_t>(std::atol(value));
        } else if (arg == "--dir") {
            options.folder = value;
        } else {
            return Usage(argv[0], 2);
        }
    }
    if (options.entries <= 0 || options.rounds <= 0) return Usage(argv[0], 2);
    return -1;
}

// Writes the lists of count files, 250 to a folder, and returns their paths and the total
// length of the relative names.
std::vector<std::string> WriteLists(const Options& options, uint64_t* nameBytes) {
    BatchEntryList list;
    if (!list.Prepare()) {
        std::perror("Prepare");
        std::exit(1);
    }
    list.SetMask(AlgoMd5);
    const std::string base = "/data/";
    uint64_t state = 0x9E3779B97F4A7C15u;
    *nameBytes = 0;
    for (int32_t i = 0; i < options.entries; ++i) {
        char folder[64];
        char name[64];
        std::snprintf(folder, sizeof folder, "%sPhotos/2019-08 trip %04d/", base.c_str(), i / 250);
        std::snprintf(name, sizeof name, "IMG_%06d.JPG", i);
        std::string folderText = folder;
        if (i == 0 && options.longPath > 0) {
            while (folderText.size() < options.longPath + base.size()) folderText += "deep/";
        }
        LocalTime time;
        time.year = 2024;
        time.month = 5;
        time.day = 17;
        FileEntry* entry = list.AddEntry(folderText, name, time, uint64_t(i) * 977,
                                         static_cast<int32_t>(base.size()));
        if (entry == nullptr) {
            std::perror("AddEntry");
            std::exit(1);
        }
        for (int32_t b = 0; b < list.layout.total; ++b) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            entry->digests[b] = static_cast<uint8_t>(state);
        }
        entry->status = EntryDone;
        *nameBytes += static_cast<uint64_t>(entry->RelativeNameLength());
    }
    ErrorRecord error;
    std::vector<std::string> written;
    if (!WriteHashLists(error, options.folder + "/bench-read.txt", AlgoMd5,
                        kListWinCrc | kListFormat2 | kListGnu, list,
                        [&](const std::string& path) { written.push_back(path); })) {
        std::fprintf(stderr, "writing the lists failed: %s\n", error.errorText.c_str());
        std::exit(1);
    }
    return written;
}

enum class Task { Baseline, PlainRead, Load };

struct Sample {
    double seconds = 0;
    long peakKiB = 0;
    long rows = 0;
};

// Runs the task in a child process; its result comes back through a pipe.
Sample RunChild(Task task, const std::string& path) {
    int channel[2];
    if (pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Sample sample;
        IndexedEntryList list(2);
        if (!list.Prepare()) _exit(3);
        const auto start = Clock::now();
        if (task == Task::PlainRead) {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            std::vector<char> buffer(size_t{1} << 20);
            for (ssize_t got; fd >= 0 && (got = read(fd, buffer.data(), buffer.size())) > 0;) {
                for (const char *p = buffer.data(), *end = p + got;
                     (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) !=
                     nullptr;
                     ++p) {
                    ++sample.rows;
                }
            }
            if (fd >= 0) close(fd);
        } else if (task == Task::Load) {
            ListReadError error;
            if (!LoadHashList(list, path, &error)) {
                std::fprintf(stderr, "%s: %s (line %lld)\n", path.c_str(), error.text.c_str(),
                             static_cast<long long>(error.line));
                _exit(4);
            }
            sample.rows = list.Count();
        }
        sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        sample.peakKiB = usage.ru_maxrss;
        if (write(channel[1], &sample, sizeof sample) != sizeof sample) _exit(5);
        _exit(0);
    }
    close(channel[1]);
    Sample sample;
    const bool got = read(channel[0], &sample, sizeof sample) == sizeof sample;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a measurement failed (%s)\n", path.c_str());
        std::exit(1);
    }
    return sample;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Main(int argc, char** argv) {
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;
    uint64_t nameBytes = 0;
    const std::vector<std::string> lists = WriteLists(options, &nameBytes);
    // The children start from this process's heap: give back what writing the lists took.
    malloc_trim(0);
    const double pathsPerRow = double(nameBytes) / options.entries;
    std::printf("%d rows, %.1f bytes of path per row%s\n", options.entries, pathsPerRow,
                options.longPath > 0 ? ", one long path pads the rows" : "");
    std::printf("%-22s %10s %10s %10s %9s %12s\n", "list", "MB", "read s", "load s", "load/read",
                "bytes/row");
    const Sample baseline = RunChild(Task::Baseline, "");
    for (const std::string& path : lists) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        std::vector<double> plain;
        std::vector<double> load;
        long peak = 0;
        long rows = 0;
        for (int round = 0; round < options.rounds; ++round) {
            plain.push_back(RunChild(Task::PlainRead, path).seconds);
            const Sample sample = RunChild(Task::Load, path);
            load.push_back(sample.seconds);
            peak = std::max(peak, sample.peakKiB);
            rows = sample.rows;
        }
        const double perRow =
            (double(peak - baseline.peakKiB) * 1024.0) / double(std::max(rows, 1L)) - pathsPerRow;
        const std::string name = path.substr(path.rfind('/') + 1);
        std::printf("%-22s %10.1f %10.3f %10.3f %9.2f %12.0f\n", name.c_str(),
                    double(st.st_size) / (1024.0 * 1024.0), Median(plain), Median(load),
                    Median(load) / Median(plain), perRow);
    }
    for (const std::string& path : lists) unlink(path.c_str());
    return 0;
}

}  // namespace
}  // namespace velquist::bench

int main(int argc, char** argv) {
    return velquist::bench::Main(argc, argv);
}
