#include "engine/path_compare.h"

#include <algorithm>
#include <cstring>

namespace velquist {
namespace {

unsigned char Fold(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char x = Fold(a[i]);
        const unsigned char y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

FoldedKey FoldedKeyOf(std::string_view text) {
    FoldedKey key;
    for (size_t i = 0; i < 16; ++i) {
        const uint64_t byte = i < text.size() ? Fold(text[i]) : 0;
        uint64_t& word = i < 8 ? key.high : key.low;
        word = (word << 8) | byte;
    }
    return key;
}

int ComparePaths(std::string_view a, std::string_view b) {
    // The folders of a byte-identical start are equal whatever the folding, so the comparison
    // starts after the last separator in it. Paths sorted together mostly share their whole
    // folder, and this spares the search for each separator in both of them.
    const size_t shorter = std::min(a.size(), b.size());
    size_t common = 0;
    while (common < shorter && a[common] == b[common]) ++common;
    if (const size_t slash = a.substr(0, common).rfind('/'); slash != std::string_view::npos) {
        a.remove_prefix(slash + 1);
        b.remove_prefix(slash + 1);
    }
    // '/' never occurs inside a UTF-8 sequence, so a plain byte search finds separators only.
    for (;;) {
        const size_t slashA = a.find('/');
        const size_t slashB = b.find('/');
        const bool folderA = slashA != std::string_view::npos;
        const bool folderB = slashB != std::string_view::npos;
        if (!folderA && !folderB) return CompareNoCase(a, b);
        // A file of this level against something below a subfolder: the file first.
        if (folderA != folderB) return folderA ? 1 : -1;
        if (const int order = CompareNoCase(a.substr(0, slashA), b.substr(0, slashB)); order != 0) {
            return order;
        }
        a.remove_prefix(slashA + 1);
        b.remove_prefix(slashB + 1);
    }
}

}  // namespace velquist
