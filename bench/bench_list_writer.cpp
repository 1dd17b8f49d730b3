// Measures writing a Format 2 hash list (all eleven algorithms) of many entries through the file
// sink, in MB/s of list text (MB = 2^20 bytes), against plain write() calls of a buffer of the
// same size into the same folder. The sink makes its file durable before it renames it over the
// target, so the fair reference is write + fsync; write alone is shown as well. Writing the list
// to /dev/null shows what formatting and staging cost without the disk.
//
// Every round takes one sample of each in turn, starting one further along each round, so that
// the noise of a shared machine spreads over all of them. Two tables give medians and bests: by
// the wall clock, and by the process's CPU time, which a busy machine disturbs less but which
// leaves out the wait for the disk.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "algo/algorithm_id.h"
#include "engine/batch_entry_list.h"
#include "hashlist/list_writers.h"

namespace velquist::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMB = 1024.0 * 1024.0;

struct Options {
    int32_t entries = 1000000;
    int rounds = 5;
    std::string folder = ".";
};

int Usage(const char* program, int status) {
    std::fprintf(status == 0 ? stdout : stderr,
                 "usage: %s [--entries N] [--rounds N] [--dir FOLDER]\n"
                 "  --entries N   list entries (default 1000000)\n"
                 "  --rounds N    samples of each measurement (default 5)\n"
                 "  --dir FOLDER  where the files are written (default: the current folder)\n",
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
        } else if (arg == "--dir") {
            options.folder = value;
        } else {
            return Usage(argv[0], 2);
        }
    }
    if (options.entries <= 0 || options.rounds <= 0) return Usage(argv[0], 2);
    return -1;
}

uint64_t NextRandom(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Names and sizes like those of a real tree (photos, music, source code, documents), added the
// way the enumeration adds them: folder after folder, the files of a folder in the order the
// file system lists them, which is not by name.
void FillList(BatchEntryList& list, int32_t count) {
    static const char* const kTops[] = {"Photos", "Music", "projects/velquist", "Documents",
                                        "Backups/2023"};
    static const char* const kMiddles[] = {"2019-08 Kyoto trip",
                                           "Artist Name - Album Title",
                                           "src/engine",
                                           "Invoices/Q3",
                                           "tests/fixtures",
                                           "raw",
                                           "Scans",
                                           "build/output/objects"};
    static const char* const kStems[] = {"IMG_",     "07 Track title ", "entry_list_",
                                         "invoice-", "scan ",           "report_final_v"};
    static const char* const kExtensions[] = {".JPG", ".flac", ".cpp", ".pdf", ".tiff", ".docx"};
    constexpr int32_t kFilesPerFolder = 250;
    const std::string base = "/data/archive/";
    uint64_t state = 0x9E3779B97F4A7C15u;
    std::vector<int32_t> order;
    for (int32_t folderIndex = 0, added = 0; added < count; ++folderIndex) {
        char number[32];
        std::snprintf(number, sizeof number, " %04d/", folderIndex);
        const std::string folder =
            base + kTops[folderIndex % 5] + "/" + kMiddles[(folderIndex / 5) % 8] + number;
        const size_t kind = size_t(folderIndex) % 6;
        order.resize(size_t(std::min(kFilesPerFolder, count - added)));
        for (size_t j = 0; j < order.size(); ++j) order[j] = int32_t(j);
        for (size_t j = order.size(); j > 1; --j) {
            std::swap(order[j - 1], order[NextRandom(state) % j]);
        }
        for (const int32_t file : order) {
            std::snprintf(number, sizeof number, "%06d", folderIndex * kFilesPerFolder + file);
            const std::string name = std::string(kStems[kind]) + number + kExtensions[kind];
            const uint64_t r = NextRandom(state);
            LocalTime time;
            time.year = uint16_t(2000 + (r >> 24) % 25);
            time.month = uint16_t(1 + (r >> 32) % 12);
            time.day = uint16_t(1 + (r >> 36) % 28);
            time.hour = uint16_t((r >> 41) % 24);
            time.minute = uint16_t((r >> 46) % 60);
            time.second = uint16_t((r >> 52) % 60);
            // Sizes spread over orders of magnitude, from empty files to some GB.
            const uint64_t size = NextRandom(state) % (uint64_t{1} << ((r >> 58) % 33));
            FileEntry* entry =
                list.AddEntry(folder, name, time, size, static_cast<int32_t>(base.size()));
            if (entry == nullptr) {
                std::perror("AddEntry");
                std::exit(1);
            }
            for (int32_t b = 0; b < list.layout.total; ++b) {
                entry->digests[b] = static_cast<uint8_t>(NextRandom(state));
            }
            ++added;
        }
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One plain write of the whole buffer (write() may take it in several calls).
bool WritePlain(const std::string& path, const std::vector<char>& buffer, bool sync) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* data = buffer.data();
    size_t left = buffer.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written <= 0) {
            close(fd);
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    const bool synced = !sync || fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    return synced && closed;
}

struct Measurement {
    const char* name;
    std::function<bool()> run;
    std::vector<double> rates;     // by the wall clock
    std::vector<double> cpuRates;  // by the process's CPU time (user and system)
};

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void PrintTable(const char* title, const std::vector<Measurement>& measurements,
                std::vector<double> Measurement::*rates) {
    std::printf("%-38s %10s %10s\n", title, "median", "best");
    for (const Measurement& m : measurements) {
        const std::vector<double>& values = m.*rates;
        std::printf("%-38s %10.1f %10.1f\n", m.name, Median(values),
                    *std::max_element(values.begin(), values.end()));
    }
    const double own = Median(measurements[0].*rates);
    std::printf("list writer / (write + fsync): %.2f   list writer / (write only): %.2f\n\n",
                own / Median(measurements[1].*rates), own / Median(measurements[2].*rates));
}

int Run(int argc, char** argv) {
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;

    std::string folder = options.folder + "/velquist-bench-list-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror(folder.c_str());
        return 1;
    }
    const std::string listPath = folder + "/bench.alst";
    const std::string referencePath = folder + "/reference.bin";

    std::printf("Building a list of %d entries with all eleven algorithms...\n", options.entries);
    BatchEntryList list;
    if (!list.Prepare()) {
        std::perror("Prepare");
        return 1;
    }
    list.SetMask(kAllAlgorithms);
    FillList(list, options.entries);
    list.Sort();

    // The size of the list text, for the reference buffer and the /dev/null rate.
    ErrorRecord error;
    if (!WriteAlstList(error, listPath, kAllAlgorithms, list, false)) {
        std::fprintf(stderr, "%s (error %u)\n", error.errorText.c_str(), error.lastError);
        return 1;
    }
    struct stat st;
    if (stat(listPath.c_str(), &st) != 0) return 1;
    const uint64_t listBytes = uint64_t(st.st_size);
    unlink(listPath.c_str());
    const std::vector<char> buffer(listBytes, 'x');
    std::printf("List text: %" PRIu64 " bytes (%.1f MB, %.0f bytes a row); folder %s\n\n",
                listBytes, double(listBytes) / kMB, double(listBytes) / options.entries,
                folder.c_str());

    std::vector<Measurement> measurements = {
        {"list writer (Format 2, file sink)",
         [&] {
             const bool ok = WriteAlstList(error, listPath, kAllAlgorithms, list, false);
             unlink(listPath.c_str());
             return ok;
         },
         {},
         {}},
        {"reference: write + fsync",
         [&] {
             const bool ok = WritePlain(referencePath, buffer, true);
             unlink(referencePath.c_str());
             return ok;
         },
         {},
         {}},
        {"reference: write only",
         [&] {
             const bool ok = WritePlain(referencePath, buffer, false);
             unlink(referencePath.c_str());
             return ok;
         },
         {},
         {}},
        {"list writer to /dev/null (no disk)",
         [&] { return WriteAlstList(error, "/dev/null", kAllAlgorithms, list, false); },
         {},
         {}},
    };

    for (int round = 0; round < options.rounds; ++round) {
        for (size_t k = 0; k < measurements.size(); ++k) {
            Measurement& m = measurements[(k + size_t(round)) % measurements.size()];
            const double cpuStart = ProcessCpuSeconds();
            const auto start = Clock::now();
            if (!m.run()) {
                std::fprintf(stderr, "%s failed: %s\n", m.name, std::strerror(errno));
                rmdir(folder.c_str());
                return 1;
            }
            m.rates.push_back(double(listBytes) / kMB / Seconds(Clock::now() - start));
            m.cpuRates.push_back(double(listBytes) / kMB / (ProcessCpuSeconds() - cpuStart));
        }
    }
    rmdir(folder.c_str());

    PrintTable("MB/s by the wall clock", measurements, &Measurement::rates);
    // On a busy machine the wall clock counts time spent waiting for a core; CPU time does not,
    // but it leaves out waiting for the disk too, so only the wall figures include fsync.
    PrintTable("MB/s by CPU time", measurements, &Measurement::cpuRates);
    const double own = Median(measurements[0].rates);
    std::printf("entries per second (file sink, median): %.0f\n",
                own * kMB / double(listBytes) * options.entries);
    return 0;
}

}  // namespace
}  // namespace velquist::bench

int main(int argc, char** argv) {
    return velquist::bench::Run(argc, argv);
}
