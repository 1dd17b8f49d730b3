// Measures saving the settings over a file that holds many stale history keys ([InComboBox]
// String01 ... StringN, as a hand-edited file or a run with a larger history leaves them). The
// save reads the file, keeps what it does not know, drops the stale keys and writes the file
// atomically. The reference, measured in the same rounds, is the I/O that no save can avoid:
// reading the file whole and writing the same number of bytes atomically (with fsync). Both are
// also measured at a tenth of the keys: a save that is linear in the keys grows about tenfold,
// a quadratic one a hundredfold.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "platform/file_system.h"
#include "settings/app_settings.h"

namespace velquist::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int keys = 100000;
    int rounds = 5;
    std::string folder = ".";
};

std::string FileWithStaleKeys(int keys) {
    std::string text = "[Option]\nCalcMD5=1\n[InComboBox]\nMaxCount=10\n";
    for (int n = 1; n <= keys; ++n) {
        char line[96];
        std::snprintf(line, sizeof line, "String%02d=/home/user/data/folder%d\n", n, n);
        text += line;
    }
    return text + "[Mine]\nkeep=1\n";
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Seconds for one save and one reference pass over a file of that many keys: medians of rounds.
std::pair<double, double> Measure(const Options& options, int keys) {
    const std::string text = FileWithStaleKeys(keys);
    const std::string path = options.folder + "/bench_settings.ini";
    const std::string copy = options.folder + "/bench_settings_reference.ini";
    std::vector<double> saves, references;
    for (int round = 0; round < options.rounds; ++round) {
        ShowProgress(round, options.rounds);
        if (WriteFileAtomically(path, text) != 0 || WriteFileAtomically(copy, text) != 0) {
            std::fprintf(stderr, "cannot write in %s\n", options.folder.c_str());
            std::exit(1);
        }
        auto start = Clock::now();
        AppSettings settings;
        settings.LoadSettings(path);
        if (settings.SaveSettings(path) != 0) std::exit(1);
        saves.push_back(std::chrono::duration<double>(Clock::now() - start).count());

        start = Clock::now();
        std::string read;
        if (ReadWholeFile(copy, read, ~0ull) != 0 || WriteFileAtomically(copy, read) != 0) {
            std::exit(1);
        }
        references.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    ShowProgress(options.rounds, options.rounds);
    std::remove(path.c_str());
    std::remove(copy.c_str());
    return {Median(saves), Median(references)};
}

int Run(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (TakeValue(argc, argv, i, "--keys", value)) {
            options.keys = std::max(10, std::atoi(value.c_str()));
        } else if (TakeValue(argc, argv, i, "--rounds", value)) {
            options.rounds = std::max(1, std::atoi(value.c_str()));
        } else if (TakeValue(argc, argv, i, "--dir", value)) {
            options.folder = value;
        } else {
            std::fprintf(stderr, "usage: %s [--keys N] [--rounds N] [--dir FOLDER]\n", argv[0]);
            return 2;
        }
    }
    const auto [smallSave, smallReference] = Measure(options, options.keys / 10);
    const auto [save, reference] = Measure(options, options.keys);
    std::printf("stale keys  save (s)  read+write (s)  save / read+write\n");
    std::printf("%10d  %8.3f  %14.3f  %17.1f\n", options.keys / 10, smallSave, smallReference,
                smallSave / smallReference);
    std::printf("%10d  %8.3f  %14.3f  %17.1f\n", options.keys, save, reference,
                save / reference);
    std::printf("growth for ten times the keys: save %.1f, read+write %.1f (linear: about 10)\n",
                save / smallSave, reference / smallReference);
    return 0;
}

}  // namespace
}  // namespace velquist::bench

int main(int argc, char** argv) {
    return velquist::bench::Run(argc, argv);
}
