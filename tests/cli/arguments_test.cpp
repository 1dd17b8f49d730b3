// Where the arguments lead and where the lists go, end to end through the real program.
#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using ArgumentsTest = CliTest;

// A mistyped switch is refused with one line before anything is read or written: it never
// becomes a folder at the root of the file system. A switch name that is also an existing path
// stays the switch, and stderr says how to name the path instead.
TEST_F(ArgumentsTest, MistypedSwitchesAreRefusedAndAmbiguousOnesExplained) {
    scratch.Write("t10/d/a.txt", "a");
    scratch.Write("config/velquist/velquist.ini", "[Option]\nCalcMD5=1\n");
    for (const char* word : {"/OUTX:t10/o.txt", "/sha265", "/nonexistent/*.txt"}) {
        const RunResult run = Run({"/bgrun", word, "t10/d"});
        EXPECT_EQ(run.status, 2) << word;
        EXPECT_EQ(run.err, "velquist: '" + std::string(word) +
                               "' is neither an option nor an existing path\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists("/OUTX:t10"));
    EXPECT_EQ(CountItems(scratch.path), 5u) << "something was written";

    // An existing absolute path, and a pattern in an existing folder, are inputs.
    RunResult run = Run({"/bgrun", "/md5", "/OUT:abs.txt", scratch / "t10/d/*.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadText(scratch / "abs.md5").find("a.txt"), std::string::npos);

    // /run is a folder on every modern Linux system.
    ASSERT_TRUE(std::filesystem::is_directory("/run"));
    run = Run({"/bgrun", "/md5", "/run", "/OUT:run.txt", "t10/d"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "velquist: '/run' is taken as the option /RUN; to name the path, write it "
                       "after '--' (velquist [OPTION]... -- /run)\n");
    EXPECT_TRUE(std::filesystem::exists(scratch / "run.md5"));
}

// Without /OUT the lists go into the current folder, named after the first input, never into
// the input's own folder or beside it; /OUT:- writes the single list to stdout.
TEST_F(ArgumentsTest, ListsGoIntoTheCurrentFolderOrToStdout) {
    scratch.Write("share/doc/README", "read me");
    scratch.Write("photos/a.jpg", "jpeg");
    scratch.MakeFolder("work");
    // The program runs in the scratch folder; work/ stands for the user's current folder.
    struct Case {
        std::vector<std::string> args;
        std::string list;  // where the list appears, below the scratch folder
    };
    const Case cases[] = {
        {{scratch / "share/doc"}, "doc.md5"},
        {{"photos/"}, "photos.md5"},
        {{"photos//", "share/doc"}, "photos.md5"},
        {{"photos/*.jpg"}, "photos.md5"},
        {{"photos/a.jpg"}, "a.md5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = {"--bgrun", "--md5", "/TCRC"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"処理が正常に完了しました", c.list}));
        EXPECT_TRUE(std::filesystem::exists(scratch / c.list));
        std::filesystem::remove(scratch / c.list);
        EXPECT_EQ(CountItems(scratch / "share"), 1u) << "a list beside the input";
        EXPECT_EQ(CountItems(scratch / "photos"), 1u) << "a list inside the input";
    }

    // The single list on stdout is the very list a file would hold.
    RunResult run = Run({"--bgrun", "--md5", "/TLST", "/OUT:file.txt", "photos"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"--bgrun", "--md5", "/TLST", "/OUT:-", "photos"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadText(scratch / "file.md5.lst"));
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(scratch / "-.md5.lst"));

    // More than one list cannot share stdout.
    run = Run({"--bgrun", "--md5", "--sha1", "/TCRC", "/OUT:-", "photos"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("/OUT:- writes one list to standard output, but the choices make 2 lists"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

// Output that cannot be written is a failure with a message, as coreutils reports it.
TEST_F(ArgumentsTest, WriteErrorsOnStdoutFail) {
    scratch.Write("in/a", "a");
    ASSERT_EQ(Run({"--bgrun", "--md5", "/OUT:in.txt", "in"}).status, 0);
    stdoutPath = "/dev/full";
    struct Case {
        std::vector<std::string> args;
        const char* stderrHas;
    };
    const Case cases[] = {
        {{"--version"}, "velquist: write error"},
        {{"--help"}, "velquist: write error"},
        {{"--bgrun", "--md5", "/OUT:again.txt", "in"}, "velquist: write error"},
        {{"--check=in.md5"}, "velquist: write error"},
        // The list itself fails to be written, which the job reports with the error number.
        {{"--bgrun", "--md5", "/OUT:-", "in"}, "エラー番号 : 28"},
    };
    for (const Case& c : cases) {
        const RunResult run = Run(c.args);
        EXPECT_EQ(run.status, 1) << c.args.back() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << c.args.back() << "\n" << run.err;
    }
    // Held in the buffer until the end, the text fails there, and the reason is known.
    EXPECT_EQ(Run({"--version"}).err, "velquist: write error: No space left on device\n");
}

// The help explains the words the program and its lists use, and where the settings live.
TEST_F(ArgumentsTest, HelpExplainsTheTermsAndWhereFilesGo) {
    const RunResult run = Run({"--help"});
    ASSERT_EQ(run.status, 0);
    for (const char* text :
         {"\n  WinCRC ", "\n  FCTbyCRC ", "\n  Format 1 ", "\n  Format 2 ", "\n  ○  ", "\n  △  ",
          "\n  ×  ", "\n  －  ", "means CRC-16", "$XDG_CONFIG_HOME/velquist/velquist.ini",
          "~/.config/velquist/", "velquist.ini beside the program", "never write it",
          "/OUT:- writes", "current folder", "deepest folder", "every file it matches",
          "second Ctrl-C"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace velquist::testing
