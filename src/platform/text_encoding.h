#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velquist {

// Whether text is well-formed UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF).
// Plain ASCII is.
bool IsValidUtf8(std::string_view text);

// Decodes text from a legacy code page ("CP932", "CP949", any name glibc's iconv knows) into
// UTF-8 in out. Returns 0, or EINVAL when the code page is unknown, or EILSEQ when a byte
// sequence does not decode; then *badOffset (when given) is where in text it starts.
int DecodeToUtf8(std::string_view text, const std::string& codePage, std::string& out,
                 size_t* badOffset = nullptr);

// The same for a text that comes in pieces (the lines of a file), converting each as it comes
// with one converter, so that a stateful code page keeps its state from piece to piece.
class LegacyDecoder {
public:
    explicit LegacyDecoder(const std::string& codePage);
    ~LegacyDecoder();
    LegacyDecoder(const LegacyDecoder&) = delete;
    LegacyDecoder& operator=(const LegacyDecoder&) = delete;

    // Whether iconv knows the code page; Append fails with EINVAL otherwise.
    bool Known() const;
    // Appends the piece, decoded, to out. Returns 0, or EILSEQ when a byte sequence does not
    // decode or is cut off by the end of the piece; then *badOffset (when given) is where in
    // piece it starts, and out holds what was decoded before it.
    int Append(std::string_view piece, std::string& out, size_t* badOffset = nullptr);
    // Back to the initial state, for a text read again from its start.
    void Reset();

private:
    void* converter;
};

}  // namespace velquist
