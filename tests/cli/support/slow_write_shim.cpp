// Loaded into the program with LD_PRELOAD, stands in for a slow disk: every write(2) to a file
// whose path holds $VELQUIST_SLOW_WRITE_MATCH takes a second, and the first such write creates
// the file $VELQUIST_SLOW_WRITE_MARK, so that a test knows when the writing has begun.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t write(int fd, const void* data, size_t length) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    const char* match = std::getenv("VELQUIST_SLOW_WRITE_MATCH");
    if (match != nullptr && *match != '\0') {
        char link[64];
        char target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t size = readlink(link, target, sizeof target - 1);
        if (size > 0) {
            target[size] = '\0';
            if (std::strstr(target, match) != nullptr) {
                if (const char* mark = std::getenv("VELQUIST_SLOW_WRITE_MARK")) {
                    const int made = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                    if (made >= 0) close(made);
                }
                sleep(1);
            }
        }
    }
    return real(fd, data, length);
}
