#include "hashlist/list_algorithms.h"

namespace velquist {

// In bit order of the ids, which is also the order candidates of one length are tried in.
const std::array<ListedAlgorithm, kListedAlgorithmCount> kListedAlgorithms = {{
    {"CRC-16", AlgoCrc16, true, 2, false, "CRC16", "crc|crc16"},
    {"CRC-32", AlgoCrc32, true, 4, false, "CRC32", "crc32"},
    {"MD5", AlgoMd5, true, 16, false, "MD5", "md5"},
    {"SHA-1", AlgoSha1, true, 20, false, "SHA1", "sha1"},
    {"SHA-256", AlgoSha256, true, 32, false, "SHA256|SHA2256", "sha256|sha2-256"},
    {"SHA-384", AlgoSha384, true, 48, false, "SHA384|SHA2384", "sha384|sha2-384"},
    {"SHA-512", AlgoSha512, true, 64, false, "SHA512|SHA2512", "sha512|sha2-512"},
    {"RIPEMD-128", AlgoRipemd128, true, 16, false, "RIPEMD128|RMD128", "ripemd128|rmd128"},
    {"RIPEMD-160", AlgoRipemd160, true, 20, false, "RIPEMD160|RMD160", "ripemd160|rmd160"},
    {"RIPEMD-256", AlgoRipemd256, true, 32, false, "RIPEMD256|RMD256", "ripemd256|rmd256"},
    {"RIPEMD-320", AlgoRipemd320, true, 40, false, "RIPEMD320|RMD320", "ripemd320|rmd320"},
    {"SHA-224", AlgoSha224, true, 28, false, "SHA224|SHA2224", "sha224|sha2-224"},
    {"SHA3-224", AlgoSha3_224, true, 28, false, "SHA3224", "sha3-224|sha3_224"},
    {"SHA3-256", AlgoSha3_256, true, 32, false, "SHA3256", "sha3-256|sha3_256"},
    {"SHA3-384", AlgoSha3_384, true, 48, false, "SHA3384", "sha3-384|sha3_384"},
    {"SHA3-512", AlgoSha3_512, true, 64, false, "SHA3512", "sha3-512|sha3_512"},
    {"BLAKE2b", AlgoBlake2b, true, 64, true, "BLAKE2B|BLAKE2B512", "b2|blake2b|blake2|blake2b512"},
    {"BLAKE3", AlgoBlake3, true, 32, false, "BLAKE3", "b3|blake3"},
    {"XXH32", AlgoXxh32, true, 4, false, "XXH32", "xxh32"},
    {"XXH64", AlgoXxh64, true, 8, false, "XXH64", "xxh64"},
    {"XXH3-64", AlgoXxh3_64, true, 8, false, "XXH3|XXH364|XXH364BITS", "xxh3|xxh3-64|xxh3_64"},
    {"XXH128", AlgoXxh128, true, 16, false, "XXH128|XXH3128|XXH3128BITS", "xxh128"},
    // cksum -a sm3 writes these; known so that such a list is never read as SHA-256.
    {"SM3", kListedOnlySm3, false, 32, false, "SM3", "sm3"},
}};

namespace {

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsWordCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// Calls visit for each '|'-separated word of alternatives until it returns true.
template <typename Visit>
bool AnyOf(const char* alternatives, Visit visit) {
    std::string_view rest(alternatives);
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        if (visit(rest.substr(0, bar))) return true;
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return false;
}

bool HoldsWord(std::string_view text, std::string_view word) {
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !IsWordCharacter(text[at - 1])) &&
            (end == text.size() || !IsWordCharacter(text[end]))) {
            return true;
        }
    }
    return false;
}

}  // namespace

const ListedAlgorithm* AlgorithmOfListTag(std::string_view tag, int32_t* digestBytes) {
    std::string bare;
    for (const char c : tag) {
        if (c != '-' && c != '_') bare += UpperAscii(c);
    }
    for (const ListedAlgorithm& algorithm : kListedAlgorithms) {
        if (AnyOf(algorithm.tags, [&](std::string_view known) { return bare == known; })) {
            *digestBytes = algorithm.digestBytes;
            return &algorithm;
        }
        // "BLAKE2b-256": the length in bits follows the name.
        if (!algorithm.anyLength) continue;
        const std::string_view stem =
            std::string_view(algorithm.tags).substr(0, std::string_view(algorithm.tags).find('|'));
        if (bare.size() <= stem.size() || bare.compare(0, stem.size(), stem) != 0) continue;
        int32_t bits = 0;
        for (size_t i = stem.size(); i < bare.size(); ++i) {
            if (bare[i] < '0' || bare[i] > '9' || bits > 100000) return nullptr;
            bits = bits * 10 + (bare[i] - '0');
        }
        if (bits == 0 || bits % 8 != 0 || bits / 8 > algorithm.digestBytes) return nullptr;
        *digestBytes = bits / 8;
        return &algorithm;
    }
    return nullptr;
}

AlgorithmMask AlgorithmsNamedByFileName(std::string_view fileName) {
    std::string lower;
    for (const char c : fileName) lower += LowerAscii(c);
    AlgorithmMask named = 0;
    for (const ListedAlgorithm& algorithm : kListedAlgorithms) {
        const bool found = AnyOf(algorithm.fileWords, [&](std::string_view word) {
            const std::string w(word);
            return HoldsWord(lower, w) || HoldsWord(lower, w + "sum") ||
                   HoldsWord(lower, w + "sums");
        });
        if (found) named |= algorithm.id;
    }
    return named;
}

DigestCandidates CandidatesFor(size_t hexDigits, AlgorithmMask named) {
    DigestCandidates result;
    AlgorithmMask uncomputed = 0;
    const auto collect = [&](bool byName) {
        for (const ListedAlgorithm& algorithm : kListedAlgorithms) {
            if (byName && (named & algorithm.id) == 0) continue;
            const auto bytes = static_cast<size_t>(algorithm.digestBytes);
            const bool fits = hexDigits == 2 * bytes ||
                              (byName && algorithm.anyLength && hexDigits % 2 == 0 &&
                               hexDigits > 0 && hexDigits < 2 * bytes);
            if (!fits) continue;
            if (algorithm.computable) {
                result.computable |= algorithm.id;
            } else {
                uncomputed |= algorithm.id;
            }
        }
    };
    // A name that fits the digests decides; one that does not (a list called "md5" holding
    // SHA-256 digests) says nothing about them, and their length is all there is.
    collect(true);
    result.named = (result.computable | uncomputed) != 0;
    if (!result.named) collect(false);
    result.uncomputed = AlgorithmNames(uncomputed);
    return result;
}

std::string AlgorithmNames(AlgorithmMask mask) {
    std::string names;
    int left = 0;
    for (const ListedAlgorithm& algorithm : kListedAlgorithms) left += (mask & algorithm.id) != 0;
    for (const ListedAlgorithm& algorithm : kListedAlgorithms) {
        if ((mask & algorithm.id) == 0) continue;
        if (!names.empty()) names += left == 1 ? " or " : ", ";
        names += algorithm.name;
        --left;
    }
    return names;
}

}  // namespace velquist
