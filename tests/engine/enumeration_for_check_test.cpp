// A walk for a check leaves the files to be measured when they are opened, sized meanwhile by
// the hash list. It must find exactly what the ordinary walk finds, in the same order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "engine/batch_entry_list.h"
#include "engine/enumeration.h"
#include "engine/indexed_entry_list.h"

namespace velquist {
namespace {

using testing::ExpectAsOrdinaryUser;
using testing::ScratchFolder;

struct Walked {
    std::vector<std::string> names;  // relative names, in the order added
    std::vector<uint64_t> sizes;
    EnumerationReport report;
};

Walked Walk(const std::string& tree, const IndexedEntryList* sizeSource) {
    BatchEntryList list;
    EXPECT_TRUE(list.Prepare());
    Walked walked;
    EXPECT_EQ(
        Enumerate(list, {tree}, true, nullptr, &walked.report, nullptr, {}, false, sizeSource), 0);
    for (FileEntry* entry = list.FirstInserted(); entry != nullptr; entry = list.NextInserted()) {
        walked.names.push_back(entry->RelativeName());
        walked.sizes.push_back(entry->size.load());
    }
    return walked;
}

// The hash list of the check: every name with the size it had when listed.
struct ListedRows : IndexedEntryList {
    ListedRows(const std::vector<std::string>& names, const std::vector<uint64_t>& sizes)
        : IndexedEntryList(2) {
        EXPECT_TRUE(Prepare());
        for (size_t i = 0; i < names.size(); ++i) AddEntryByPath(names[i])->size = sizes[i];
    }
};

TEST(EnumerationForCheck, FindsWhatTheOrdinaryWalkFindsWithTheListedSizes) {
    ScratchFolder scratch;
    const std::string tree = scratch.MakeFolder("tree");
    const std::string first = scratch.Write("tree/a.txt", "12345");
    for (int i = 0; i < 40; ++i) {
        scratch.Write("tree/many/f" + std::to_string(i), std::string(i, 'x'));
    }
    scratch.Write("tree/sub/deeper/c.txt", "abc");
    scratch.Write("tree/sub/b.txt", "");
    scratch.Link("tree/sub/file-link", first);
    scratch.Link("tree/sub/folder-link", tree + "/many");
    scratch.Link("tree/sub/dangling", tree + "/gone");
    scratch.Fifo("tree/sub/fifo");
    scratch.Fifo("tree/many/fifo");

    const Walked ordinary = Walk(tree, nullptr);
    ASSERT_EQ(ordinary.names.size(), 44u);

    // Every file still has its listed size, so the totals mean what they would after a stat.
    const ListedRows same(ordinary.names, ordinary.sizes);
    const Walked forCheck = Walk(tree, &same);
    EXPECT_EQ(forCheck.names, ordinary.names);
    EXPECT_EQ(forCheck.sizes, ordinary.sizes);
    EXPECT_EQ(forCheck.report.specialFiles, ordinary.report.specialFiles);
    EXPECT_EQ(forCheck.report.filesPerInput, ordinary.report.filesPerInput);

    // A list that lacks the files, or sizes them otherwise: the walk takes its word until the
    // open measures them; only the ones it has examined anyway keep their own.
    const ListedRows none({}, {});
    const Walked unlisted = Walk(tree, &none);
    EXPECT_EQ(unlisted.names, ordinary.names);
    size_t guessed = 0;
    for (size_t i = 0; i < unlisted.sizes.size(); ++i) {
        if (unlisted.sizes[i] == 0 && ordinary.sizes[i] != 0) ++guessed;
        EXPECT_TRUE(unlisted.sizes[i] == 0 || unlisted.sizes[i] == ordinary.sizes[i]);
    }
    EXPECT_GT(guessed, 30u) << "the files were examined one by one";
}

TEST(EnumerationForCheck, AFolderWhoseFilesCannotBeExaminedIsNotedAsBefore) {
    ScratchFolder scratch;
    const std::string tree = scratch.MakeFolder("tree");
    scratch.Write("tree/ok.txt", "");
    const std::string noSearch = scratch.MakeFolder("tree/no-search");
    scratch.Write("tree/no-search/hidden", "");
    scratch.Write("tree/no-search/hidden too", "");
    ASSERT_EQ(chmod(noSearch.c_str(), 0444), 0);  // names readable, files not examinable

    ExpectAsOrdinaryUser(scratch, [&] {
        const ListedRows listed({"ok.txt", "no-search/hidden", "no-search/hidden too"}, {0, 1, 1});
        const Walked walked = Walk(tree, &listed);
        if (walked.names != std::vector<std::string>{"ok.txt"}) return 1;
        if (walked.report.unreadableFolders.size() != 1) return 2;
        const UnreadableFolder& folder = walked.report.unreadableFolders[0];
        return folder.path == noSearch && folder.relativeFolder == "no-search/" ? 0 : 3;
    });
}

}  // namespace
}  // namespace velquist
