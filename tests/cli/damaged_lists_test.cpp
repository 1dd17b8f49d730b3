// Checking against lists that were cut short, that name a file twice, or whose rows are padded
// far beyond any buffer, end to end through the real program.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cli/cli_fixture.h"
#include "hashlist/verifier.h"

namespace velquist::testing {
namespace {

constexpr time_t kStamp = 1700000000;

// A small tree and the lists a batch job wrote of it in every layout of ours.
class DamagedListsTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        for (const char* name : {"a.txt", "b.txt", "sub/c.txt"}) {
            SetModifiedTime(scratch.Write(std::string("data/") + name, name), kStamp);
        }
        const RunResult run =
            Run({"--bgrun", "--md5", "/TCRC", "/TLFT", "/TLST", "/TALST", "/SUBFOLDER", "data"});
        ASSERT_EQ(run.status, 0) << run.err;
    }

    // The list's text with its lines from the first on cut off (1-based, CR LF ends).
    std::string Cut(const char* list, int keptLines) const {
        const std::string text = ReadText(scratch / list);
        size_t at = 0;
        for (int i = 0; i < keptLines; ++i) at = text.find('\n', at) + 1;
        return text.substr(0, at);
    }

    static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }

    static std::vector<std::string> Sorted(const std::string& out) {
        std::vector<std::string> lines = Lines(out);
        if (!lines.empty()) std::sort(lines.begin(), lines.end() - 1);
        return lines;
    }
};

// A list of a layout that closes with a footer, cut short or with a footer that counts other
// rows, is refused before anything is hashed: its lost rows would go unnoticed otherwise. The
// layout without a footer checks the rows it still has.
TEST_F(DamagedListsTest, AListCutShortIsRefusedAsIncomplete) {
    struct Case {
        const char* list;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"data.alst", Cut("data.alst", 5), "it ends after 1 row without the rule and Total line"},
        {"data.md5", Cut("data.md5", 3), "it ends after 1 row without the rule and Total line"},
        {"data.md5.lst", Cut("data.md5.lst", 8), "without the Total line"},
        {"data.md5.lst",
         Replaced(ReadText(scratch / "data.md5.lst"), "Total  3 Files", "Total  4 Files"),
         "its Total line counts 4 files, but it holds 3 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(scratch / "damaged.lst", c.text);
        const RunResult run = Run({"--check=damaged.lst", "data"});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("ハッシュリストが読み込めませんでした\n")) << run.err;
        EXPECT_NE(run.err.find("the list is incomplete: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }

    WriteText(scratch / "cut.md5.lft", Cut("data.md5.lft", 5));
    const RunResult run = Run({"--check=cut.md5.lft", "data"});
    EXPECT_EQ(run.status, 1) << run.err;
    // Its one row names no subfolder, so the check stays in the top folder.
    EXPECT_EQ(Lines(run.out).back(), " ○:1  △:0  ×:0  －:1");
}

// Two rows for one name that disagree leave that file undecided whichever row its content
// agrees with; a row repeated as it was changes nothing.
TEST_F(DamagedListsTest, RowsThatDisagreeAboutAFileLeaveItUndecided) {
    const std::string list = ReadText(scratch / "data.alst");
    const size_t name = list.find("b.txt");
    const size_t start = list.rfind('\n', name) + 1;
    const std::string row = list.substr(start, list.find('\n', name) + 1 - start);
    std::string other = row;
    const size_t digit = other.find("\r\n") - 1;  // the MD5's last digit
    other[digit] = other[digit] == '0' ? '1' : '0';
    struct Case {
        std::string added;
        int status;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {other,
         1,
         {"○ a.txt", "○ sub/c.txt", std::string("△ b.txt\t") + kConflictingRowsMessage,
          " ○:2  △:1  ×:0  －:0"}},
        {row, 0, {"○ a.txt", "○ b.txt", "○ sub/c.txt", " ○:3  △:0  ×:0  －:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        // Before the rows and after them, the footer counting every row.
        std::string text = Replaced(list, "Total  3 Files", "Total  5 Files");
        text.insert(text.find(row), c.added);
        text.insert(text.rfind("\r\n-") + 2, c.added);
        WriteText(scratch / "twice.alst", text);
        const RunResult run = Run({"--check=twice.alst", "data", "--verbose"});
        EXPECT_EQ(run.status, c.status) << run.err;
        std::vector<std::string> expected = c.lines;
        std::sort(expected.begin(), expected.end() - 1);
        EXPECT_EQ(Sorted(run.out), expected);
    }
}

// One very long path pads every row of a list to its length: rows of megabytes read as any
// others, so the check passes.
TEST_F(DamagedListsTest, RowsPaddedBeyondAnyBufferAreRead) {
    const std::string padding(3 << 20, ' ');
    for (const char* list : {"data.alst", "data.md5"}) {
        SCOPED_TRACE(list);
        std::string text = ReadText(scratch / list);
        for (const char* name : {"a.txt ", "b.txt ", "sub\\c.txt "}) {
            text = Replaced(text, name, name + padding);
        }
        WriteText(scratch / "padded.lst", text);
        const RunResult run = Run({"--check=padded.lst", "data"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, " ○:3  △:0  ×:0  －:0\n");
    }
}

// No row of any layout is longer than its digests, a size, a time and a name: a "list" whose
// line never ends (a sparse file, a disk image) is refused at the line as soon as it has grown
// past any row, instead of being gathered into memory, whether checked or converted.
TEST_F(DamagedListsTest, ALineLongerThanAnyRowIsRefusedAtOnce) {
    struct Case {
        const char* what;
        std::string text;  // put before the sparse part
    };
    const Case cases[] = {
        {"nothing but zero bytes", ""},
        {"a GNU row that never ends", "d41d8cd98f00b204e9800998ecf8427e  " + std::string(100, 'n')},
        {"a good row, then one that never ends",
         "d41d8cd98f00b204e9800998ecf8427e  a.txt\n" + std::string(100, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string list = scratch.Write("huge.md5", c.text);
        ASSERT_EQ(truncate(list.c_str(), off_t{5} << 30), 0);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--check=huge.md5", "data"},
              std::vector<std::string>{"--convert=huge.md5", "/TSFV", "/OUT:out.txt"}}) {
            SCOPED_TRACE(args[0]);
            const RunResult run = Run(args);
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_NE(run.err.find("longer than any row of a hash list"), std::string::npos)
                << run.err;
            const std::string line = c.text.find('\n') != std::string::npos ? "2" : "1";
            EXPECT_NE(run.err.find("(line " + line + ")"), std::string::npos) << run.err;
        }
        EXPECT_FALSE(std::filesystem::exists(scratch / "out.sfv"));
    }
}

}  // namespace
}  // namespace velquist::testing
