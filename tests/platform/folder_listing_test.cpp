#include "platform/folder_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "common/scratch_folder.h"

namespace velquist {
namespace {

using testing::ExpectAsOrdinaryUser;
using testing::ScratchFolder;
using testing::SetModifiedTime;

std::vector<std::string> NamesOf(std::vector<FolderItem> items) {
    std::vector<std::string> names;
    for (const FolderItem& item : items) names.push_back(item.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FolderListing, ReportsEveryItemByWhatItIs) {
    ScratchFolder scratch;
    const std::string file = scratch.Write("file.txt", "12345");
    SetModifiedTime(file, 1709132400);  // 2024-02-29 00:00:00 in Tokyo
    scratch.Write(".hidden", "");
    const std::string sub = scratch.MakeFolder("sub");
    scratch.Write("sub/inner", "not listed: below the folder");
    SetModifiedTime(scratch.Link("file-link", file), 0, 0, /*noFollow=*/true);
    scratch.Link("folder-link", sub);
    scratch.Link("dangling", (scratch / "nowhere"));
    scratch.Link("loop", (scratch / "loop"));
    scratch.Fifo("fifo");

    std::vector<FolderItem> items;
    ASSERT_EQ(ListFolder(scratch.path.c_str(), &items), 0);
    std::map<std::string, FolderItem> byName;
    for (const FolderItem& item : items) byName[item.name] = item;
    ASSERT_EQ(byName.size(), items.size()) << "an item reported twice";

    struct Expected {
        const char* name;
        FileKind kind;
        uint64_t size;
    };
    const Expected expected[] = {
        {".hidden", FileKind::File, 0},  {"dangling", FileKind::Other, 0},
        {"fifo", FileKind::Special, 0},  {"file-link", FileKind::File, 5},
        {"file.txt", FileKind::File, 5}, {"folder-link", FileKind::FolderLink, 0},
        {"loop", FileKind::Other, 0},    {"sub", FileKind::Folder, 0},
    };
    ASSERT_EQ(items.size(), std::size(expected)) << "\".\" or \"..\" or a stray item";
    for (const Expected& e : expected) {
        ASSERT_EQ(byName.count(e.name), 1u) << e.name;
        EXPECT_EQ(byName[e.name].kind, e.kind) << e.name;
        EXPECT_EQ(byName[e.name].size, e.size) << e.name;
    }
    // A link to a file stands for the file: the target's time, not the link's own.
    const LocalTime expectedTime = byName["file.txt"].time;
    EXPECT_EQ(expectedTime.year, 2024);
    EXPECT_EQ(expectedTime.month, 2);
    EXPECT_EQ(expectedTime.day, 29);
    EXPECT_EQ(expectedTime.hour, 0);
    EXPECT_EQ(byName["file-link"].time, expectedTime);
}

TEST(FolderListing, PatternsMatchTheLastComponent) {
    ScratchFolder scratch;
    for (const char* name : {"a.txt", "b.txt", "ab.txt", "c.dat", ".hidden.txt", "x[1].txt"}) {
        scratch.Write(name, name);
    }
    scratch.MakeFolder("folder.txt");
    scratch.Write("deep/d.txt", "");

    struct Case {
        std::string pattern;
        int error;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*.txt", 0, {"a.txt", "ab.txt", "b.txt", "folder.txt", "x[1].txt"}},  // no dot files
        {".*.txt", 0, {".hidden.txt"}},
        {"?.txt", 0, {"a.txt", "b.txt"}},
        {"[ab].txt", 0, {"a.txt", "b.txt"}},
        {"x[1].txt", 0, {"x[1].txt"}},  // exists as written, so not a bracket expression
        {"c.dat", 0, {"c.dat"}},
        {"deep", 0, {"deep"}},  // a path without wildcards is just that item
        {"deep/", 0, {"deep"}},
        {"*.none", ENOENT, {}},
        {"missing", ENOENT, {}},
        {"missing/*.txt", ENOENT, {}},
        {"c.dat/*", ENOTDIR, {}},
    };
    for (const Case& c : cases) {
        std::vector<FolderItem> items;
        EXPECT_EQ(ListPattern((scratch / c.pattern).c_str(), &items), c.error) << c.pattern;
        EXPECT_EQ(NamesOf(items), c.names) << c.pattern;
    }

    // The one item of a plain path carries what a listing would show for it.
    std::vector<FolderItem> items;
    ASSERT_EQ(ListPattern((scratch / "deep").c_str(), &items), 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, FileKind::Folder);
    ASSERT_EQ(ListPattern((scratch / "a.txt").c_str(), &items), 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, FileKind::File);
    EXPECT_EQ(items[0].size, 5u);
}

TEST(FolderListing, FoldersThatCannotBeListedAreErrors) {
    ScratchFolder scratch;
    const std::string file = scratch.Write("file", "x");
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {(scratch / "missing"), ENOENT},
        {file, ENOTDIR},
        {scratch.Fifo("fifo"), ENOTDIR},  // and the open does not wait for a writer
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        std::vector<FolderItem> items{FolderItem{}};
        EXPECT_EQ(ListFolder(c.path.c_str(), &items), c.error) << c.path;
        EXPECT_TRUE(items.empty());
    }
}

TEST(FolderListing, AnUnreadableFolderIsReportedAsEacces) {
    ScratchFolder scratch;
    const std::string locked = scratch.MakeFolder("locked");
    scratch.Write("locked/secret", "x");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ExpectAsOrdinaryUser(scratch, [&] {
        std::vector<FolderItem> items;
        const int error = ListFolder(locked.c_str(), &items);
        return error == EACCES && items.empty() ? 0 : 1;
    });
}

TEST(FolderListing, AFolderReadableButNotSearchableListsNamesAsOther) {
    ScratchFolder scratch;
    const std::string folder = scratch.MakeFolder("no-search");
    scratch.Write("no-search/file", "x");
    ASSERT_EQ(chmod(folder.c_str(), 0444), 0);
    ExpectAsOrdinaryUser(scratch, [&] {
        std::vector<FolderItem> items;
        if (ListFolder(folder.c_str(), &items) != 0 || items.size() != 1) return 1;
        return items[0].name == "file" && items[0].kind == FileKind::Other ? 0 : 2;
    });
}

}  // namespace
}  // namespace velquist
