// The list formats end to end through the real program: lists with LF line ends, names padded
// by display width, names the lists cannot carry, the checksum files of sha256sum, --tag, rhash
// and SFV (read, checked against the tools' own verdicts, written and verified by the tools),
// conversion without a window and lists in a legacy code page.
#include <algorithm>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

// The exit status of a shell command (an oracle), its output thrown away.
int ToolStatus(const std::string& command) {
    return std::stoi(Capture("(" + command + ") >/dev/null 2>&1; echo $?"));
}

// The verdict lines sorted (their order follows the file system), then the summary.
std::vector<std::string> Sorted(const std::string& out) {
    std::vector<std::string> lines = Lines(out);
    if (!lines.empty()) std::sort(lines.begin(), lines.end() - 1);
    return lines;
}

class ListFormatsTest : public CliTest {
protected:
    // A small download folder: three files, one in a subfolder, one with blanks in its name.
    void MakeTree() {
        scratch.Write("d/a.txt", "alpha");
        scratch.Write("d/sub/b.bin", PatternBytes(70000));
        scratch.Write("d/c d.txt", "gamma");
    }
    // Runs a shell command in the tree's folder.
    std::string InTree(const std::string& command) const {
        return "cd " + Quoted(scratch / "d") + " && " + command;
    }
};

TEST_F(ListFormatsTest, ListsWithLfLineEndsCheckAsWithCrLf) {
    MakeTree();
    ASSERT_EQ(Run({"--bgrun", "--md5", "/TCRC", "/TALST", "/SUBFOLDER", "d"}).status, 0);
    for (const char* list : {"d.md5", "d.alst"}) {
        std::string text = ReadText(scratch / list);
        ASSERT_NE(text.find("\r\n"), std::string::npos) << "our lists keep CR LF";
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        WriteText(scratch / list, text);
        const RunResult run = Run({std::string("--check=") + list});
        EXPECT_EQ(run.status, 0) << list << run.err;
        EXPECT_EQ(run.out, " ○:3  △:0  ×:0  －:0\n") << list;
    }
}

TEST_F(ListFormatsTest, NamesArePaddedByDisplayWidth) {
    scratch.Write("w/日本語の名前.txt", "x");  // 22 bytes, 16 columns
    scratch.Write("w/ascii.txt", "y");
    ASSERT_EQ(Run({"--bgrun", "--crc32", "/TCRC", "w"}).status, 0);
    const std::vector<std::string> lines = Lines(ReadText(scratch / "w.crc32"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Name              CRC32     Bytes\r");
    EXPECT_EQ(lines[1], "----------------  --------  ------\r");
    const std::string crcX = Upper(
        Capture("rhash --crc32 --simple " + Quoted(scratch / "w/日本語の名前.txt")).substr(0, 8));
    const std::string crcY =
        Upper(Capture("rhash --crc32 --simple " + Quoted(scratch / "w/ascii.txt")).substr(0, 8));
    EXPECT_EQ(lines[2], "ascii.txt         " + crcY + "       1\r");
    EXPECT_EQ(lines[3], "日本語の名前.txt  " + crcX + "       1\r");
    const RunResult check = Run({"--check=w.crc32"});
    EXPECT_EQ(check.status, 0) << check.err;
}

TEST_F(ListFormatsTest, NamesTheListsCannotCarryAreNamedOnStderr) {
    scratch.Write("n/plain.txt", "1");
    scratch.Write("n/back\\slash.txt", "2");
    scratch.Write("n/new\nline.txt", "3");
    scratch.Write("n/ leading.txt", "4");
    const RunResult run = Run({"--bgrun", "--md5", "/TCRC", "--gnu", "n"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> warnings = Lines(run.err);
    std::sort(warnings.begin(), warnings.end());
    ASSERT_EQ(warnings.size(), 2u) << run.err << " (a leading blank is kept by WinCRC)";
    EXPECT_NE(warnings[0].find("'back\\slash.txt' (it holds a '\\')"), std::string::npos);
    EXPECT_NE(warnings[1].find("'new?line.txt' (it holds a line break"), std::string::npos);
    // The row with a line break is left out, so the list stays readable; the GNU list escapes
    // both names, as sha256sum does, and carries them all.
    EXPECT_EQ(ReadText(scratch / "n.md5").find("line.txt"), std::string::npos);
    const RunResult check = Run({"--check=n.md5", "n"});
    EXPECT_EQ(check.status, 1) << "the two names it could not carry";
    EXPECT_EQ(ToolStatus("cd " + Quoted(scratch / "n") + " && md5sum -c --strict ../n.md5sums"), 0);
    const RunResult gnu = Run({"--check=n.md5sums", "n"});
    EXPECT_EQ(gnu.out, " ○:4  △:0  ×:0  －:0\n") << gnu.err;
    EXPECT_EQ(gnu.status, 0);
}

// For every change to the listed files the exit status agrees with the tool's own check of the
// same list, and the files the list does not name are never reported.
TEST_F(ListFormatsTest, ChecksOtherToolsListsAsTheToolsDo) {
    struct Tool {
        const char* what;
        const char* make;   // run in the tree, writes the list to stdout
        const char* check;  // the tool's own check, run in the tree
        const char* list;   // the list's file name beside the tree
    };
    const Tool tools[] = {
        {"sha256sum", "sha256sum a.txt sub/b.bin 'c d.txt'", "sha256sum -c ../SHA256SUMS",
         "SHA256SUMS"},
        {"md5sum -b", "md5sum -b a.txt sub/b.bin 'c d.txt'", "md5sum -c ../list.md5", "list.md5"},
        {"sha1sum --tag", "sha1sum --tag a.txt sub/b.bin 'c d.txt'", "sha1sum -c ../list.tag",
         "list.tag"},
        {"cksum, two algorithms",
         "cksum -a md5 a.txt sub/b.bin 'c d.txt'; cksum -a sha512 a.txt sub/b.bin 'c d.txt'",
         "cksum -c ../CHECKSUMS", "CHECKSUMS"},
        {"rhash --bsd, padded tags", "rhash --bsd --md5 --sha1 --crc32 a.txt sub/b.bin 'c d.txt'",
         "rhash -c ../list.bsd", "list.bsd"},
        {"rhash --sfv", "rhash --sfv a.txt sub/b.bin 'c d.txt'", "rhash -c ../list.sfv",
         "list.sfv"},
        {"rhash for RIPEMD-160", "rhash --ripemd160 a.txt sub/b.bin 'c d.txt'",
         "rhash -c ../list.rmd160", "list.rmd160"},
    };
    struct Change {
        const char* what;
        void (*apply)(const ScratchFolder&);
        int status;
        std::vector<std::string> lines;
    };
    const Change changes[] = {
        {"unchanged, an unlisted file beside",
         [](const ScratchFolder& s) { s.Write("d/unlisted.iso", "not in the list"); },
         0,
         {" ○:3  △:0  ×:0  －:0"}},
        {"changed",
         [](const ScratchFolder& s) { s.Write("d/sub/b.bin", PatternBytes(70000, 2)); },
         1,
         {"× sub/b.bin\tハッシュが違います", " ○:2  △:0  ×:1  －:0"}},
        {"removed",
         [](const ScratchFolder& s) { std::filesystem::remove(s / "d/a.txt"); },
         1,
         {"－ a.txt\tファイルが実在しません", " ○:2  △:0  ×:0  －:1"}},
        {"renamed",
         [](const ScratchFolder& s) { std::filesystem::rename(s / "d/c d.txt", s / "d/c e.txt"); },
         1,
         {"－ c d.txt\tファイルが実在しません", " ○:2  △:0  ×:0  －:1"}},
    };
    for (const Tool& tool : tools) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(tool.what) + ", " + change.what);
            std::filesystem::remove_all(scratch / "d");
            MakeTree();
            WriteText(scratch / tool.list, Capture(InTree(tool.make)) + "\n");
            change.apply(scratch);
            const RunResult run = Run({std::string("--check=") + tool.list, "d"});
            EXPECT_EQ(run.status, change.status) << run.err;
            EXPECT_EQ(run.status, ToolStatus(InTree(tool.check))) << "the tool disagrees";
            EXPECT_EQ(Sorted(run.out), change.lines);
        }
    }
}

// sha256sum run on absolute paths writes absolute names: such a list is checked at those paths,
// wherever it lies and whatever the current folder.
TEST_F(ListFormatsTest, ChecksListsOfAbsoluteNamesWhereTheySay) {
    struct Change {
        const char* what;
        void (*apply)(const ScratchFolder&);
        int status;
        const char* summary;
    };
    const Change changes[] = {
        {"unchanged", [](const ScratchFolder&) {}, 0, " ○:3  △:0  ×:0  －:0"},
        {"changed", [](const ScratchFolder& s) { s.Write("d/sub/b.bin", PatternBytes(70000, 2)); },
         1, " ○:2  △:0  ×:1  －:0"},
        {"removed", [](const ScratchFolder& s) { std::filesystem::remove(s / "d/a.txt"); }, 1,
         " ○:2  △:0  ×:0  －:1"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        std::filesystem::remove_all(scratch / "d");
        MakeTree();
        const std::string list = scratch.MakeFolder("lists") + "/SHA256SUMS";
        WriteText(list, Capture("sha256sum " + Quoted(scratch / "d/a.txt") + " " +
                                Quoted(scratch / "d/sub/b.bin") + " " +
                                Quoted(scratch / "d/c d.txt")) + "\n");
        scratch.Write("d/unlisted.iso", "not in the list");
        change.apply(scratch);
        const RunResult run = Run({"--check=lists/SHA256SUMS"});
        EXPECT_EQ(run.status, change.status) << run.out << run.err;
        EXPECT_EQ(run.status, ToolStatus("sha256sum -c " + Quoted(list))) << "the tool disagrees";
        ASSERT_FALSE(Lines(run.out).empty()) << run.err;
        EXPECT_EQ(Lines(run.out).back(), change.summary) << run.out;
    }
}

TEST_F(ListFormatsTest, WrittenListsSatisfyTheTools) {
    MakeTree();
    scratch.Write("d/sub/deeper/e.txt", "epsilon");
    const RunResult run = Run({"--bgrun", "--crc32", "--md5", "--sha1", "--sha256", "--sha512",
                               "--ripemd160", "/TGNU", "/TBSD", "/TSFV", "/SUBFOLDER", "d"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{"処理が正常に完了しました", "d.crc32sums", "d.md5sums",
                                        "d.sha1sums", "d.sha256sums", "d.sha512sums",
                                        "d.rmd160sums", "d.sums", "d.sfv"}));
    EXPECT_NE(ReadText(scratch / "d.sha256sums").find("  sub/deeper/e.txt\n"), std::string::npos)
        << "'/' between folders, LF line ends";
    const std::pair<std::string, std::string> oracles[] = {
        {"md5sum -c --strict", "d.md5sums"},
        {"sha1sum -c --strict", "d.sha1sums"},
        {"sha256sum -c --strict", "d.sha256sums"},
        {"sha512sum -c --strict", "d.sha512sums"},
        {"rhash -c", "d.crc32sums"},
        {"rhash -c", "d.rmd160sums"},
        {"rhash -c", "d.sums"},
        {"rhash -c", "d.sfv"},
        {"rhash -c", "d.sha256sums"},
    };
    for (const auto& [tool, list] : oracles) {
        EXPECT_EQ(ToolStatus(InTree(tool + " ../" + list)), 0) << tool << " " << list;
        const RunResult check = Run({"--check=" + list});
        EXPECT_EQ(check.out, " ○:4  △:0  ×:0  －:0\n") << list << check.err;
    }
    // cksum knows only some of our algorithms: a tagged list of those, several in one file.
    ASSERT_EQ(Run({"--bgrun", "--md5", "--sha1", "--sha256", "--sha512", "--bsd", "/SUBFOLDER",
                   "/OUT:cksum.txt", "d"})
                  .status,
              0);
    EXPECT_EQ(ToolStatus(InTree("cksum -c --strict ../cksum.sums")), 0);
    const std::string tagged = ReadText(scratch / "cksum.sums");
    EXPECT_NE(tagged.find("SHA512 (sub/deeper/e.txt) = "), std::string::npos);

    // An SFV list without CRC-32 is refused before anything is hashed.
    const RunResult noCrc = Run({"--bgrun", "--md5", "--sfv", "/OUT:nocrc.txt", "d"});
    EXPECT_EQ(noCrc.status, 2);
    EXPECT_NE(noCrc.err.find("SFV lists carry CRC-32 only"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch / "nocrc.sfv"));
}

TEST_F(ListFormatsTest, ConvertsWithoutAWindow) {
    MakeTree();
    ASSERT_EQ(Run({"--bgrun", "--md5", "--sha1", "/TALST", "/SUBFOLDER", "d"}).status, 0);
    const RunResult noCrc = Run({"--convert=d.alst", "--gnu", "--sfv"});
    EXPECT_EQ(noCrc.status, 2) << "the list has no CRC-32 for SFV";
    EXPECT_NE(noCrc.err.find("SFV lists carry CRC-32 only"), std::string::npos) << noCrc.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "d.md5sums")) << "nothing is written";
    const RunResult converted = Run({"--convert=d.alst", "--gnu", "--bsd"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(Lines(converted.out), (std::vector<std::string>{"正しく変換できました", "d.md5sums",
                                                              "d.sha1sums", "d.sums"}));
    EXPECT_EQ(ToolStatus(InTree("md5sum -c --strict ../d.md5sums")), 0);
    EXPECT_EQ(ToolStatus(InTree("cksum -c --strict ../d.sums")), 0);

    // A list without sizes never becomes one with sizes.
    const RunResult refused = Run({"--convert=d.md5sums", "/TCRC", "/OUT:back.txt"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("carries no file sizes"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "back.md5"));
    const RunResult sfv = Run({"--convert=d.sums", "--tgnu", "/OUT:out/again"});
    EXPECT_EQ(sfv.status, 0) << sfv.err;
    EXPECT_EQ(ReadText(scratch / "out/again.md5sums"), ReadText(scratch / "d.md5sums"));

    const RunResult missing = Run({"--convert=nothing.md5", "--gnu"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("'nothing.md5'"), std::string::npos);
}

// A row whose name the target layout cannot carry (a line break, a CR LF, a '\\' in SFV) is
// named with the reason, as a batch job names it, and the conversion ends with status 1 and
// without the word of success; the rows it can carry are all written.
TEST_F(ListFormatsTest, ConversionNamesTheRowsItCannotCarry) {
    scratch.Write("d/plain.txt", "1");
    scratch.Write("d/new\nline.txt", "2");
    scratch.Write("d/cr\r\nlf.txt", "3");
    scratch.Write("d/back\\slash.txt", "4");
    ASSERT_EQ(Run({"--bgrun", "--crc32", "--gnu", "--sfv", "d"}).status, 0);
    struct Case {
        const char* format;
        const char* extension;
        size_t uncarried;
    };
    const Case cases[] = {{"/TSFV", ".sfv", 3}, {"/TCRC", nullptr, 0}, {"/TBSD", ".sums", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const RunResult run = Run({"--convert=d.crc32sums", c.format, "/OUT:out/list"});
        if (c.extension == nullptr) {
            EXPECT_EQ(run.status, 2) << "a list without sizes never becomes one with sizes";
            continue;
        }
        EXPECT_EQ(run.status, c.uncarried == 0 ? 0 : 1) << run.err;
        EXPECT_EQ(run.out.find("正しく変換できました") == std::string::npos, c.uncarried != 0)
            << run.out;
        size_t named = 0;
        for (const std::string& line : Lines(run.err)) {
            named += line.find("cannot carry the name") != std::string::npos;
        }
        EXPECT_EQ(named, c.uncarried) << run.err;
        if (c.uncarried != 0) {
            EXPECT_NE(run.err.find("'new?line.txt' (it holds a line break"), std::string::npos);
            EXPECT_NE(run.err.find("'cr??lf.txt' (it holds a line break"), std::string::npos);
        }
        const std::string written = ReadText(scratch / (std::string("out/list") + c.extension));
        EXPECT_NE(written.find("plain.txt"), std::string::npos) << written;
    }
}

// A list written on Windows with Japanese names, in its code page.
TEST_F(ListFormatsTest, ListsInALegacyCodePage) {
    scratch.Write("jp/日本語.txt", "1");
    scratch.Write("jp/フォルダ/表示.txt", "22");  // 表 ends in 0x5C in CP932
    ASSERT_EQ(Run({"--bgrun", "--md5", "/TCRC", "/SUBFOLDER", "jp"}).status, 0);
    const std::string python =
        "python3 -c \"import sys; t = open(sys.argv[1], encoding='utf-8', newline='').read(); "
        "open(sys.argv[2], 'w', encoding=sys.argv[3], newline='').write(t)\" ";
    Capture(python + Quoted(scratch / "jp.md5") + " " + Quoted(scratch / "cp932.md5") + " cp932");
    ASSERT_NE(ReadText(scratch / "cp932.md5"), ReadText(scratch / "jp.md5"));
    const RunResult run = Run({"--check=cp932.md5", "jp", "--verbose"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Sorted(run.out), (std::vector<std::string>{"○ フォルダ/表示.txt", "○ 日本語.txt",
                                                         " ○:2  △:0  ×:0  －:0"}));

    // Korean through the setting.
    Capture(python + Quoted(scratch / "jp.md5") + " " + Quoted(scratch / "ko.md5") + " cp949");
    WriteText(ini, "[Option]\r\nListCodePage=CP949\r\n");
    EXPECT_EQ(Run({"--check=ko.md5", "jp"}).status, 0);

    // A name that decodes in neither is taken as its bytes, which name no file here; the other
    // rows are read as before.
    WriteText(ini, "");
    std::string damaged = ReadText(scratch / "cp932.md5");
    const size_t nihon = damaged.find("\x93\xfa\x96\x7b");
    ASSERT_NE(nihon, std::string::npos);
    damaged.replace(nihon, 2, "\x82\xff");
    WriteText(scratch / "bad.md5", damaged);
    const RunResult bad = Run({"--check=bad.md5", "jp"});
    EXPECT_EQ(bad.status, 1) << bad.err;
    EXPECT_NE(bad.out.find("\x82\xff\x96\x7b"), std::string::npos) << bad.out;
    EXPECT_EQ(bad.out.find("表示.txt"), std::string::npos) << "the other rows still match";
}

}  // namespace
}  // namespace velquist::testing
