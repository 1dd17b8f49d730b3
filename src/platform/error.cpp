#include "platform/error.h"

#include <cstring>

namespace velquist {

namespace {

// glibc declares the GNU strerror_r (returning char*, possibly a static string and not the
// buffer) when _GNU_SOURCE is set, which g++ always sets; other C libraries declare the XSI one
// (returning 0 or an error). Overloading on the result type handles both without guessing
// from feature macros.
[[maybe_unused]] const char* ErrorTextFrom(const char* result, const char* /*buffer*/) {
    return result;
}
[[maybe_unused]] const char* ErrorTextFrom(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}

}  // namespace

std::string SystemErrorText(int errorNumber) {
    if (errorNumber == kErrorChangedWhileRead) return "file changed while being read";
    if (errorNumber == kErrorNotRegularFile) return "not a regular file";
    char buffer[256];
    buffer[0] = '\0';
    const char* text = ErrorTextFrom(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace velquist
