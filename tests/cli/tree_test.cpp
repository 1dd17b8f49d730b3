// Jobs and checks over trees as Linux holds them, end to end through the real program: names
// that differ only in letter case, the folder a list is checked in, the lists a job meets in its
// own tree, inputs that overlap, and files or folders that cannot be read.
#include <algorithm>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using TreeTest = CliTest;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The verdict lines sorted (their order follows the file system), then the summary.
std::vector<std::string> SortedLines(const std::string& out) {
    std::vector<std::string> lines = Lines(out);
    if (!lines.empty()) std::sort(lines.begin(), lines.end() - 1);
    return lines;
}

// Relative names of a one-algorithm list.
std::vector<std::string> ListedNames(const std::string& listPath) {
    std::vector<std::string> names;
    for (const auto& [name, digest] : ListDigests(listPath)) names.push_back(name);
    return names;
}

// "Index.html" and "index.html" are two files on Linux: each is checked against its own row,
// so swapping their contents is caught, while a list whose names are in other letter case than
// the files (made on Windows) still verifies them.
TEST_F(TreeTest, NamesDifferingOnlyInCaseAreCheckedAsTwoFiles) {
    // One fixed stamp, so that Format 2's time stamps never tell the rewritten files apart.
    const auto put = [&](const char* name, const char* text) {
        SetModifiedTime(scratch.Write(name, text), 1700000000);
    };
    put("doc/html/Index.html", "AAAA");
    put("doc/html/index.html", "BBBB");
    put("doc/README", "read me");
    ASSERT_EQ(Run({"--bgrun", "--md5", "/TCRC", "/TALST", "/SUBFOLDER", "doc"}).status, 0);
    const std::vector<std::string> swapped = {"× html/Index.html\tハッシュが違います",
                                              "× html/index.html\tハッシュが違います",
                                              " ○:1  △:0  ×:2  －:0"};
    const std::string reason = "\tハッシュが違います: サイズとタイムスタンプが同じなので破損の可能性があります";
    const std::vector<std::string> rotted = {" ○:1  △:0  ×:2  －:0", "× html/Index.html" + reason,
                                             "× html/index.html" + reason, "破損の可能性 : 2"};

    for (const char* list : {"--check=doc.md5", "--check=doc.alst"}) {
        RunResult run = Run({list});
        EXPECT_EQ(run.status, 0) << list << run.out;
        EXPECT_EQ(run.out, " ○:3  △:0  ×:0  －:0\n") << list;

        put("doc/html/Index.html", "BBBB");
        put("doc/html/index.html", "AAAA");
        run = Run({list});
        EXPECT_EQ(run.status, 1) << list;
        // The list with time stamps knows that neither file was edited.
        EXPECT_EQ(SortedLines(run.out), list == std::string("--check=doc.md5") ? swapped : rotted)
            << list;
        put("doc/html/Index.html", "AAAA");
        put("doc/html/index.html", "BBBB");
    }

    // Other letter case than the list's, with no exact twin on either side: still the file.
    // Twins that both change case cannot be told apart, so neither is paired by guess.
    std::filesystem::rename(scratch / "doc/README", scratch / "doc/readme");
    RunResult run = Run({"--check=doc.md5"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, " ○:3  △:0  ×:0  －:0\n");
    std::filesystem::rename(scratch / "doc/html", scratch / "doc/HTML");
    run = Run({"--check=doc.md5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(SortedLines(run.out),
              (std::vector<std::string>{"－ HTML/Index.html\tHashListに存在しません",
                                        "－ HTML/index.html\tHashListに存在しません",
                                        "－ html/Index.html\tファイルが実在しません",
                                        "－ html/index.html\tファイルが実在しません",
                                        " ○:1  △:0  ×:0  －:4"}));
}

// Without inputs a list is checked in the folder named like it without any list extension:
// "tree.md5.lst" and "tree.md5.lft" as well as "tree.md5" and "tree.alst" check "tree/", never
// the list's own folder.
TEST_F(TreeTest, EveryListOfAJobChecksItsFolderByDefault) {
    scratch.Write("tree/a.txt", "a");
    scratch.Write("tree/b.txt", "b");
    scratch.Write("stray.txt", "not part of the tree");
    RunResult run =
        Run({"--bgrun", "--md5", "--sha1", "/TCRC", "/TLFT", "/TLST", "/TALST", "tree"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* list :
         {"tree.md5", "tree.md5.lft", "tree.md5.lst", "tree.sha1.lst", "tree.alst"}) {
        run = Run({std::string("--check=") + list});
        EXPECT_EQ(run.status, 0) << list << run.out;
        EXPECT_EQ(run.out, " ○:2  △:0  ×:0  －:0\n") << list;
    }
}

// Inputs that overlap list each file once, however its path was spelled, and a job run again
// into its own tree does not list the lists it writes: the second run gives the same lists,
// and they verify.
TEST_F(TreeTest, OverlappingInputsAndTheJobsOwnListsAreListedOnce) {
    scratch.Write("d/AUTHORS", "authors");
    scratch.Write("d/NEWS", "news");
    RunResult run =
        Run({"--bgrun", "--md5", "/TCRC", "/OUT:over.txt", "d", "d/AUTHORS", "./d/", "d/N*"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ListedNames(scratch / "over.md5"), (std::vector<std::string>{"AUTHORS", "NEWS"}));
    EXPECT_TRUE(Contains(ReadText(scratch / "over.md5"), "Total  2 Files"));
    EXPECT_FALSE(Contains(run.err, "added no file")) << run.err;

    const std::vector<std::string> job = {"--bgrun", "--md5",      "--sha1",          "/TCRC",
                                          "/TALST",  "/SUBFOLDER", "/OUT:d/sums.txt", "d"};
    ASSERT_EQ(Run(job).status, 0);
    const std::string first = ReadText(scratch / "d/sums.md5");
    const std::string firstAlst = ReadText(scratch / "d/sums.alst");
    run = Run(job);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(scratch / "d/sums.md5"), first);
    EXPECT_EQ(ReadText(scratch / "d/sums.alst"), firstAlst);
    EXPECT_EQ(ListedNames(scratch / "d/sums.md5"), (std::vector<std::string>{"AUTHORS", "NEWS"}));
    for (const char* list : {"d/sums.md5", "d/sums.sha1", "d/sums.alst"}) {
        run = Run({std::string("--check=") + list, "d"});
        EXPECT_EQ(run.status, 0) << list << run.out;
        EXPECT_EQ(run.out, " ○:2  △:0  ×:0  －:0\n") << list;
    }
}

// A check run as an ordinary user: the files of a folder it cannot read are reported with that
// folder's error, not as missing; a file it cannot read with its own.
TEST_F(TreeTest, UnreadableFilesAndFoldersAreNotCalledMissing) {
    scratch.Write("t/a.txt", "a");
    scratch.Write("t/secret.txt", "s");
    scratch.Write("t/locked/b.txt", "b");
    scratch.Write("t/locked/deeper/c.txt", "c");
    scratch.Write("t/names-only/d.txt", "d");
    ASSERT_EQ(Run({"--bgrun", "--md5", "/TCRC", "/SUBFOLDER", "t"}).status, 0);
    ASSERT_EQ(chmod((scratch / "t/locked").c_str(), 0), 0);
    ASSERT_EQ(chmod((scratch / "t/names-only").c_str(), 0444), 0);  // listable, not searchable
    ASSERT_EQ(chmod((scratch / "t/secret.txt").c_str(), 0), 0);

    const RunResult run = RunAsOrdinaryUser({"--check=t.md5"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string locked =
        "\tハッシュが取得できませんでした: cannot read folder 't/locked': Permission denied";
    EXPECT_EQ(SortedLines(run.out),
              (std::vector<std::string>{
                  "－ locked/b.txt" + locked, "－ locked/deeper/c.txt" + locked,
                  "－ names-only/d.txt\tハッシュが取得できませんでした: cannot read folder "
                  "'t/names-only': Permission denied",
                  "－ secret.txt\tハッシュが取得できませんでした: Permission denied",
                  " ○:1  △:0  ×:0  －:4"}));
    EXPECT_TRUE(Contains(run.err, "cannot read folder 't/locked': Permission denied")) << run.err;
}

// A batch job stops at the first file it cannot open; told to keep going (switch or settings
// key), it lists every readable file, names each unreadable one with its reason and exits 1.
TEST_F(TreeTest, KeepGoingListsWhatCanBeReadAndNamesTheRest) {
    scratch.Write("k/a.txt", "a");
    scratch.Write("k/b.txt", "b");
    scratch.Write("k/sub/c.txt", "c");
    scratch.Write("k/sub/d.txt", "d");
    ASSERT_EQ(chmod((scratch / "k/b.txt").c_str(), 0), 0);
    ASSERT_EQ(chmod((scratch / "k/sub/d.txt").c_str(), 0), 0);
    ASSERT_EQ(chmod(scratch.MakeFolder("out").c_str(), 0777), 0);
    // The settings file is read from beside the executable; nobody must reach it.
    ASSERT_EQ(chmod((scratch / "bin").c_str(), 0777), 0);

    RunResult run =
        RunAsOrdinaryUser({"--bgrun", "--md5", "/TCRC", "/SUBFOLDER", "/OUT:out/stop.txt", "k"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "上記のファイルをOpenできませんでした")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "out/stop.md5"));

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* settings;  // the settings file's text
    };
    const Case cases[] = {
        {"switch", {"--keep-going"}, ""},
        {"settings key", {}, "[Option]\r\nKeepGoing=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(ini, c.settings);
        ASSERT_EQ(chmod(ini.c_str(), 0666), 0);
        std::vector<std::string> args = {"--bgrun", "--md5", "/TCRC", "/SUBFOLDER",
                                         "/OUT:out/k.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("k");
        std::filesystem::remove(scratch / "out/k.md5");
        run = RunAsOrdinaryUser(args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "out/k.md5\n");
        EXPECT_TRUE(Contains(run.err, "velquist: cannot open 'k/b.txt': Permission denied\n"))
            << run.err;
        EXPECT_TRUE(Contains(run.err, "velquist: cannot open 'k/sub/d.txt': Permission denied\n"))
            << run.err;
        EXPECT_TRUE(Contains(run.err, "2 files are not in the lists")) << run.err;
        EXPECT_EQ(ListedNames(scratch / "out/k.md5"),
                  (std::vector<std::string>{"a.txt", "sub\\c.txt"}));
        EXPECT_TRUE(Contains(ReadText(scratch / "out/k.md5"), "Total  2 Files  2 Bytes"));
    }

    // A folder it cannot read leaves the lists short too; without keeping going that is only
    // a warning, as before.
    for (const char* file : {"k/b.txt", "k/sub/d.txt"}) {
        ASSERT_EQ(chmod((scratch / file).c_str(), 0644), 0);
    }
    scratch.Write("k/locked/e.txt", "e");
    ASSERT_EQ(chmod((scratch / "k/locked").c_str(), 0), 0);
    WriteText(ini, "");
    for (const bool keepGoing : {true, false}) {
        SCOPED_TRACE(keepGoing);
        std::vector<std::string> args = {"--bgrun",    "--md5",          "/TCRC",
                                         "/SUBFOLDER", "/OUT:out/f.txt", "k"};
        if (keepGoing) args.insert(args.begin(), "--keep-going");
        run = RunAsOrdinaryUser(args);
        EXPECT_EQ(run.status, keepGoing ? 1 : 0) << run.err;
        EXPECT_TRUE(Contains(run.err, "cannot read folder 'k/locked': Permission denied"))
            << run.err;
        EXPECT_TRUE(Contains(run.out, "out/f.md5\n"));
        EXPECT_EQ(ListedNames(scratch / "out/f.md5").size(), 4u);
    }
}

}  // namespace
}  // namespace velquist::testing
