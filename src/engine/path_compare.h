#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace velquist {

// Both comparisons fold ASCII letters to lower case and then order by unsigned byte value; a
// text that is a prefix of another sorts first. UTF-8 sequences are compared as bytes, which
// keeps code point order. Neither writes to the texts, so paths shared with other threads can
// be compared without any lock.

// Three-way comparison of two texts: negative, 0 or positive.
int CompareNoCase(std::string_view a, std::string_view b);

// The first 16 bytes of a text, folded as CompareNoCase folds them, as two big-endian words
// padded with zero bytes. Where two texts' keys differ they order the texts as CompareNoCase
// does (texts hold no zero bytes), so a sort compares the texts themselves only on equal keys.
struct FoldedKey {
    uint64_t high = 0;
    uint64_t low = 0;
    auto operator<=>(const FoldedKey&) const = default;
};
FoldedKey FoldedKeyOf(std::string_view text);

// Three-way comparison of two '/' paths, one component at a time, each component with
// CompareNoCase. At every folder level the files directly in the folder come before everything
// in its subfolders: "a/c.txt" < "a/C/d.txt", and "A/b.txt" < "a/c.txt".
int ComparePaths(std::string_view a, std::string_view b);

}  // namespace velquist
