#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace velquist {

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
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

int DecodeToUtf8(std::string_view text, const std::string& codePage, std::string& out,
                 size_t* badOffset) {
    out.clear();
    iconv_t converter = iconv_open("UTF-8", codePage.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return EINVAL;
    out.reserve(text.size() + text.size() / 2);
    std::vector<char> buffer(size_t{1} << 16);
    char* in = const_cast<char*>(text.data());  // iconv's interface; the text is not changed
    size_t inLeft = text.size();
    int result = 0;
    while (inLeft > 0) {
        char* outStart = buffer.data();
        size_t outLeft = buffer.size();
        const size_t done = iconv(converter, &in, &inLeft, &outStart, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (done != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a sequence cut off by the end of the text.
        result = EILSEQ;
        if (badOffset != nullptr) *badOffset = static_cast<size_t>(in - text.data());
        break;
    }
    iconv_close(converter);
    if (result != 0) out.clear();
    return result;
}

}  // namespace velquist
