// MD5 of many small messages: one at a time, as a lane hashes a file by itself, against the
// kernels that hash one message per vector lane, as a lane's gathered small files are hashed.
//
// The messages are 1 to 8 KiB, laid out in groups of about 1 MiB that stay in the cache, as a
// lane's group does; every figure is processor time of this thread, and the ratio is against
// one-at-a-time in the same run. Rounds take every variant in turn; tables show medians.

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "algo/md5.h"
#include "algo/md5_many.h"
#include "bench/bench_common.h"

namespace {

using velquist::Md5Message;

constexpr size_t kGroupBytes = 1 << 20;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Variant {
    std::string name;
    const velquist::Md5ManyKernel* kernel;  // null: one message at a time
    std::vector<double> rates;              // MB/s per round
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (std::strcmp(argv[i], "--quick") == 0) {
            rounds = 2;
        } else if (velquist::bench::TakeValue(argc, argv, i, "--rounds", value)) {
            rounds = std::max(1, std::atoi(value.c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: velquist_bench_md5_many [--rounds N] [--quick]\n\n"
                         "MD5 of 1 to 8 KiB messages in cache: one at a time against the kernels\n"
                         "that hash one message per vector lane.\n");
            return 2;
        }
    }

    std::mt19937 random(21);
    std::vector<uint8_t> data(kGroupBytes);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    std::vector<Md5Message> messages;
    std::vector<std::array<uint8_t, 16>> digests;
    for (size_t at = 0;;) {
        const size_t length = 1024 + random() % 7169;
        if (at + length > data.size()) break;
        messages.push_back({data.data() + at, length, nullptr});
        at += length;
    }
    digests.resize(messages.size());
    size_t bytes = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        messages[i].digest = digests[i].data();
        bytes += messages[i].length;
    }
    std::vector<std::array<uint8_t, 16>> reference(messages.size());

    std::vector<Variant> variants = {{"one at a time", nullptr, {}}};
    for (const velquist::Md5ManyKernel& kernel : velquist::Md5ManyKernels()) {
        if (kernel.supported(velquist::GetCpuFeatures())) {
            variants.push_back(
                {std::string(kernel.name) + " (" + std::to_string(kernel.lanes) + " lanes)",
                 &kernel,
                 {}});
        }
    }
    const auto run = [&](const Variant& variant) {
        if (variant.kernel == nullptr) {
            for (const Md5Message& message : messages) {
                velquist::Md5 md5;
                md5.Update(message.data, static_cast<uint32_t>(message.length));
                md5.Final(message.digest);
            }
        } else {
            velquist::Md5HashMany(*variant.kernel, messages);
        }
    };
    run(variants[0]);
    reference = digests;
    for (const Variant& variant : variants) {
        run(variant);
        if (digests != reference) {
            std::fprintf(stderr, "%s: a digest differs from one at a time\n", variant.name.c_str());
            return 1;
        }
    }

    // About 20 ms per sample.
    const int repeats = std::max(1, static_cast<int>(0.02 * 700e6 / static_cast<double>(bytes)));
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < variants.size(); ++k) {
            Variant& variant = variants[(k + static_cast<size_t>(round)) % variants.size()];
            const double start = ThreadSeconds();
            for (int r = 0; r < repeats; ++r) run(variant);
            const double seconds = std::max(ThreadSeconds() - start, 1e-9);
            variant.rates.push_back(static_cast<double>(bytes) * repeats / seconds / 1048576.0);
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("%s; %zu messages of 1-8 KiB (%zu KiB) in cache, %d rounds, processor time\n\n",
                velquist::bench::CpuModel().c_str(), messages.size(), bytes / 1024, rounds);
    std::printf("%-24s %12s %10s\n", "variant", "median MB/s", "ratio");
    const double base = median(variants[0].rates);
    for (const Variant& variant : variants) {
        const double rate = median(variant.rates);
        std::printf("%-24s %12.0f %10.2f\n", variant.name.c_str(), rate, rate / base);
    }
    return 0;
}
