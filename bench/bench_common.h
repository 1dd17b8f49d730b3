#pragma once

// Command-line and console helpers that the benchmark programs share.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace velquist::bench {

// A name as the options compare it: lower case, without '-', '_' and blanks ("SHA-256",
// "sha256" and "Sha_256" are one).
inline std::string Normalized(const std::string& name) {
    std::string result;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        result += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return result;
}

// "--name value" or "--name=value"; advances index past the value, which is empty when the
// arguments end.
inline bool TakeValue(int argc, char** argv, int& index, const char* name, std::string& value) {
    const size_t nameLength = std::strlen(name);
    const char* arg = argv[index];
    if (std::strncmp(arg, name, nameLength) != 0) return false;
    if (arg[nameLength] == '=') {
        value = arg + nameLength + 1;
        return true;
    }
    if (arg[nameLength] != '\0') return false;
    value = index + 1 < argc ? argv[++index] : "";
    return true;
}

inline std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) != 0) continue;
        const size_t colon = line.find(':');
        if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return "unknown";
}

// "round 3 of 12" in place on a terminal, wiped once round reaches rounds; nothing otherwise,
// so that redirected output stays a clean table.
inline void ShowProgress(int round, int rounds) {
    static const bool terminal = isatty(STDERR_FILENO) != 0;
    if (!terminal) return;
    if (round < rounds) {
        std::fprintf(stderr, "\rround %d of %d ", round + 1, rounds);
    } else {
        std::fprintf(stderr, "\r%*s\r", 24, "");
    }
}

// Warns, below the header of a benchmark's output, when the build makes its figures meaningless.
inline void PrintBuildNotes() {
#if !defined(__OPTIMIZE__)
    std::printf("note: built without optimisation; the figures say little\n");
#endif
#if defined(__SANITIZE_ADDRESS__)
    std::printf("note: built with AddressSanitizer; the figures say little\n");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    std::printf("note: built with AddressSanitizer; the figures say little\n");
#endif
#endif
}

}  // namespace velquist::bench
