// Replays the fuzzer's stored corpus through the reader as an ordinary test, so every build
// checks the inputs the fuzzer starts from.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/indexed_entry_list.h"
#include "hashlist/list_reader.h"
#include "hashlist/sums_reader.h"

namespace velquist {
namespace {

std::filesystem::path CorpusFolder() {
    // From the build's own record of the source tree: __FILE__ may be relative (a compiler
    // cache rewrites it), and the tests run from their build folder.
    return std::filesystem::path(VELQUIST_SOURCE_DIR) / "fuzz" / "corpus" / "list_reader";
}

TEST(ListReaderCorpusTest, EveryStoredInputLoadsOrFailsCleanly) {
    IndexedEntryList list(2);
    ASSERT_TRUE(list.Prepare());
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(CorpusFolder())) {
        if (!item.is_regular_file()) continue;
        ++files;
        const std::string name = item.path().filename().string();
        SCOPED_TRACE(name);
        ListReadError error;
        errno = 0;
        const bool loaded = LoadHashList(list, item.path().string(), &error);
        // Broken variants carry their brokenness in their names; every other input is a list.
        EXPECT_EQ(loaded, name.rfind("bad_", 0) != 0) << error.text << " at line " << error.line;
        if (loaded) {
            EXPECT_NE(list.Mask(), 0);
            // Our layouts carry sizes (and time stamps); other tools' files neither.
            const bool ours = list.listFlags == 1 || list.listFlags == 3;
            EXPECT_TRUE(ours || list.listFlags == kListNamesSomeFiles);
            EXPECT_EQ(list.sourcePath, item.path().string());
            for (int32_t i = 0; i < list.Count(); ++i) {
                const FileEntry* entry = list.EntryAt(i);
                EXPECT_EQ(entry->status, EntryDone);
                EXPECT_GT(entry->RelativeNameLength(), 0);
                // Only GNU and BSD names keep a '\\' of their own (escaped).
                if (ours) {
                    EXPECT_EQ(std::strchr(entry->RelativeName(), '\\'), nullptr);
                }
                EXPECT_EQ(list.FindByName(entry->RelativeName()) != nullptr, true);
            }
        } else {
            EXPECT_NE(errno, 0);
            EXPECT_EQ(error.errorNumber, errno);
            EXPECT_FALSE(error.text.empty());
            EXPECT_EQ(list.Count(), 0);
            EXPECT_EQ(list.Mask(), 0);
            EXPECT_TRUE(list.sourcePath.empty());
        }
    }
    EXPECT_GE(files, 10) << "corpus not found at " << CorpusFolder();
}

}  // namespace
}  // namespace velquist
