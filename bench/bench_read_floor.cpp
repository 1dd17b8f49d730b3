// The floor under hashing a tree of small files: open, read to the end and close every file of a
// list, on one thread, and nothing else. Whatever a hashing job spends beyond this goes to
// enumerating, hashing, bookkeeping and writing lists.
//
// Usage: velquist_bench_read_floor LIST
// LIST holds the paths, each ended by a NUL byte (find -print0). Prints the files, the bytes and
// the seconds taken.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIST (paths ended by NUL bytes)\n", argv[0]);
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string text((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    std::vector<const char*> paths;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        if (end == std::string::npos) break;
        paths.push_back(text.c_str() + start);
        start = end + 1;
    }
    // The reader of the product reads 64 KiB at a time; so does this one.
    static char buffer[65536];
    uint64_t bytes = 0;
    int failed = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const char* path : paths) {
        const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0) {
            ++failed;
            continue;
        }
        for (;;) {
            const ssize_t got = read(descriptor, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes += static_cast<uint64_t>(got);
        }
        close(descriptor);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("files %zu bytes %llu seconds %.4f\n", paths.size(),
                static_cast<unsigned long long>(bytes), seconds);
    if (failed != 0) std::fprintf(stderr, "%d files could not be opened\n", failed);
    return failed != 0 ? 1 : 0;
}
