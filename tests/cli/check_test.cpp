// Verification against a hash list without a window, end to end through the real program.
#include <algorithm>
#include <cstdlib>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

constexpr time_t kStamp = 1700000000;

// A small tree and the lists a batch job wrote of it: WinCRC lists (no sizes, no time stamps)
// and a Format 2 list (both). Relative names with a folder are written with '\'.
class CheckTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        for (const char* name : {"a.txt", "b.txt", "c.txt", "sub/d.txt"}) {
            SetModifiedTime(scratch.Write(std::string("data/") + name, name), kStamp);
        }
        const RunResult run =
            Run({"--bgrun", "--md5", "--crc32", "/TCRC", "/TALST", "/SUBFOLDER", "data"});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(ReadText(scratch / "data.md5").find("sub\\d.txt"), std::string::npos);
    }

    // The verdict lines sorted (their order follows the file system), then the summary.
    static std::vector<std::string> Sorted(const std::string& out) {
        std::vector<std::string> lines = Lines(out);
        if (!lines.empty()) std::sort(lines.begin(), lines.end() - 1);
        return lines;
    }
};

TEST_F(CheckTest, EveryVerdictAndItsExitStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> lines;
    };
    const Case unchanged[] = {
        {{"--check=data.md5"}, 0, {" ○:4  △:0  ×:0  －:0"}},
        {{"/CHECK:data.alst", "data/"}, 0, {" ○:4  △:0  ×:0  －:0"}},
        {{"--check", "data.crc32", "--verbose"},
         0,
         {"○ a.txt", "○ b.txt", "○ c.txt", "○ sub/d.txt", " ○:4  △:0  ×:0  －:0"}},
    };
    for (const Case& c : unchanged) {
        const RunResult run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << run.err;
        EXPECT_EQ(Sorted(run.out), c.lines) << c.args[0];
        EXPECT_EQ(run.err, "") << c.args[0];
    }

    // Changed (same size, new content), deleted, added and touched.
    SetModifiedTime(scratch.Write("data/b.txt", "B.TXT"), kStamp);
    std::filesystem::remove(scratch / "data/c.txt");
    SetModifiedTime(scratch.Write("data/e.txt", "e"), kStamp);
    SetModifiedTime(scratch / "data/a.txt", kStamp + 1);

    const Case changed[] = {
        // The one-algorithm layouts carry no time stamp, so the touched file still matches.
        {{"--check=data.md5"},
         1,
         {"× b.txt\tハッシュが違います", "－ c.txt\tファイルが実在しません",
          "－ e.txt\tHashListに存在しません", " ○:2  △:0  ×:1  －:2"}},
        {{"--check=data.alst", "--verbose"},
         1,
         {"× b.txt\tハッシュが違います: サイズとタイムスタンプが同じなので破損の可能性があります",
          "○ sub/d.txt", "△ a.txt\tタイムスタンプが違います", "－ c.txt\tファイルが実在しません",
          "－ e.txt\tHashListに存在しません", " ○:1  △:1  ×:1  －:2", "破損の可能性 : 1"}},
    };
    for (const Case& c : changed) {
        const RunResult run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << run.err;
        std::vector<std::string> expected = c.lines;
        std::sort(expected.begin(), expected.end() - 1);
        EXPECT_EQ(Sorted(run.out), expected) << c.args[0];
    }

    // A size change is told apart where the list carries sizes.
    scratch.Write("data/b.txt", "longer than before");
    const RunResult run = Run({"--check=data.alst"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("× b.txt\tファイルサイズが違います\n"), std::string::npos) << run.out;
}

// Subfolders are searched when the list names a file in one, unless a switch says otherwise.
TEST_F(CheckTest, SubfoldersFollowTheListOrTheSwitch) {
    RunResult run = Run({"--check=data.md5", "/NOSUBFOLDER"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"－ sub/d.txt\tファイルが実在しません",
                                                        " ○:3  △:0  ×:0  －:1"}));

    // A list of the top folder only: the files below it are not searched, so not "not listed".
    ASSERT_EQ(Run({"--bgrun", "--md5", "/TCRC", "/NOSUBFOLDER", "/OUT:top.txt", "data"}).status, 0);
    run = Run({"--check=top.md5", "data"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, " ○:3  △:0  ×:0  －:0\n");
    run = Run({"--check=top.md5", "data", "--subfolder"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("－ sub/d.txt\tHashListに存在しません\n"), std::string::npos);
}

// A list kept inside the folder it describes checks that folder by default; neither the list
// itself nor the lists written with it count as files of the tree.
TEST_F(CheckTest, ListInsideTheCheckedFolder) {
    ASSERT_EQ(Run({"--bgrun", "--md5", "--sha1", "/TCRC", "/TLST", "/TALST", "/SUBFOLDER",
                   "/OUT:data/sums.txt", "data"})
                  .status,
              0);
    ASSERT_EQ(CountItems(scratch / "data"), 9u) << "five lists beside the three files and sub/";
    RunResult run = Run({"--check=data/sums.md5"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, " ○:4  △:0  ×:0  －:0\n");

    // Any other file of the tree is still reported.
    scratch.Write("data/notes.md5", "x");
    run = Run({"--check=data/sums.md5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("－ notes.md5\tHashListに存在しません\n"), std::string::npos);
}

// A file name is printed as one line that cannot drive the terminal.
TEST_F(CheckTest, NamesWithControlCharactersStayOnOneLine) {
    scratch.Write("data/new\nline\x1b[2J", "x");
    const RunResult run = Run({"--check=data.md5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"－ new?line?[2J\tHashListに存在しません",
                                                        " ○:4  △:0  ×:0  －:1"}));
}

// A list that cannot be read ends the run with status 2 before anything is hashed.
TEST_F(CheckTest, UnreadableListsExitWithTwo) {
    scratch.Write("plain.md5", "no hash list here\n");
    for (const char* list : {"absent.md5", "plain.md5", "data"}) {
        const RunResult run = Run({std::string("--check=") + list});
        EXPECT_EQ(run.status, 2) << list;
        EXPECT_TRUE(run.err.starts_with("ハッシュリストが読み込めませんでした\n")) << run.err;
        EXPECT_EQ(run.out, "") << list;
    }
}

// The messages follow the settings key "Language", or, while it is empty or unknown, the
// locale: the original texts only for Japanese and Korean, English for every other locale (C
// included). The lists written stay byte for byte the same in every language.
TEST_F(CheckTest, MessagesFollowTheLanguageButListsDoNot) {
    SetModifiedTime(scratch.Write("data/b.txt", "B.TXT"), kStamp);
    const std::string originalList = ReadText(scratch / "data.md5");
    struct Case {
        const char* lang;
        const char* setting;  // nullptr: no settings file
        bool english;
        bool warned = false;
    };
    const Case cases[] = {
        {"en_US.UTF-8", nullptr, true},   {"C.UTF-8", nullptr, true},
        {"POSIX", "", true},              {"de_DE.UTF-8", "", true},
        {"ja_JP.UTF-8", nullptr, false},  {"ko_KR.UTF-8", "", false},
        {"C.UTF-8", "en", true},          {"ja_JP.UTF-8", "EN", true},
        {"en_US.UTF-8", "ko", false},     {"C.UTF-8", "orig", false},
        {"de_DE.UTF-8", "ja_JP", false},  {"ja_JP.UTF-8", "fr", false, true},
        {"C.UTF-8", "original", true, true},
    };
    // Only LANG speaks for the locale here.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    std::string firstWritten;
    const std::string savedLang = std::getenv("LANG") != nullptr ? std::getenv("LANG") : "";
    for (const Case& c : cases) {
        std::filesystem::remove(configIni);
        if (c.setting != nullptr) {
            scratch.Write("config/velquist/velquist.ini",
                          std::string("[Option]\nLanguage=") + c.setting + "\n");
        }
        setenv("LANG", c.lang, 1);
        const std::string label = std::string(c.lang) + " / " + (c.setting ? c.setting : "-");

        const RunResult check = Run({"--check=data.md5"});
        EXPECT_EQ(check.status, 1) << label;
        const char* differs = c.english ? "× b.txt\tThe hash differs\n" : "× b.txt\tハッシュが違います\n";
        EXPECT_NE(check.out.find(differs), std::string::npos) << label << "\n" << check.out;
        const std::string warning = std::string("velquist: warning: the setting Language=") +
                                    (c.setting ? c.setting : "") + " is none of";
        EXPECT_EQ(check.err.find(warning) != std::string::npos, c.warned) << label << check.err;
        EXPECT_EQ(check.err.find(warning), check.err.rfind(warning)) << label << check.err;

        const RunResult batch = Run({"--bgrun", "--md5", "/TCRC", "/SUBFOLDER", "data"});
        EXPECT_EQ(batch.status, 0) << label << batch.err;
        EXPECT_EQ(Lines(batch.out).at(0),
                  c.english ? "Completed successfully" : "処理が正常に完了しました")
            << label;
        const std::string written = ReadText(scratch / "data.md5");
        if (firstWritten.empty()) firstWritten = written;
        EXPECT_EQ(written, firstWritten) << label;
        // The next case checks against the list from before b.txt changed.
        scratch.Write("data.md5", originalList);
    }
    setenv("LANG", savedLang.c_str(), 1);
}

}  // namespace
}  // namespace velquist::testing
