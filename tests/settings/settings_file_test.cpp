// The settings file as the user keeps it: behind symbolic links, damaged, or full of entries of
// their own. Whatever the program cannot use it leaves alone; whatever it does not know it keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "settings/app_settings.h"
#include "settings/ini_file.h"

namespace velquist {
namespace {

using testing::CountItems;
using testing::ExpectAsOrdinaryUser;
using testing::ReadText;
using testing::ScratchFolder;
using testing::WriteText;

bool IsLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A settings file kept in a folder of configuration files and linked into place by the user.
// The folder of the links is read-only to the user who saves, so the save can only succeed by
// writing its temporary file beside the target; the links must survive as links. A link that
// another user made is never written through: the save fails, and the file it leads to stays.
TEST(SettingsFile, ALinkIsWrittenThroughItsChainInTheTargetsFolder) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links;  // made in order in home/
        bool targetExists;
        bool linksOfAnotherUser;
    };
    const Case cases[] = {
        {"a relative link", {{"velquist.ini", "../dots/velquist.ini"}}, true, false},
        {"a link to a link", {{"hop.ini", "../dots/velquist.ini"}, {"velquist.ini", "hop.ini"}},
         true, false},
        {"a link to a file not made yet", {{"velquist.ini", "../dots/velquist.ini"}}, false,
         false},
        {"another user's link", {{"velquist.ini", "../dots/velquist.ini"}}, true, true},
    };
    const bool root = geteuid() == 0;
    for (const Case& c : cases) {
        if (c.linksOfAnotherUser && !root) continue;  // only root can make links for another
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string home = scratch.MakeFolder("home");
        const std::string dots = scratch.MakeFolder("dots");
        const std::string target = dots + "/velquist.ini";
        if (c.targetExists) WriteText(target, "[Mine]\nkey=1\n");
        for (const auto& [name, to] : c.links) {
            const std::string link = scratch.Link(std::string("home/") + name, to);
            // The saver runs as nobody when the test runs as root: the links are its own.
            if (root && !c.linksOfAnotherUser) {
                ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
            }
        }
        if (root) {
            ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(home.c_str(), 0555), 0);
        ASSERT_EQ(chmod(dots.c_str(), 0777), 0);

        ExpectAsOrdinaryUser(scratch, [&] {
            AppSettings settings;
            settings.LoadSettings(home + "/velquist.ini");
            settings.CalcMD5 = 1;
            const int saved = settings.SaveSettings(home + "/velquist.ini");
            return c.linksOfAnotherUser ? (saved == EACCES ? 0 : 1) : saved;
        });
        EXPECT_TRUE(IsLink(home + "/velquist.ini"));
        EXPECT_EQ(CountItems(home), c.links.size());
        EXPECT_EQ(CountItems(dots), 1u) << "a temporary file was left";
        const std::string text = ReadText(target);
        EXPECT_EQ(text.find("CalcMD5=1\n") != std::string::npos, !c.linksOfAnotherUser) << text;
        if (c.targetExists) {
            EXPECT_TRUE(text.starts_with("[Mine]\nkey=1\n")) << text;
        }
    }
}

// A file the program cannot read as settings may still be the user's only copy of something:
// it is used for nothing, named once with the reason, and never replaced by the defaults.
TEST(SettingsFile, AFileThatIsNoSettingsTextIsIgnoredAndNeverOverwritten) {
    struct Case {
        const char* what;
        std::string text;
        uint64_t growTo;  // sparse bytes added to reach this size; 0 for none
        int error;
        const char* reason;
    };
    const Case cases[] = {
        {"NUL bytes", std::string("[Mine]\nkey=1\n\0\0binary", 21), 0, IniFile::kNotText,
         "it holds NUL bytes"},
        {"over the size limit", "[Mine]\nkey=1\n", IniFile::kMaxFileSize + 1, EFBIG,
         "larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string path = scratch.Write("velquist.ini", c.text);
        if (c.growTo != 0) {
            ASSERT_EQ(truncate(path.c_str(), off_t(c.growTo)), 0);
        }
        const std::string before = ReadText(path);

        AppSettings settings;
        EXPECT_EQ(settings.LoadSettings(path), c.error);
        EXPECT_NE(settings.ignoredFileNote.find("'" + path + "'"), std::string::npos)
            << settings.ignoredFileNote;
        EXPECT_NE(settings.ignoredFileNote.find(c.reason), std::string::npos)
            << settings.ignoredFileNote;
        EXPECT_EQ(settings.SaveSettings(path), c.error);
        EXPECT_TRUE(ReadText(path) == before) << "the file was replaced";
        EXPECT_EQ(CountItems(scratch.path), 1u);
    }

    AppSettings sound;
    ScratchFolder scratch;
    EXPECT_EQ(sound.LoadSettings(scratch.Write("velquist.ini", "[Option]\nCalcMD5=1\n")), 0);
    EXPECT_TRUE(sound.ignoredFileNote.empty());
    EXPECT_EQ(sound.LoadSettings(scratch / "missing.ini"), ENOENT);
    EXPECT_TRUE(sound.ignoredFileNote.empty()) << "a missing file is the usual first start";
}

// Everything the program does not know survives a save: comments, sections and keys of the
// user's own, keys of its own sections it has no use for. Stale history keys (from a larger
// history, or a file edited by hand) go, however many there are, and the save stays linear in
// them: 100,000 used to take minutes.
TEST(SettingsFile, ASaveKeepsTheUsersOwnEntriesAndDropsStaleHistoryInOnePass) {
    constexpr int kStale = 100000;
    std::string text = "; written by hand\n[Option]\nCalcMD5=1\nTheirs=keep\n\n[InComboBox]\n";
    text += "Other=keep\n";
    for (int n = 1; n <= kStale; ++n) {
        text += "String" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "=/old/" +
                std::to_string(n) + "\n";
    }
    text += "[Mine]\n# a comment\nkey = value with blanks \n";
    ScratchFolder scratch;
    const std::string path = scratch.Write("velquist.ini", text);

    AppSettings settings;
    ASSERT_EQ(settings.LoadSettings(path), 0);
    settings.AddInputHistory("/new");
    ASSERT_EQ(settings.SaveSettings(path), 0);

    IniFile saved;
    ASSERT_EQ(saved.Load(path), 0);
    // The ten kept keys are updated where they stand; MaxCount went after the last entry.
    std::vector<std::string> expected{"Other"};
    for (int n = 1; n <= 10; ++n) {
        expected.push_back("String" + std::string(n < 10 ? "0" : "") + std::to_string(n));
    }
    expected.push_back("MaxCount");
    EXPECT_EQ(saved.Keys("InComboBox"), expected);
    EXPECT_EQ(saved.GetString("InComboBox", "String01", ""), "/new");
    EXPECT_EQ(saved.GetString("InComboBox", "String10", ""), "/old/9");
    EXPECT_EQ(saved.GetString("InComboBox", "Other", ""), "keep");
    EXPECT_EQ(saved.GetString("Option", "Theirs", ""), "keep");
    const std::string after = ReadText(path);
    EXPECT_TRUE(after.starts_with("; written by hand\n[Option]\n")) << after.substr(0, 200);
    EXPECT_NE(after.find("\n[Mine]\n# a comment\nkey = value with blanks \n"), std::string::npos);
}

}  // namespace
}  // namespace velquist
