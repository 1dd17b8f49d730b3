// One file's BLAKE2b or BLAKE3 digest, computed the way a hashing job could, for whole-process
// timings next to the algorithms' own tools (bench/bench_blake.py) before the program's command
// line offers these algorithms.
//
// Usage: velquist_bench_file_digest blake2b|blake3 FILE [--threads N] [--mmap]
// Reads FILE in 64 KiB pieces through Update, as the engine feeds every algorithm; BLAKE3 with
// --threads N lets UpdateParallel's N threads read (pread) and hash their own subtrees. With --mmap it
// maps the file and hands the whole mapping to one call instead. Prints "digest  FILE" as b2sum
// and b3sum do.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "algo/blake2b.h"
#include "algo/blake3.h"

using namespace velquist;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s blake2b|blake3 FILE [--threads N] [--mmap]\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const char* path = argv[2];
    unsigned threads = 1;
    bool mapped = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--mmap") == 0) {
            mapped = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    std::unique_ptr<HashAlgorithm> algorithm;
    if (name == "blake2b") algorithm = std::make_unique<Blake2b>();
    if (name == "blake3") algorithm = std::make_unique<Blake3>();
    if (!algorithm) {
        std::fprintf(stderr, "unknown algorithm %s\n", name.c_str());
        return 2;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::perror(path);
        return 1;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    if (mapped && size > 0) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            std::perror("mmap");
            return 1;
        }
        madvise(map, size, MADV_SEQUENTIAL);
        if (auto* blake3 = dynamic_cast<Blake3*>(algorithm.get())) {
            blake3->UpdateParallel(map, size, threads);
        } else {
            const auto* p = static_cast<const uint8_t*>(map);
            for (size_t at = 0; at < size;) {
                const size_t piece = std::min<size_t>(size - at, size_t{1} << 30);
                algorithm->Update(p + at, static_cast<uint32_t>(piece));
                at += piece;
            }
        }
    } else {
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        if (auto* blake3 = threads > 1 ? dynamic_cast<Blake3*>(algorithm.get()) : nullptr) {
            const bool read = blake3->UpdateParallel(
                uint64_t(size), threads, [fd](uint64_t offset, size_t bytes, uint8_t* into) {
                    while (bytes > 0) {
                        const ssize_t n = pread(fd, into, bytes, static_cast<off_t>(offset));
                        if (n <= 0) return false;
                        into += n;
                        bytes -= static_cast<size_t>(n);
                        offset += static_cast<uint64_t>(n);
                    }
                    return true;
                });
            if (!read) {
                std::perror("pread");
                return 1;
            }
        }
        std::vector<uint8_t> buffer(64 << 10);
        while (algorithm->TotalBytes() < size) {
            size_t filled = 0;
            while (filled < buffer.size()) {
                const ssize_t n = read(fd, buffer.data() + filled, buffer.size() - filled);
                if (n < 0) {
                    std::perror("read");
                    return 1;
                }
                if (n == 0) break;
                filled += static_cast<size_t>(n);
            }
            if (filled == 0) break;
            algorithm->Update(buffer.data(), static_cast<uint32_t>(filled));
        }
    }
    char hex[2 * HashAlgorithm::kMaxDigestSize + 1];
    algorithm->GetHexDigest(hex, true);
    std::printf("%s  %s\n", hex, path);
    return 0;
}
