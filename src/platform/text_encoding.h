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

}  // namespace velquist
