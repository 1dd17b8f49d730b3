#include "engine/path_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velquist {
namespace {

int Sign(int n) {
    return (n > 0) - (n < 0);
}

TEST(PathCompareTest, OrdersComponentWiseWithFilesFirst) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"A/b.txt", "a/c.txt", -1},    // A and a are one folder
        {"a/c.txt", "a/C/d.txt", -1},  // the folder's own file before its subfolder
        {"A/b.txt", "a/C/d.txt", -1},
        {"z.txt", "a/b.txt", -1},  // at the top level as well
        {"x/y/z", "x/y/Z", 0},
        {"x/y/z", "x/y/z", 0},
        {"ab/x", "abc/x", -1},  // a shorter component first
        {"ab", "abc", -1},
        {"", "a", -1},
        {"", "", 0},
        {"a_b", "aB", -1},                     // folded to lower case: '_' (0x5F) < 'b' (0x62)
        {"a/b/", "a/b/c", -1},                 // a folder text sorts before what it holds
        {"/r/a/f", "/r/b", 1},                 // absolute paths: "b" is a file of /r
        {"\xC3\xA4.txt", "z.txt", 1},          // UTF-8 after ASCII, by byte value
        {"\xC3\x84.txt", "\xC3\xA4.txt", -1},  // only ASCII letters fold
        {"r/s/file", "R/S/sub/x", -1},         // folders shared in another case, then a file
        {"r/ab/x", "r/a/x", 1},                // differing inside a shared folder's name
        {"r/a/x", "r/a", 1},                   // one path ends inside the other
        {"d/e/f/g", "d/e/f/G/h", -1},          // a long shared start, then file against folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(ComparePaths(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(ComparePaths(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(PathCompareTest, SortsATreeDepthFirstWithFilesBeforeSubfolders) {
    std::vector<std::string> paths = {"root/b/x.txt",  "root/B.txt",  "root/a/deep/1",
                                      "root/a/2",      "root/A.txt",  "root/c",
                                      "root/a/deep/0", "root/b/Y.txt"};
    std::sort(paths.begin(), paths.end(),
              [](const std::string& a, const std::string& b) { return ComparePaths(a, b) < 0; });
    const std::vector<std::string> expected = {"root/A.txt",   "root/B.txt",    "root/c",
                                               "root/a/2",     "root/a/deep/0", "root/a/deep/1",
                                               "root/b/x.txt", "root/b/Y.txt"};
    EXPECT_EQ(paths, expected);
}

TEST(PathCompareTest, CompareNoCaseFoldsAsciiOnly) {
    EXPECT_EQ(CompareNoCase("README", "readme"), 0);
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
    // No separator logic here: '/' is an ordinary byte.
    EXPECT_LT(CompareNoCase("a/z", "a0"), 0);
    EXPECT_NE(CompareNoCase("\xC3\x84", "\xC3\xA4"), 0);
}

// A sort trusts the folded key wherever keys differ, so a key may never order two texts against
// CompareNoCase; names of up to 16 bytes must never need the texts themselves.
TEST(PathCompareTest, FoldedKeyOrdersAsCompareNoCase) {
    const std::vector<std::string> texts = {
        "",           "a",        "A",         "ab",         "a\x01",     "a_b",
        "aB",         "file0000999.dat", "File0001000.dat", "FILE0001000.DAT",
        "0123456789abcdef",       "0123456789ABCDEF0",      "0123456789abcdeg",
        "\xC3\xA4.txt", "\xC3\x84.txt", "z.txt", "zzzzzzzz",  "zzzzzzzz\xFF"};
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const int expected = Sign(CompareNoCase(a, b));
            const FoldedKey ka = FoldedKeyOf(a);
            const FoldedKey kb = FoldedKeyOf(b);
            if (ka != kb) {
                EXPECT_EQ(ka < kb ? -1 : 1, expected) << a << " vs " << b;
            } else if (a.size() <= 16 && b.size() <= 16) {
                EXPECT_EQ(expected, 0) << a << " vs " << b;
            }
        }
    }
}

}  // namespace
}  // namespace velquist
