#include "platform/trash.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/scratch_folder.h"

namespace velquist {
namespace {

using testing::ReadText;
using testing::ScratchFolder;

// Points the trash at a home of the test's own while it lives.
class Environment {
public:
    Environment(const std::string& home, const std::optional<std::string>& data) {
        Save("HOME");
        Save("XDG_DATA_HOME");
        setenv("HOME", home.c_str(), 1);
        if (data) {
            setenv("XDG_DATA_HOME", data->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }
    ~Environment() {
        Restore("HOME", savedHome);
        Restore("XDG_DATA_HOME", savedData);
    }

private:
    void Save(const char* name) {
        const char* value = std::getenv(name);
        (std::string(name) == "HOME" ? savedHome : savedData) =
            value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> savedHome;
    std::optional<std::string> savedData;
};

TEST(Trash, SameNamesKeptApartWithTheirOriginalPaths) {
    ScratchFolder scratch;
    const Environment environment(scratch / "home", std::nullopt);
    const std::string first = scratch.Write("one/same name.txt", "1");
    const std::string second = scratch.Write("two/same name.txt", "2");
    std::string where;
    ASSERT_EQ(MoveToTrash(first, &where), 0);
    ASSERT_EQ(MoveToTrash(second), 0);

    const std::string trash = scratch / "home/.local/share/Trash";
    EXPECT_EQ(where, trash);
    EXPECT_EQ(ReadText(trash + "/files/same name.txt"), "1");
    EXPECT_EQ(ReadText(trash + "/files/same name.txt.2"), "2");
    const std::string info = ReadText(trash + "/info/same name.txt.2.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    const std::string encoded = std::filesystem::canonical(scratch.path).string() + "/two/same%20name.txt\n";
    EXPECT_NE(info.find("Path=" + encoded), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    for (const char* folder : {"", "/files", "/info"}) {
        struct stat status {};
        ASSERT_EQ(stat((trash + folder).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
    }
}

TEST(Trash, RefusedWhenTheTrashIsNoFolderOfOurs) {
    struct Case {
        const char* name;
        std::function<void(const ScratchFolder&, const std::string& trash)> plant;
    };
    const Case cases[] = {
        {"the trash a link to another folder",
         [](const ScratchFolder& scratch, const std::string& trash) {
             scratch.MakeFolder("elsewhere/files");
             scratch.MakeFolder("elsewhere/info");
             std::filesystem::create_directories(std::filesystem::path(trash).parent_path());
             ASSERT_EQ(symlink((scratch / "elsewhere").c_str(), trash.c_str()), 0);
         }},
        {"its files folder a file",
         [](const ScratchFolder& scratch, const std::string& trash) {
             std::filesystem::create_directories(trash);
             scratch.Write("data/Trash/files", "no folder");
         }},
        {"its info folder a link",
         [](const ScratchFolder& scratch, const std::string& trash) {
             std::filesystem::create_directories(trash + "/files");
             scratch.MakeFolder("elsewhere");
             ASSERT_EQ(symlink((scratch / "elsewhere").c_str(), (trash + "/info").c_str()), 0);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScratchFolder scratch;
        const std::string trash = scratch / "data/Trash";
        test.plant(scratch, trash);
        const Environment environment(scratch / "home", scratch / "data");
        const std::string file = scratch.Write("file.txt", "kept");
        EXPECT_NE(MoveToTrash(file), 0);
        EXPECT_EQ(ReadText(file), "kept");
        // Nothing reached the folder the planted link points at.
        size_t copies = 0;
        for (const auto& item : std::filesystem::recursive_directory_iterator(scratch.path)) {
            copies += item.path().filename() == "file.txt";
        }
        EXPECT_EQ(copies, 1u);
    }
}

TEST(Trash, RelativeDataHomeIgnoredAndMissingItemsRefused) {
    ScratchFolder scratch;
    const Environment environment(scratch / "home", std::string("relative/data"));
    const std::string file = scratch.Write("f.txt", "x");
    ASSERT_EQ(MoveToTrash(file), 0);
    EXPECT_EQ(ReadText(scratch / "home/.local/share/Trash/files/f.txt"), "x");
    EXPECT_FALSE(std::filesystem::exists("relative"));
    EXPECT_EQ(MoveToTrash(file), ENOENT);
}

}  // namespace
}  // namespace velquist
