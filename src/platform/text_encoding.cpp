#include "platform/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace velquist {

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // Lists are mostly ASCII: eight bytes at a time while no byte has its top bit set.
        while (text.size() - i >= 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if ((word & 0x8080808080808080u) != 0) break;
            i += 8;
        }
        if (i >= text.size()) break;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no over-long forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

LegacyDecoder::LegacyDecoder(const std::string& codePage)
    : converter(iconv_open("UTF-8", codePage.c_str())) {}

LegacyDecoder::~LegacyDecoder() {
    if (Known()) iconv_close(static_cast<iconv_t>(converter));
}

bool LegacyDecoder::Known() const {
    return converter != reinterpret_cast<void*>(-1);
}

void LegacyDecoder::Reset() {
    if (Known()) iconv(static_cast<iconv_t>(converter), nullptr, nullptr, nullptr, nullptr);
}

int LegacyDecoder::Append(std::string_view piece, std::string& out, size_t* badOffset) {
    if (!Known()) return EINVAL;
    char* in = const_cast<char*>(piece.data());  // iconv's interface; the text is not changed
    size_t inLeft = piece.size();
    while (inLeft > 0) {
        // Room for the worst case of the rest (a byte may become up to four), within a bound,
        // decoded in place.
        const size_t had = out.size();
        out.resize(had + std::min<size_t>(4 * inLeft + 16, size_t{1} << 20));
        char* outStart = out.data() + had;
        size_t outLeft = out.size() - had;
        const size_t done =
            iconv(static_cast<iconv_t>(converter), &in, &inLeft, &outStart, &outLeft);
        const int reason = errno;
        out.resize(out.size() - outLeft);
        if (done != static_cast<size_t>(-1)) break;
        if (reason == E2BIG) continue;
        // EILSEQ, or EINVAL for a sequence cut off by the end of the piece.
        if (badOffset != nullptr) *badOffset = static_cast<size_t>(in - piece.data());
        return EILSEQ;
    }
    return 0;
}

int DecodeToUtf8(std::string_view text, const std::string& codePage, std::string& out,
                 size_t* badOffset) {
    out.clear();
    LegacyDecoder decoder(codePage);
    if (!decoder.Known()) return EINVAL;
    out.reserve(text.size() + text.size() / 2);
    const int result = decoder.Append(text, out, badOffset);
    if (result != 0) out.clear();
    return result;
}

}  // namespace velquist
