// The checksum files of other tools, read through the one entry point of the reader.
#include "hashlist/sums_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/indexed_entry_list.h"
#include "hashlist/list_examples.h"
#include "hashlist/list_reader.h"

namespace velquist {
namespace {

using testing::Row;
using testing::RowsOf;

const std::string kMd5A = "0cc175b9c0f1b6a831c399e269772661";
const std::string kMd5B = "92eb5ffee6ae2fec3ad71c777531578f";
const std::string kSha1A = "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8";
const std::string kSha256A = "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb";
constexpr const char* kNoTime = "0000-00-00 00:00:00";

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class SumsReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(list.Prepare()); }

    bool Parse(const std::string& text, const std::string& fileName = {}) {
        error = ListReadError{};
        return ParseHashList(list, text, &error, fileName);
    }

    IndexedEntryList list{2};
    ListReadError error;
};

TEST_F(SumsReaderTest, ReadsWhatTheToolsWrite) {
    struct Case {
        const char* what;
        std::string text;
        std::string fileName;
        AlgorithmMask mask;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"sha256sum: text and binary marks, a folder, LF ends",
         kSha256A + "  a.txt\n" + kSha256A + " *sub/b c.txt\n",
         "SHA256SUMS",
         AlgoSha256,
         {{"a.txt", 0, kNoTime, Upper(kSha256A)}, {"sub/b c.txt", 0, kNoTime, Upper(kSha256A)}}},
        {"md5sum with CR LF ends, upper-case digits, a name with blanks at both ends",
         Upper(kMd5A) + "   padded  \r\n",
         "list.md5",
         AlgoMd5,
         {{" padded  ", 0, kNoTime, Upper(kMd5A)}}},
        {"coreutils' escapes: a leading '\\', then \\\\, \\n and \\r; './' dropped",
         "\\" + kMd5A + "  ./back\\\\slash\\nnew\\rline\n" + kMd5B + "  ./x\\y\n",
         "MD5SUMS",
         AlgoMd5,
         {{"back\\slash\nnew\rline", 0, kNoTime, Upper(kMd5A)},
          {"x\\y", 0, kNoTime, Upper(kMd5B)}}},
        {"a 40-digit digest is SHA-1 by the file's name",
         kSha1A + "  a\n",
         "SHA1SUMS",
         AlgoSha1,
         {{"a", 0, kNoTime, Upper(kSha1A)}}},
        {"... or RIPEMD-160 by it",
         kSha1A + "  a\n",
         "photos.rmd160sums",
         AlgoRipemd160,
         {{"a", 0, kNoTime, Upper(kSha1A)}}},
        {"a length only one algorithm has needs no name",
         std::string(80, 'e') + "  a\n",
         "",
         AlgoRipemd320,
         {{"a", 0, kNoTime, std::string(80, 'E')}}},
        {"tagged, several algorithms, rhash's padded tags, ') = ' inside a name",
         "MD5 (a) = " + kMd5A + "\nSHA1  (a) = " + kSha1A + "\nMD5   (f(x) = y) = " + kMd5B +
             "\nSHA1 (f(x) = y) = " + kSha1A + "\n",
         "",
         AlgoMd5 | AlgoSha1,
         {{"a", 0, kNoTime, Upper(kMd5A) + "/" + Upper(kSha1A)},
          {"f(x) = y", 0, kNoTime, Upper(kMd5B) + "/" + Upper(kSha1A)}}},
        {"tags spelt as other tools spell them",
         "SHA-256 (a) = " + kSha256A + "\nRMD160 (a) = " + kSha1A + "\ncrc32 (a) = 0A0B0C0D\n" +
             "\\SHA256 (b\\\\c) = " + kSha256A + "\n\\RIPEMD160 (b\\\\c) = " + kSha1A +
             "\n\\CRC32 (b\\\\c) = 0A0B0C0D\n",
         "",
         AlgoCrc32 | AlgoSha256 | AlgoRipemd160,
         {{"a", 0, kNoTime, "0A0B0C0D/" + Upper(kSha256A) + "/" + Upper(kSha1A)},
          {"b\\c", 0, kNoTime, "0A0B0C0D/" + Upper(kSha256A) + "/" + Upper(kSha1A)}}},
        {"SFV: comments, a name with blanks, '\\' between folders, lower-case digits",
         "; made by a tool\r\n;\r\nmy file.txt 0A0B0C0D\r\nsub\\x.bin  deadbeef\r\n",
         "",
         AlgoCrc32,
         {{"my file.txt", 0, kNoTime, "0A0B0C0D"}, {"sub/x.bin", 0, kNoTime, "DEADBEEF"}}},
        {"SFV whose first name begins with Name",
         "Names.txt 0A0B0C0D\n",
         "",
         AlgoCrc32,
         {{"Names.txt", 0, kNoTime, "0A0B0C0D"}}},
        {"a line that fits GNU and SFV is SFV in a .sfv file",
         "deadbeef  0A0B0C0D\n",
         "x.sfv",
         AlgoCrc32,
         {{"deadbeef", 0, kNoTime, "0A0B0C0D"}}},
        {"... and GNU elsewhere",
         "deadbeef  0A0B0C0D\n",
         "x.crc32sums",
         AlgoCrc32,
         {{"0A0B0C0D", 0, kNoTime, "DEADBEEF"}}},
        {"the same line twice is one file",
         kMd5A + "  a\n" + kMd5A + "  a\n",
         ".md5",
         AlgoMd5,
         {{"a", 0, kNoTime, Upper(kMd5A)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Parse(c.text, c.fileName)) << error.text << " at line " << error.line;
        EXPECT_EQ(list.Mask(), c.mask);
        EXPECT_EQ(list.listFlags, kListNamesSomeFiles) << "no sizes, no time stamps";
        EXPECT_EQ(RowsOf(list), c.rows);
    }
}

TEST_F(SumsReaderTest, SkipsLinesItDoesNotUnderstandAndReadsTheRest) {
    struct Case {
        const char* what;
        std::string text;
        std::string fileName;
        std::vector<int64_t> skipped;
        size_t rows;
    };
    const Case cases[] = {
        {"a digest of another length than the list's first", kMd5A + "  a\n" + kSha256A + "  b\n",
         "x.md5", {2}, 1},
        {"a length no algorithm has", "0a0b0c  a\n" + kMd5A + "  b\n", "x.md5", {1}, 1},
        {"a GNU line without its name", kMd5A + "  a\n" + kMd5A + "  \n", ".md5", {2}, 1},
        {"an escape coreutils does not write", "\\" + kMd5A + "  a\\tb\n" + kMd5A + "  b\n",
         ".md5", {1}, 1},
        {"a tag nobody writes", "SHA999 (a) = " + kMd5A + "\nMD5 (b) = " + kMd5B + "\n", "", {1},
         1},
        {"a tagged digest of the wrong length", "MD5 (a) = " + kSha1A + "\nMD5 (b) = " + kMd5B +
         "\n", "", {1}, 1},
        {"an SFV line without its CRC", "; c\nname.txt\nb.txt 0A0B0C0D\n", "", {2}, 1},
        {"a name of nothing but './'", kMd5A + "  ./\n" + kMd5A + "  b\n", ".md5", {1}, 1},
        {"prose is not a one-blank line", "face the music\n" + kMd5A + "  b\n", "", {1}, 1},
        {"comments, blanks before a line, and PGP armour are no lines to warn about",
         "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# SHA256 sums\n  " + kSha256A +
             "  a\n- -dashed\n-----BEGIN PGP SIGNATURE-----\n\nabc\n"
             "-----END PGP SIGNATURE-----\n",
         "SHA256SUMS", {6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Parse(c.text, c.fileName)) << error.text;
        EXPECT_EQ(error.skippedLines, c.skipped);
        EXPECT_EQ(static_cast<size_t>(list.Count()), c.rows);
    }
}

TEST_F(SumsReaderTest, ReadsOtherToolsFormsAndDecidesTheAlgorithm) {
    const std::string kSha512 = std::string(128, 'a');
    constexpr AlgorithmMask k64Digits = AlgoSha256 | AlgoRipemd256 | AlgoSha3_256 | AlgoBlake3;
    constexpr AlgorithmMask k128Digits = AlgoSha512 | AlgoSha3_512 | AlgoBlake2b;
    struct Case {
        const char* what;
        std::string text;
        std::string fileName;
        AlgorithmMask mask;
        AlgorithmMask candidates;  // tried until a file decides
        std::string uncomputed;    // candidates of the length not computed here
    };
    const Case cases[] = {
        {"openssl dgst", "MD5(a)= " + kMd5A + "\nSHA2-256(b)= " + kSha256A + "\n", "",
         AlgoMd5 | AlgoSha256, 0, ""},
        {"newer coreutils' SHA2 tags", "SHA2-256 (a) = " + kSha256A + "\n", "", AlgoSha256, 0, ""},
        {"md5 -r", kMd5A + " a file\n", "x.md5", AlgoMd5, 0, ""},
        {"SFV with a tab", "a.txt\t0A0B0C0D\n", "x.sfv", AlgoCrc32, 0, ""},
        {"64 digits under a name that says nothing", kSha256A + "  a\n", "checksums.txt",
         k64Digits, k64Digits, "SM3"},
        {"... under a name that says SHA-256", kSha256A + "  a\n", "SHA256SUMS", AlgoSha256, 0, ""},
        {"sha256 is no word of sha2560", kSha256A + "  a\n", "sha2560.txt", k64Digits, k64Digits,
         "SM3"},
        {"... and b3 names BLAKE3", kSha256A + "  a\n", "B3SUMS", AlgoBlake3, 0, ""},
        {"128 digits", kSha512 + "  a\n", "list.txt", k128Digits, k128Digits, ""},
        {"... under a name that says BLAKE2b", kSha512 + "  a\n", "b2sums.txt", AlgoBlake2b, 0, ""},
        {"8 digits: CRC-32 or XXH32", "0a0b0c0d  a\n", "", AlgoCrc32 | AlgoXxh32,
         AlgoCrc32 | AlgoXxh32, ""},
        {"16 digits: XXH64 or XXH3", "0a0b0c0d0a0b0c0d  a\n", "", AlgoXxh64 | AlgoXxh3_64,
         AlgoXxh64 | AlgoXxh3_64, ""},
        {"xxh3 by its extension, not xxh32", "0a0b0c0d0a0b0c0d  a\n", "x.xxh3", AlgoXxh3_64, 0,
         ""},
        {"a tagged BLAKE2b line beside an MD5 line", "BLAKE2b (a) = " + kSha512 + "\nMD5 (b) = " +
         kMd5B + "\n", "", AlgoMd5 | AlgoBlake2b, 0, ""},
        {"xxhsum's and coreutils' tags", "XXH3 (a) = 0a0b0c0d0a0b0c0d\nXXH128 (b) = " + kMd5A +
         "\nSHA224 (c) = " + std::string(56, '0') + "\nSHA3-256 (d) = " + kSha256A + "\n", "",
         AlgoXxh3_64 | AlgoXxh128 | AlgoSha224 | AlgoSha3_256, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Parse(c.text, c.fileName)) << error.text;
        EXPECT_EQ(list.Mask(), c.mask);
        EXPECT_EQ(list.candidateAlgorithms, c.candidates);
        EXPECT_EQ(list.uncomputedCandidates, c.uncomputed);
        EXPECT_TRUE(error.skippedLines.empty());
    }
}

TEST_F(SumsReaderTest, RefusesAListOfWhichNothingCanBeChecked) {
    struct Case {
        const char* what;
        std::string text;
        std::string fileName;
        const char* says;
    };
    const Case cases[] = {
        {"a name that says SM3", kSha256A + "  a\n", "SM3SUMS", "SM3"},
        {"tags of an algorithm not computed here", "SM3 (a) = " + kSha256A + "\n", "", "SM3"},
        {"nothing but rubbish", "hello\nworld\n", "", "no line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Parse(c.text, c.fileName));
        EXPECT_EQ(error.errorNumber, EINVAL);
        EXPECT_NE(error.text.find(c.says), std::string::npos) << error.text;
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Mask(), 0);
    }
}

}  // namespace
}  // namespace velquist
