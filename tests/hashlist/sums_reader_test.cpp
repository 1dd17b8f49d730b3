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
         "0a0b0c0d  a\n",
         "",
         AlgoCrc32,
         {{"a", 0, kNoTime, "0A0B0C0D"}}},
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

TEST_F(SumsReaderTest, RefusesWhatItCannotCheckNamingTheLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string fileName;
        int32_t line;
        const char* says;
    };
    const Case cases[] = {
        {"a 32-digit digest without a name that decides", kMd5A + "  a\n", "checksums.txt", 0,
         "MD5 or RIPEMD-128"},
        {"digests of two lengths in a GNU file", kMd5A + "  a\n" + kSha256A + "  b\n", "x.md5", 2,
         "different lengths"},
        {"a length none of ours has", "0a0b0c  a\n", "", 1, "none of our algorithms"},
        {"a GNU line without its second blank", kMd5A + "  a\n" + kMd5A + " b\n", ".md5", 2,
         "<digest>  <name>"},
        {"an escape coreutils does not write", "\\" + kMd5A + "  a\\tb\n", ".md5", 1, "escape"},
        {"a tagged algorithm that is not ours", "SHA224 (a) = " + std::string(56, '0') + "\n", "",
         1, "SHA224"},
        {"a tagged digest of the wrong length", "MD5 (a) = " + kSha1A + "\n", "", 1,
         "wrong length"},
        {"a name without every algorithm of the file",
         "MD5 (a) = " + kMd5A + "\nSHA1 (a) = " + kSha1A + "\nMD5 (b) = " + kMd5B + "\n", "", 3,
         "'b' lacks"},
        {"a name listed twice with different digests", kMd5A + "  a\n" + kMd5B + "  a\n", ".md5", 2,
         "another digest"},
        {"an SFV line without its CRC", "; c\nname.txt\n", "", 2, "<name> <CRC32>"},
        {"a name of nothing but './'", kMd5A + "  ./\n", ".md5", 1, "no file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Parse(c.text, c.fileName));
        EXPECT_EQ(error.errorNumber, EINVAL);
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.text.find(c.says), std::string::npos) << error.text;
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Mask(), 0);
    }
}

}  // namespace
}  // namespace velquist
