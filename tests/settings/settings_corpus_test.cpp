// Replays the settings fuzzer's stored corpus as an ordinary test: each file, read, saved and
// read again, gives the same settings, and an unusable one is left as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/scratch_folder.h"
#include "settings_round_trip.h"

namespace velquist {
namespace {

TEST(SettingsCorpusTest, EveryStoredFileSurvivesReadSaveRead) {
    const std::filesystem::path corpus =
        std::filesystem::path(VELQUIST_SOURCE_DIR) / "fuzz" / "corpus" / "settings";
    testing::ScratchFolder scratch;
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(corpus)) {
        if (!item.is_regular_file()) continue;
        ++files;
        SCOPED_TRACE(item.path().filename().string());
        const std::string path = scratch / item.path().filename().string();
        std::filesystem::copy_file(item.path(), path);
        EXPECT_EQ(CheckSettingsRoundTrip(path), "");
    }
    EXPECT_GE(files, 5) << "corpus not found at " << corpus;
}

}  // namespace
}  // namespace velquist
