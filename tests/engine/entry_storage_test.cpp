// Entries keep their digests and path text in one allocation, and the path index keeps its
// pairs in blocks. What can go wrong there is silent: a digest record that outgrows the room
// made for it overwriting the path, views that slice the path in the wrong place, a reused pair
// still answering for its old name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "algo/algorithm_id.h"
#include "engine/batch_entry_list.h"
#include "engine/indexed_entry_list.h"
#include "engine/path_index.h"

namespace velquist {
namespace {

TEST(EntryStorageTest, NamePartsAreViewsOfThePath) {
    struct Case {
        const char* folder;
        const char* name;
        int32_t nameOffset;
        const char* relativeName;
        const char* relativeFolder;
    };
    const Case cases[] = {
        {"/base/sub/deeper/", "File.TXT", 6, "sub/deeper/File.TXT", "sub/deeper/"},
        {"/base/", "top.bin", 6, "top.bin", ""},
        {"", "bare", 0, "bare", ""},
        {"list/", "row", 0, "list/row", "list/"},
        {"/short/", "x", 500, "", ""},  // a base folder longer than the path is clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + c.name);
        FileEntry* entry = FileEntry::Create(c.folder, c.name, c.nameOffset, nullptr);
        EXPECT_EQ(entry->path.View(), std::string(c.folder) + c.name);
        EXPECT_EQ(entry->path.c_str()[entry->path.size()], '\0');
        EXPECT_EQ(entry->Folder(), c.folder);
        EXPECT_EQ(entry->Name(), c.name);
        EXPECT_STREQ(entry->RelativeName(), c.relativeName);
        EXPECT_EQ(entry->RelativeFolder(), c.relativeFolder);
        EXPECT_EQ(entry->digests, nullptr);
        FileEntry::Destroy(entry);
    }
}

// Every digest byte written, then every path checked: a record placed over the path text, or
// a stale pointer into a room that is too small, shows here (and under ASan as an overflow).
void FillAndCheck(IndexedEntryList& list, const std::vector<std::string>& names) {
    std::lock_guard guard(list.lock);
    for (int32_t i = 0; i < list.Count(); ++i) {
        FileEntry* entry = list.EntryAt(i);
        ASSERT_EQ(entry->digestLayout, &list.layout);
        ASSERT_NE(entry->digests, nullptr);
        for (int32_t b = 0; b < list.layout.total; ++b) ASSERT_EQ(entry->digests[b], 0) << b;
        std::memset(entry->digests, 0xA5, static_cast<size_t>(list.layout.total));
    }
    for (int32_t i = 0; i < list.Count(); ++i) {
        EXPECT_STREQ(list.EntryAt(i)->RelativeName(), names[static_cast<size_t>(i)].c_str());
    }
}

TEST(EntryStorageTest, DigestRecordsFollowLayoutChangesWithoutTouchingThePath) {
    IndexedEntryList list;
    ASSERT_TRUE(list.Prepare());
    list.SetMask(AlgoCrc32);  // a small room: the largest layout cannot fit in it
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) {
        names.push_back("folder" + std::to_string(i % 3) + "/file" + std::to_string(i));
        const std::string& name = names.back();
        const size_t slash = name.find('/') + 1;
        ASSERT_NE(list.AddEntry("/root/" + name.substr(0, slash), name.substr(slash), LocalTime{},
                                1, 6),
                  nullptr);
    }
    FillAndCheck(list, names);
    const AlgorithmMask masks[] = {kAllAlgorithms, AlgoMd5, AlgoCrc32, 0, AlgoSha512};
    for (AlgorithmMask mask : masks) {
        SCOPED_TRACE(mask);
        list.SetMask(mask);
        list.ApplyLayoutToEntries();
        if (mask == 0) {
            EXPECT_EQ(list.EntryAt(0)->digests, nullptr);
            continue;
        }
        FillAndCheck(list, names);
    }
    std::lock_guard guard(list.lock);
    EXPECT_EQ(list.FindExactName("folder1/file49"), list.EntryAt(49));
}

TEST(EntryStorageTest, ARemovedBatchEntryTakesNothingWithIt) {
    // A list too full for the order slot gives the entry back; the entries kept stay whole.
    BatchEntryList list(3);
    ASSERT_TRUE(list.Prepare());
    list.SetMask(AlgoMd5);
    for (const char* name : {"c", "a", "b"}) {
        ASSERT_NE(list.AddEntry("/t/", name, LocalTime{}, 1, 3), nullptr);
    }
    EXPECT_EQ(list.AddEntry("/t/", "d", LocalTime{}, 1, 3), nullptr);
    list.Sort();
    std::string walk;
    for (FileEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
        walk += entry->RelativeName();
        EXPECT_EQ(entry->Folder(), "/t/");
    }
    EXPECT_EQ(walk, "abc");
}

TEST(PathIndexStorageTest, ReusedPairsAnswerOnlyForTheirNewKeys) {
    // More keys than one block of pairs, removed and added back in turns.
    constexpr int kKeys = 10000;
    std::vector<std::string> keys;
    std::vector<std::string> others;
    keys.reserve(kKeys);
    others.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) {
        keys.push_back("d/k" + std::to_string(i));
        others.push_back("e/k" + std::to_string(i));
    }
    PathIndex index;
    for (int i = 0; i < kKeys; ++i) index.Insert(keys[static_cast<size_t>(i)].c_str(), &keys[i]);
    for (int i = 0; i < kKeys; i += 2) ASSERT_TRUE(index.Remove(keys[static_cast<size_t>(i)].c_str()));
    for (int i = 0; i < kKeys; i += 2) index.Insert(others[static_cast<size_t>(i)].c_str(), &others[i]);
    EXPECT_EQ(index.ElementCount(), static_cast<uint32_t>(kKeys));
    for (int i = 0; i < kKeys; ++i) {
        const auto n = static_cast<size_t>(i);
        if (i % 2 == 0) {
            ASSERT_EQ(index.Find(keys[n].c_str()), nullptr) << keys[n];
            ASSERT_EQ(index.Find(others[n].c_str()), &others[n]) << others[n];
        } else {
            ASSERT_EQ(index.Find(keys[n].c_str()), &keys[n]) << keys[n];
            ASSERT_EQ(index.Find(others[n].c_str()), nullptr) << others[n];
        }
    }
    index.Destroy();
    EXPECT_EQ(index.Find(keys[1].c_str()), nullptr);
    index.Insert(keys[1].c_str(), &keys[1]);
    EXPECT_EQ(index.Find(keys[1].c_str()), &keys[1]);
}

}  // namespace
}  // namespace velquist
