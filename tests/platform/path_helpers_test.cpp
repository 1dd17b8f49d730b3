#include "platform/path_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquist {
namespace {

TEST(PathHelpers, SplitsPathsIntoFolderTitleAndExtension) {
    struct Case {
        const char* path;
        const char* folder;
        const char* title;
        const char* extension;
    };
    const Case cases[] = {
        {"/data/a.bin", "/data/", "a", ".bin"},
        {"list.txt", "", "list", ".txt"},
        {"/out/list", "/out/", "list", ""},
        {"/out/", "/out/", "", ""},
        {"/", "/", "", ""},
        {"", "", "", ""},
        {"/data.d/file", "/data.d/", "file", ""},  // a dot in a folder is no extension
        {"/x/archive.tar.gz", "/x/", "archive.tar", ".gz"},
        {"/x/list.", "/x/", "list", "."},
        // Leading dots belong to the name on this platform.
        {"/home/u/.photos", "/home/u/", ".photos", ""},
        {"/home/u/.photos.tar", "/home/u/", ".photos", ".tar"},
        {"/home/u/..photos", "/home/u/", "..photos", ""},
        {"..", "", "..", ""},
        {"a/.", "a/", ".", ""},
        {"/a//b.c", "/a//", "b", ".c"},
        // A backslash is an ordinary character of a name here.
        {"C:\\out\\list.txt", "", "C:\\out\\list", ".txt"},
        {"/データ/ファイル.md5", "/データ/", "ファイル", ".md5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFolder(c.path), c.folder);
        EXPECT_EQ(FolderLength(c.path), std::string(c.folder).size());
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetExtension(c.path), c.extension);
        EXPECT_EQ(GetFileName(c.path), std::string(c.title) + c.extension);
    }
}

TEST(PathHelpers, ReplaceExtensionChangesOnlyTheLastComponent) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"/out/list.txt", ".md5", "/out/list.md5"},
        {"/out/list", ".md5", "/out/list.md5"},
        {"/out/", ".md5", "/out/.md5"},
        {"/out/list.txt", "md5", "/out/list.md5"},  // the dot is supplied
        {"/out/list.txt", "", "/out/list"},
        {"/out.d/list", ".txt", "/out.d/list.txt"},
        {"/out/a.tar.gz", ".txt", "/out/a.tar.txt"},
        {"/home/u/.photos", ".txt", "/home/u/.photos.txt"},
        {"list", ".ini", "list.ini"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        ReplaceExtension(path, c.extension);
        EXPECT_EQ(path, c.expected) << c.path << " + " << c.extension;
    }
}

TEST(PathHelpers, ParseInputPathsFollowsTheQuoteRules) {
    struct Case {
        const char* text;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {R"("/a b/x" "/c/y")", {"/a b/x", "/c/y"}},
        {"/a b/c d", {"/a b/c d"}},  // no quote: one path, blanks included
        {"", {""}},
        {R"(junk "/a" more "/b" tail)", {"/a", "/b"}},  // text outside the pairs is ignored
        {R"("/a" "/b/unclosed x)", {"/a", "/b/unclosed x"}},
        {R"(" )", {" "}},
        {R"("")", {""}},
        {R"("" "/b")", {"", "/b"}},
        {R"("/写真/ü" "/ß")", {"/写真/ü", "/ß"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> paths = {"left over"};
        ParseInputPaths(paths, c.text);
        EXPECT_EQ(paths, c.paths) << c.text;
    }
}

TEST(PathHelpers, RecognisesHashListFilesByName) {
    for (const char* extension : {"crc", "crc32", "md5", "sha1", "sha256", "sha384", "sha512",
                                  "rmd128", "rmd160", "rmd256", "rmd320", "lft", "lst", "alst",
                                  "md5sums", "SHA256SUMS", "rmd160sums", "sums", "sfv", "sha224",
                                  "sha3-256", "b2", "B3", "xxh3", "xxh128", "xxh32sums"}) {
        EXPECT_TRUE(IsHashListFileName(std::string("/lists/x.") + extension)) << extension;
    }
    struct Case {
        const char* path;
        bool expected;
    };
    const Case cases[] = {
        {"LIST.SHA1", true},    {"/a/b.Alst", true},     {"list.sha2", false},
        {"/a/B2SUMS", true},    {"/a/b2sums.txt", true}, {"/a/list.txt", false},
        {"/a/b.xxh", false},    {"/a/b.b4", false},      {"/a/SHA3-512SUMS", true},
        {"list", false},        {"list.", false},        {"/a/list.md5.txt", false},
        {"/a/.md5", false},     {"/lists.md5/x", false}, {"/a/b.md", false},
        {"/a/b.crc32 ", false}, {"/a/b.lstsums", false}, {"/a/b.sum", false},
        {"/a/b.xsums", false},  {"/dl/SHA256SUMS", true}, {"MD5SUMS", true},
        {"/a/sha1sums", true},  {"/a/SUMS", false},      {"/a/checksums", false},
        {"/a/.md5sums", false}, {"/SHA256SUMS/x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsHashListFileName(c.path), c.expected) << c.path;
}

TEST(PathHelpers, ModulePathNamesThisProgram) {
    std::string path = GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(GetFileName(path), "velquist_test_platform");
}

}  // namespace
}  // namespace velquist
