#include "platform/path_helpers.h"

#include <array>

#include "platform/process.h"

namespace velquist {

namespace {

// In the order of the algorithm bits, then the three multi-file layouts.
constexpr std::array<std::string_view, 26> kHashListExtensions = {
    "crc",      "crc32",    "md5",      "sha1",     "sha256", "sha384", "sha512",
    "rmd128",   "rmd160",   "rmd256",   "rmd320",   "sha224", "sha3-224", "sha3-256",
    "sha3-384", "sha3-512", "b2",       "b3",       "xxh32",  "xxh64",  "xxh3",
    "xxh128",   "lft",      "lst",      "alst",     "sfv",
};
// The first ones are the algorithms'. The GNU lists are named ".<algorithm>sums", the BSD
// list ".sums".
constexpr size_t kAlgorithmExtensions = 22;
constexpr std::string_view kSumsSuffix = "sums";

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// "md5sums", "SHA256SUMS": an algorithm's extension followed by "sums", ignoring case.
bool IsAlgorithmSums(std::string_view text) {
    if (text.size() <= kSumsSuffix.size()) return false;
    const size_t split = text.size() - kSumsSuffix.size();
    if (!EqualsIgnoringAsciiCase(text.substr(split), kSumsSuffix)) return false;
    for (size_t k = 0; k < kAlgorithmExtensions; ++k) {
        if (EqualsIgnoringAsciiCase(text.substr(0, split), kHashListExtensions[k])) return true;
    }
    return false;
}

// Offset of the extension's dot within the file name, or the name's length when it has none.
size_t ExtensionOffset(std::string_view name) {
    size_t first = name.find_first_not_of('.');
    if (first == std::string_view::npos) return name.size();  // ".", "..", "..."
    size_t dot = name.rfind('.');
    return (dot == std::string_view::npos || dot < first) ? name.size() : dot;
}

}  // namespace

std::string GetModulePath() {
    std::string path;
    GetExecutablePath(path);
    return path;
}

size_t FolderLength(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string GetFolder(std::string_view path) {
    return std::string(path.substr(0, FolderLength(path)));
}

std::string GetFileName(std::string_view path) {
    return std::string(path.substr(FolderLength(path)));
}

std::string GetFileTitle(std::string_view path) {
    std::string_view name = path.substr(FolderLength(path));
    return std::string(name.substr(0, ExtensionOffset(name)));
}

std::string GetExtension(std::string_view path) {
    std::string_view name = path.substr(FolderLength(path));
    return std::string(name.substr(ExtensionOffset(name)));
}

void ReplaceExtension(std::string& path, std::string_view extension) {
    size_t nameStart = FolderLength(path);
    path.resize(nameStart + ExtensionOffset(std::string_view(path).substr(nameStart)));
    if (extension.empty()) return;
    if (extension.front() != '.') path += '.';
    path += extension;
}

void ParseInputPaths(std::vector<std::string>& list, std::string_view text) {
    list.clear();
    size_t open = text.find('"');
    if (open == std::string_view::npos) {
        list.emplace_back(text);
        return;
    }
    // A '"' byte never occurs inside a multi-byte UTF-8 sequence, so a plain byte scan is safe.
    while (open != std::string_view::npos) {
        size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos) {
            list.emplace_back(text.substr(open + 1));
            return;
        }
        list.emplace_back(text.substr(open + 1, close - open - 1));
        open = text.find('"', close + 1);
    }
}

bool IsHashListFileName(std::string_view path) {
    std::string extension = GetExtension(path);
    // Downloads name theirs without an extension ("SHA256SUMS") or as text ("b2sums.txt").
    if (extension.empty() || EqualsIgnoringAsciiCase(extension, ".txt")) {
        return IsAlgorithmSums(GetFileTitle(path));
    }
    if (extension.size() < 2) return false;  // a lone dot
    std::string_view bare = std::string_view(extension).substr(1);
    if (EqualsIgnoringAsciiCase(bare, kSumsSuffix) || IsAlgorithmSums(bare)) return true;
    for (std::string_view known : kHashListExtensions) {
        if (EqualsIgnoringAsciiCase(bare, known)) return true;
    }
    return false;
}

std::string JoinInputPaths(const std::vector<std::string>& paths) {
    if (paths.size() == 1) return paths.front();
    std::string text;
    for (const std::string& path : paths) {
        if (!text.empty()) text += ' ';
        text += '"' + path + '"';
    }
    return text;
}

}  // namespace velquist
