#include "engine/enumeration.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "engine/app_messages.h"
#include "engine/batch_entry_list.h"
#include "engine/indexed_entry_list.h"
#include "platform/message_target.h"

namespace velquist {
namespace {

using testing::ExpectAsOrdinaryUser;
using testing::ScratchFolder;
using testing::SetModifiedTime;

struct Found {
    std::string path;
    std::string relative;
    uint64_t size = 0;
    LocalTime time;
};

// The entries in the order they were added.
std::vector<Found> EntriesOf(BatchEntryList& list) {
    std::vector<Found> found;
    for (FileEntry* entry = list.FirstInserted(); entry != nullptr; entry = list.NextInserted()) {
        found.push_back({entry->path, entry->RelativeName(), entry->size.load(), entry->time});
    }
    return found;
}

std::vector<std::string> SortedRelativeNames(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const Found& f : found) names.push_back(f.relative);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> RelativeNames(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const Found& f : found) names.push_back(f.relative);
    return names;
}

struct PreparedList : BatchEntryList {
    explicit PreparedList(int32_t capacity = kMaxEntries) : BatchEntryList(capacity) {
        EXPECT_TRUE(Prepare());
        SetMask(AlgoCrc32);
    }
};

TEST(Enumeration, FolderInputGivesItsFilesFlatOrRecursive) {
    ScratchFolder scratch;
    const std::string root = scratch.MakeFolder("in put");
    const std::string a = scratch.Write("in put/a.txt", "12345");
    SetModifiedTime(a, 1709132400);  // 2024-02-29 00:00:00 in Tokyo
    scratch.Write("in put/with blank.txt", "");
    scratch.Write("in put/日本語 ファイル.txt", "x");
    scratch.Write("in put/.hidden/inner.txt", "");
    scratch.Write("in put/sub/b.txt", "");
    scratch.Write("in put/sub/deeper/c.txt", "");
    scratch.MakeFolder("in put/empty");
    scratch.Link("in put/file-link", a);
    scratch.Link("in put/folder-link", root + "/sub");
    scratch.Link("in put/sub/loop", "..");
    scratch.Link("in put/dangling", "nowhere");
    scratch.Fifo("in put/fifo");
    // Sparse, so a size beyond 32 bits costs no disk.
    const std::string big = scratch.Write("in put/sub/big.bin", "");
    ASSERT_EQ(truncate(big.c_str(), 12345678901), 0);

    const std::vector<std::string> flat = {"a.txt", "file-link", "with blank.txt",
                                           "日本語 ファイル.txt"};
    const std::vector<std::string> all = {
        ".hidden/inner.txt", "a.txt",          "file-link",          "sub/b.txt", "sub/big.bin",
        "sub/deeper/c.txt",  "with blank.txt", "日本語 ファイル.txt"};
    struct Case {
        const char* suffix;
        bool recurse;
        const std::vector<std::string>& expected;
    };
    const Case cases[] = {
        {"", false, flat}, {"/", false, flat}, {"//", false, flat},
        {"", true, all},   {"/", true, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("input \"") + c.suffix + "\", recurse " +
                     std::to_string(c.recurse));
        PreparedList list;
        EnumerationReport report;
        ASSERT_EQ(EnumerateInput(list, root + c.suffix, c.recurse, &report), 0);
        const std::vector<Found> found = EntriesOf(list);
        EXPECT_EQ(SortedRelativeNames(found), c.expected);
        for (const Found& f : found) EXPECT_EQ(f.path, root + "/" + f.relative);
        EXPECT_EQ(report.filesAdded, c.expected.size());
        EXPECT_EQ(report.filesPerInput, std::vector<uint32_t>{uint32_t(c.expected.size())});
        EXPECT_TRUE(report.unreadableFolders.empty());

        for (const Found& f : found) {
            if (f.relative == "a.txt" || f.relative == "file-link") {
                // A link to a file stands for the file: the target's size and time.
                EXPECT_EQ(f.size, 5u) << f.relative;
                EXPECT_EQ(f.time.year, 2024) << f.relative;
                EXPECT_EQ(f.time.month, 2) << f.relative;
                EXPECT_EQ(f.time.day, 29) << f.relative;
                EXPECT_EQ(f.time.hour, 0) << f.relative;
            } else if (f.relative == "sub/big.bin") {
                EXPECT_EQ(f.size, 12345678901u);
            }
        }
    }
}

// The expected order, from the standard library's own walk of the folders.
void ListDepthFirst(const std::filesystem::path& folder, const std::string& prefix,
                    std::vector<std::string>* names) {
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (item.is_directory()) {
            ListDepthFirst(item.path(), prefix + name + "/", names);
        } else {
            names->push_back(prefix + name);
        }
    }
}

TEST(Enumeration, SubfolderEntriesFollowWhereTheSubfolderWasMet) {
    ScratchFolder scratch;
    const std::string root = scratch.MakeFolder("root");
    for (const char* name : {"f1", "f2", "f3", "d1/f4", "d1/f5", "d1/e1/f6", "d1/e1/f7", "d2/f8",
                             "d2/e2/f9", "d2/e3/f10", "f11", "d3/e4/e5/f12"}) {
        scratch.Write(std::string("root/") + name, name);
    }
    std::vector<std::string> expected;
    ListDepthFirst(root, "", &expected);
    ASSERT_EQ(expected.size(), 12u);

    PreparedList list;
    EnumerationReport report;
    ASSERT_EQ(EnumerateInput(list, root, true, &report), 0);
    EXPECT_EQ(RelativeNames(EntriesOf(list)), expected);
}

TEST(Enumeration, AFileGivesOneEntryAndAPatternEveryMatchingFile) {
    ScratchFolder scratch;
    const std::string data = scratch.MakeFolder("data");
    // Written out of name order, so that the listing's order is unlikely to be the name order.
    scratch.Write("data/b.txt", "bbb");
    scratch.Write("data/c.txt", "c");
    scratch.Write("data/a.txt", "a");
    scratch.Write("data/d.dat", "dd");
    scratch.MakeFolder("data/0-folder");
    scratch.MakeFolder("data/z.txt");
    scratch.Link("data/link-to-b", data + "/b.txt");
    scratch.Fifo("data/fifo");

    struct Case {
        std::string input;
        std::vector<std::string> relative;  // in the order added
    };
    const Case cases[] = {
        {data + "/b.txt", {"b.txt"}},
        {data + "/*.txt", {"a.txt", "b.txt", "c.txt"}},  // the folder z.txt is no file
        {data + "/*.dat", {"d.dat"}},
        {data + "/link-to-b", {"link-to-b"}},
        {data + "/[0a]*", {"a.txt"}},
        {data + "/*", {"a.txt", "b.txt", "c.txt", "d.dat", "link-to-b"}},
        {data + "/*.none", {}},
        {data + "/missing.txt", {}},
        {data + "/missing/*", {}},
        {data + "/b.txt/", {}},
        {data + "/fifo", {}},
        {"", {}},
    };
    std::vector<std::string> inputs;
    std::vector<uint32_t> expectedCounts;
    std::vector<std::string> expectedNames;
    for (const Case& c : cases) {
        inputs.push_back(c.input);
        expectedCounts.push_back(uint32_t(c.relative.size()));
        // A file that several inputs reach is listed once, where it was first reached.
        for (const std::string& name : c.relative) {
            if (std::find(expectedNames.begin(), expectedNames.end(), name) == expectedNames.end()) {
                expectedNames.push_back(name);
            }
        }
    }

    PreparedList list;
    QueueMessageTarget target;
    EnumerationReport report;
    ASSERT_EQ(Enumerate(list, inputs, true, &target, &report), 0);
    const std::vector<Found> found = EntriesOf(list);
    EXPECT_EQ(RelativeNames(found), expectedNames);
    EXPECT_EQ(report.filesPerInput, expectedCounts);
    EXPECT_TRUE(report.unreadableFolders.empty());
    for (const Found& f : found) EXPECT_EQ(f.path, data + "/" + f.relative);
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[4].size, 3u);  // the link's target

    PostedMessage message;
    ASSERT_TRUE(target.TryTake(&message));
    EXPECT_EQ(message, (PostedMessage{WM_APP_ENUM_DONE, 0, 0}));
    EXPECT_FALSE(target.TryTake(&message));
}

// Overlapping inputs reach files more than once, under any spelling of their paths: each file
// is added once per relative name (hard links keep names of their own), and the excluded files
// (a job's own lists) never, by identity rather than by spelling.
TEST(Enumeration, OverlappingInputsAddEachFileOnceAndExcludedFilesNever) {
    ScratchFolder scratch;
    const std::string data = scratch.MakeFolder("data");
    scratch.Write("data/a.txt", "a");
    scratch.Write("data/b.txt", "b");
    scratch.Write("data/sub/c.txt", "c");
    scratch.Write("data/list.md5", "an old list");
    ASSERT_EQ(link((data + "/a.txt").c_str(), (data + "/hard").c_str()), 0);

    PreparedList list;
    EnumerationReport report;
    const std::vector<std::string> inputs = {data, data + "/a.txt", data + "/./", data + "/a*"};
    const std::vector<std::string> excluded = {scratch / "data/sub/../list.md5",
                                               scratch / "data/not-yet.md5"};
    ASSERT_EQ(Enumerate(list, inputs, true, nullptr, &report, nullptr, excluded), 0);
    EXPECT_EQ(SortedRelativeNames(EntriesOf(list)),
              (std::vector<std::string>{"a.txt", "b.txt", "hard", "sub/c.txt"}));
    // Repeats count as reached, so no input is said to have added nothing.
    EXPECT_EQ(report.filesPerInput, (std::vector<uint32_t>{4, 1, 4, 1}));
    EXPECT_EQ(report.ownOutputsLeftOut, 2u);
    EXPECT_EQ(list.TotalSize(), 3u + 1u);

    // One input alone cannot overlap itself; its hard links all stay.
    PreparedList single;
    ASSERT_EQ(Enumerate(single, {data}, true, nullptr, &report), 0);
    EXPECT_EQ(SortedRelativeNames(EntriesOf(single)),
              (std::vector<std::string>{"a.txt", "b.txt", "hard", "list.md5", "sub/c.txt"}));
}

// Registering into a list that holds files already adds only the new ones: the same file under
// the same relative name is met again, a hard link under its own name is not.
TEST(Enumeration, FilesTheListHoldsAlreadyAreNotAddedAgain) {
    ScratchFolder scratch;
    const std::string data = scratch.MakeFolder("data");
    scratch.Write("data/a.txt", "a");
    scratch.Write("data/b.txt", "b");
    scratch.Write("data/sub/c.txt", "c");
    IndexedEntryList list;
    ASSERT_TRUE(list.Prepare());
    list.SetMask(AlgoCrc32);
    EnumerationReport report;
    ASSERT_EQ(Enumerate(list, {data}, false, nullptr, &report, nullptr, {}, false, nullptr, false,
                        &list),
              0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(report.filesRepeated, 0u);
    ASSERT_EQ(link((data + "/a.txt").c_str(), (data + "/hard").c_str()), 0);

    ASSERT_EQ(Enumerate(list, {data + "/"}, true, nullptr, &report, nullptr, {}, false, nullptr,
                        false, &list),
              0);
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.Count(); ++i) names.emplace_back(list.EntryAt(i)->RelativeName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "hard", "sub/c.txt"}));
    EXPECT_EQ(report.filesRepeated, 2u);
    EXPECT_EQ(list.TotalSize(), 4u);
}

// A job whose progress nobody watches leaves its files to be measured when opened: the walk
// finds the same files, its own lists still left out by identity, without a stat per file.
TEST(Enumeration, AWalkThatMeasuresFilesWhenOpenedFindsTheSameFilesAndLeavesTheListsOut) {
    ScratchFolder scratch;
    const std::string data = scratch.MakeFolder("data");
    for (int i = 0; i < 40; ++i) scratch.Write("data/f" + std::to_string(i), std::string(i, 'x'));
    scratch.Write("data/sub/list.md5", "an old list");
    scratch.Write("data/sub/c.txt", "c");
    scratch.Link("data/link", data + "/f3");
    const std::vector<std::string> excluded = {data + "/sub/list.md5"};

    PreparedList examined;
    EnumerationReport examinedReport;
    ASSERT_EQ(Enumerate(examined, {data}, true, nullptr, &examinedReport, nullptr, excluded), 0);
    PreparedList measured;
    EnumerationReport report;
    ASSERT_EQ(Enumerate(measured, {data}, true, nullptr, &report, nullptr, excluded, false,
                        nullptr, true),
              0);
    const std::vector<Found> found = EntriesOf(measured);
    EXPECT_EQ(SortedRelativeNames(found), SortedRelativeNames(EntriesOf(examined)));
    EXPECT_EQ(found.size(), 42u);
    EXPECT_EQ(report.ownOutputsLeftOut, 1u);
    const auto unmeasured = std::count_if(found.begin(), found.end(), [](const Found& f) {
        return f.size == 0 && f.relative != "f0";
    });
    EXPECT_GT(unmeasured, 30) << "the files were examined one by one";

    // Overlapping inputs need every file's identity: repeats are still told apart.
    const std::vector<std::string> inputs = {data, data + "/./"};
    PreparedList overlappingExamined;
    ASSERT_EQ(Enumerate(overlappingExamined, inputs, true, nullptr, &examinedReport, nullptr,
                        excluded),
              0);
    PreparedList overlapping;
    ASSERT_EQ(Enumerate(overlapping, inputs, true, nullptr, &report, nullptr, excluded, false,
                        nullptr, true),
              0);
    EXPECT_EQ(SortedRelativeNames(EntriesOf(overlapping)),
              SortedRelativeNames(EntriesOf(overlappingExamined)));
    EXPECT_EQ(EntriesOf(overlapping).size(), 42u);
    EXPECT_EQ(report.ownOutputsLeftOut, examinedReport.ownOutputsLeftOut);
}

TEST(Enumeration, AFullListStopsTheJobWithAnError) {
    ScratchFolder scratch;
    const std::string one = scratch.Write("one.txt", "1");
    const std::string many = scratch.MakeFolder("many");
    for (const char* name : {"a", "b", "c", "d", "e"})
        scratch.Write(std::string("many/") + name, "");
    const std::string after = scratch.Write("after.txt", "");

    QueueMessageTarget target;
    PreparedList full(3);
    EnumWorker worker;
    worker.SetJob(&full, {one, many, after}, true, &target);
    ASSERT_EQ(worker.Start(ThreadPriority::Normal, 0x40000), 0);
    PostedMessage message;
    ASSERT_TRUE(target.Wait(std::chrono::seconds(10), &message));
    worker.Join();
    EXPECT_EQ(message.message, WM_APP_ENUM_DONE);
    EXPECT_FALSE(target.TryTake(&message)) << "one message per run";

    EXPECT_EQ(full.Count(), 3);
    EXPECT_EQ(worker.Report().error, ENOSPC);
    EXPECT_EQ(worker.Report().filesAdded, 3u);
    EXPECT_EQ(worker.Report().filesPerInput, (std::vector<uint32_t>{1, 2}));  // last not reached
    EXPECT_EQ(worker.lastError, uint32_t(ENOSPC));
    EXPECT_FALSE(worker.errorText.empty());

    // The next run starts clean.
    PreparedList roomy;
    worker.SetJob(&roomy, {one, many, after}, true, &target);
    ASSERT_EQ(worker.Start(ThreadPriority::Normal, 0x40000), 0);
    ASSERT_TRUE(target.Wait(std::chrono::seconds(10), &message));
    worker.Join();
    EXPECT_EQ(roomy.Count(), 7);
    EXPECT_EQ(worker.lastError, 0u);
    EXPECT_TRUE(worker.errorText.empty());
    EXPECT_EQ(worker.Report().error, 0);
}

TEST(Enumeration, UnreadableFoldersAreSkippedAndNoted) {
    ScratchFolder scratch;
    const std::string tree = scratch.MakeFolder("tree");
    scratch.Write("tree/ok.txt", "");
    const std::string locked = scratch.MakeFolder("tree/locked");
    scratch.Write("tree/locked/secret", "");
    const std::string noSearch = scratch.MakeFolder("tree/no-search");
    scratch.Write("tree/no-search/hidden", "");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(chmod(noSearch.c_str(), 0444), 0);  // names readable, files not examinable

    ExpectAsOrdinaryUser(scratch, [&] {
        PreparedList list;
        EnumerationReport report;
        if (Enumerate(list, {tree, locked}, true, nullptr, &report) != 0) return 1;
        if (RelativeNames(EntriesOf(list)) != std::vector<std::string>{"ok.txt"}) return 2;
        if (report.filesPerInput != std::vector<uint32_t>{1, 0}) return 3;
        // The locked folder once met in the walk and once given directly; the folder whose
        // names are readable but whose files cannot be looked at, too. Each with where the
        // relative names of its files begin: below tree, the deepest folder both inputs share.
        std::vector<std::string> noted;
        for (const UnreadableFolder& folder : report.unreadableFolders) {
            if (folder.error != EACCES) return 5;
            noted.push_back(folder.path + " " + folder.relativeFolder);
        }
        std::sort(noted.begin(), noted.end());
        const std::vector<std::string> expected = {locked + " locked/", locked + " locked/",
                                                   noSearch + " no-search/"};
        return noted == expected ? 0 : 6;
    });
}

// A chain of folders whose paths outgrow PATH_MAX, built and removed through descriptors
// because the usual path calls refuse such paths.
class DeepChain {
public:
    DeepChain(const std::string& base, int depth, const std::string& name) : name(name) {
        descriptors.push_back(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int level = 0; level < depth; ++level) {
            const int at = descriptors.back();
            EXPECT_EQ(mkdirat(at, name.c_str(), 0755), 0);
            close(openat(at, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            descriptors.push_back(openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            EXPECT_GE(descriptors.back(), 0);
        }
        close(openat(descriptors.back(), "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    ~DeepChain() {
        unlinkat(descriptors.back(), "bottom.txt", 0);
        for (size_t level = descriptors.size() - 1; level > 0; --level) {
            close(descriptors[level]);
            unlinkat(descriptors[level - 1], name.c_str(), AT_REMOVEDIR);
            unlinkat(descriptors[level - 1], "file", 0);
        }
        close(descriptors[0]);
    }
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

private:
    std::string name;
    std::vector<int> descriptors;
};

TEST(Enumeration, TreesDeeperThanThePathLimitAreWalkedWhole) {
    ScratchFolder scratch;
    const std::string base = scratch.MakeFolder("deep");
    const std::string name(200, 'n');
    const int depth = 60;  // about 12,000 bytes of path, and more levels than stay open at once
    DeepChain chain(base, depth, name);

    PreparedList list;
    EnumerationReport report;
    ASSERT_EQ(EnumerateInput(list, base, true, &report), 0);
    EXPECT_TRUE(report.unreadableFolders.empty());
    const std::vector<Found> found = EntriesOf(list);
    ASSERT_EQ(found.size(), size_t(depth) + 1);

    std::vector<std::string> expected;
    std::string folder;
    for (int level = 0; level < depth; ++level) {
        expected.push_back(folder + "file");
        folder += name + "/";
    }
    expected.push_back(folder + "bottom.txt");
    ASSERT_GT(expected.back().size(), size_t(PATH_MAX));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedRelativeNames(found), expected);
}

}  // namespace
}  // namespace velquist

namespace velquist {
namespace {

// A worker held inside its body until released, so that a stop can be requested of it while
// something else runs on its behalf.
class HeldWorker final : public WorkerThread {
public:
    ~HeldWorker() override {
        release.Set();
        Join();
    }
    ManualResetEvent release{false};

protected:
    void Run() override { release.Wait(); }
};

TEST(Enumeration, EndsEarlyWhenItsControllerIsAskedToStop) {
    ScratchFolder scratch;
    for (int i = 0; i < 50; ++i)
        scratch.Write("tree/sub" + std::to_string(i % 5) + "/f" + std::to_string(i), "x");
    HeldWorker controller;
    ASSERT_EQ(controller.Start(ThreadPriority::Normal, 0), 0);

    PreparedList running;
    EnumerationReport report;
    ASSERT_EQ(Enumerate(running, {scratch / "tree"}, true, nullptr, &report, &controller), 0);
    EXPECT_EQ(report.filesAdded, 50u);

    controller.RequestStop();
    PreparedList stopped;
    QueueMessageTarget target;
    EXPECT_EQ(Enumerate(stopped, {scratch / "tree", scratch / "tree"}, true, &target, &report,
                        &controller),
              ECANCELED);
    EXPECT_EQ(report.filesAdded, 0u);
    // The window still learns that the enumeration ended.
    PostedMessage message;
    ASSERT_TRUE(target.TryTake(&message));
    EXPECT_EQ(message.message, WM_APP_ENUM_DONE);
}

}  // namespace
}  // namespace velquist
