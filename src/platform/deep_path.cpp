#include "platform/deep_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <string_view>

namespace velquist {

int OpenDeepPath(const char* path, int flags) {
    const int descriptor = open(path, flags);
    if (descriptor >= 0 || errno != ENAMETOOLONG) return descriptor;

    std::string_view rest(path);
    std::string piece;
    int at = AT_FDCWD;
    while (!rest.empty()) {
        size_t length = rest.size();
        if (length >= PATH_MAX) {
            const size_t slash = rest.rfind('/', PATH_MAX - 1);
            if (slash == std::string_view::npos) {  // one component longer than any name
                if (at != AT_FDCWD) ::close(at);
                errno = ENAMETOOLONG;
                return -1;
            }
            length = slash == 0 ? 1 : slash;  // the root itself is a piece
        }
        piece.assign(rest.substr(0, length));
        rest.remove_prefix(length);
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        const int next =
            openat(at, piece.c_str(), rest.empty() ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int openError = errno;
        if (at != AT_FDCWD) ::close(at);
        if (next < 0) {
            errno = openError;
            return -1;
        }
        at = next;
    }
    return at;
}

}  // namespace velquist
