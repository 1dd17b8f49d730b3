#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "algo/algorithm_id.h"

namespace velquist {

// Every algorithm whose checksum lists a Linux user meets, computed here or not: how its
// tools name it in tags and prefixes, in list file names, and how long its digests are. A list
// made with an algorithm we do not compute must be recognised as such, so that it is refused
// by name (or its files called undecided) instead of being checked as another algorithm of
// the same length and every intact file called corrupt.
struct ListedAlgorithm {
    const char* name;  // as messages show it: "BLAKE2b"
    // The algorithm's id; those not computed yet hold the bit reserved for them, which nothing
    // outside this table reads.
    AlgorithmMask id;
    bool computable;
    int32_t digestBytes;  // what its tools write by default
    // Shorter digests are written too (b2sum -l N); they count only when a tag or the list's
    // name says this algorithm, since their lengths say nothing.
    bool anyLength;
    // Tags of tagged lines and prefixes of OpenSSL's lines, '|' between them. Compared without
    // letter case and without '-' and '_', so "SHA2-256", "SHA-256" and "SHA256" are one.
    const char* tags;
    // Words of list file names ("md5" in "data.md5", "b2" in "image.b2"), '|' between them;
    // each also with "sum" and "sums" after it ("SHA256SUMS", "b2sums.txt").
    const char* fileWords;
};

// The bit of an algorithm only known here, above every computed one.
inline constexpr AlgorithmMask kListedOnlySm3 = 1 << kAlgorithmCount;

inline constexpr size_t kListedAlgorithmCount = kAlgorithmCount + 1;
extern const std::array<ListedAlgorithm, kListedAlgorithmCount> kListedAlgorithms;

// The algorithm a tag names, or null. A BLAKE2b tag may carry the digest length in bits
// ("BLAKE2b-256"); *digestBytes gets the length the tag implies.
const ListedAlgorithm* AlgorithmOfListTag(std::string_view tag, int32_t* digestBytes);

// The algorithms the list's file name names by whole words, as a mask of ids: "xxh3" is never
// found inside "xxh32", nor "sha256" inside "sha2560".
AlgorithmMask AlgorithmsNamedByFileName(std::string_view fileName);

// What a list's untagged digests of hexDigits digits are, given the algorithms its name names.
struct DigestCandidates {
    AlgorithmMask computable = 0;  // the ones we can check with, in bit order of trial
    std::string uncomputed;        // the others that fit, by name: "BLAKE2b or SHA3-512"
    bool named = false;            // the list's name decided, not the length
};
DigestCandidates CandidatesFor(size_t hexDigits, AlgorithmMask named);

// "A, B or C" of the names of the algorithms in mask, in table order.
std::string AlgorithmNames(AlgorithmMask mask);

}  // namespace velquist
