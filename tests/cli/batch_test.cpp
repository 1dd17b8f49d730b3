// The batch job run without a window, end to end through the real program.
#include <pty.h>

#include <array>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using BatchTest = CliTest;

// Every algorithm's list agrees with a tool that shares no code with ours: coreutils for MD5,
// SHA-1 and SHA-2, Python's zlib for CRC-32, and the published vectors, in files holding the
// vector texts, for CRC-16 and RIPEMD.
TEST_F(BatchTest, EveryAlgorithmAgreesWithAnIndependentTool) {
    scratch.Write("in/empty", "");
    scratch.Write("in/abc", "abc");
    scratch.Write("in/check", "123456789");
    scratch.Write("in/alphabet", "abcdefghijklmnopqrstuvwxyz");
    // Longer than a read chunk and not a multiple of it, so chunk joins count.
    scratch.Write("in/pattern", PatternBytes(3 * 65536 + 4321));

    const RunResult run = Run({"--bgrun", "/CRC16", "/CRC32", "/MD5", "/SHA1", "/SHA256", "/SHA384",
                               "/SHA512", "/RIPEMD128", "/RIPEMD160", "/RIPEMD256", "/RIPEMD320",
                               "/TCRC", "/OUT:out/all.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;

    struct Tool {
        const char* extension;
        const char* command;  // prints the digest of the file appended to it first
    };
    const Tool tools[] = {
        {".crc32",
         "python3 -c \"import sys, zlib; "
         "print('%08x' % zlib.crc32(open(sys.argv[1], 'rb').read()))\" "},
        {".md5", "md5sum -- "},
        {".sha1", "sha1sum -- "},
        {".sha256", "sha256sum -- "},
        {".sha384", "sha384sum -- "},
        {".sha512", "sha512sum -- "},
    };
    for (const Tool& tool : tools) {
        const auto digests = ListDigests(scratch / (std::string("out/all") + tool.extension));
        ASSERT_EQ(digests.size(), 5u) << tool.extension;
        for (const auto& [name, digest] : digests) {
            const std::string answer = Capture(tool.command + Quoted(scratch / ("in/" + name)));
            EXPECT_EQ(digest, Lower(answer.substr(0, answer.find(' ')))) << tool.extension << name;
        }
    }

    struct Vector {
        const char* extension;
        const char* file;
        const char* digest;
    };
    const Vector vectors[] = {
        {".crc", "check", "6f91"},
        {".crc", "empty", "ffff"},
        {".crc", "abc", "61da"},
        {".rmd128", "empty", "cdf26213a150dc3ecb610f18f6b38b46"},
        {".rmd128", "abc", "c14a12199c66e4ba84636b0f69144c77"},
        {".rmd128", "alphabet", "fd2aa607f71dc8f510714922b371834e"},
        {".rmd160", "empty", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {".rmd160", "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {".rmd160", "alphabet", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
        {".rmd256", "empty", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
        {".rmd256", "abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
        {".rmd256", "alphabet", "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
        {".rmd320", "empty",
         "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8"},
        {".rmd320", "abc",
         "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
        {".rmd320", "alphabet",
         "cabdb1810b92470a2093aa6bce05952c28348cf43ff60841975166bb40ed234004b8824463e6b009"},
    };
    for (const Vector& vector : vectors) {
        const auto digests = ListDigests(scratch / (std::string("out/all") + vector.extension));
        ASSERT_TRUE(digests.contains(vector.file)) << vector.extension << " " << vector.file;
        EXPECT_EQ(digests.at(vector.file), vector.digest) << vector.extension << vector.file;
    }
}

// With two algorithms and every layout, the lists are named and written algorithm by algorithm
// in bit order (the one-algorithm layouts each), then the one list holding both; stdout names
// them in that order and nothing else is left in the output folder.
TEST_F(BatchTest, EveryLayoutIsWrittenAndNamedInOrder) {
    scratch.Write("in/a", "a");
    const RunResult run = Run({"--bgrun", "--sha1", "--crc32", "/TCRC", "/TLFT", "/TLST", "/TALST",
                               "--out", "out/x.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> expected{
        "処理が正常に完了しました", "out/x.crc32", "out/x.crc32.lft",
        "out/x.crc32.lst",          "out/x.sha1",  "out/x.sha1.lft",
        "out/x.sha1.lst",           "out/x.alst"};
    EXPECT_EQ(Lines(run.out), expected);
    EXPECT_EQ(run.err, "");
    for (size_t i = 1; i < expected.size(); ++i) {
        EXPECT_FALSE(ReadText(scratch / expected[i]).empty()) << expected[i];
    }
    EXPECT_EQ(CountItems(scratch / "out"), expected.size() - 1) << "a temporary file was left";
}

// The command line chooses for this run and the settings file supplies the rest. A run without
// a window never writes the settings, so the next run without options gets the file's choices
// again, not the last command line's.
TEST_F(BatchTest, CommandLineTakesPrecedenceForOneRunOnly) {
    scratch.Write("in/a", "a");
    const std::string settings = "[Option]\nCalcSHA512=1\nWinCRC=0\nExtension2=1\nLanguage=orig\n";
    scratch.Write("config/velquist/velquist.ini", settings);

    RunResult run = Run({"/BGRUN", "/MD5", "/OUT:one.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"処理が正常に完了しました", "one.alst"}))
        << "the algorithm from the command line, the format from the file";

    run = Run({"/BGRUN", "/OUT:two.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string list = ReadText(scratch / "two.alst");
    EXPECT_NE(list.find("SHA512"), std::string::npos) << list;
    EXPECT_EQ(list.find("MD5"), std::string::npos) << "the last command line was remembered";
    EXPECT_EQ(ReadText(configIni), settings) << "the settings file was written";
    EXPECT_FALSE(std::filesystem::exists(ini));
}

// Runs that end before any job neither read nor write the settings, and runs without a window
// never write them; every refused start says why and exits 2, the runner's refusals in one line.
TEST_F(BatchTest, RefusedStartsExplainThemselves) {
    struct Case {
        std::vector<std::string> args;
        const char* settings;  // the settings file before the run, or null for none
        int status;
        const char* stderrHas;
        bool oneLine;
    };
    const Case cases[] = {
        {{"--help"}, nullptr, 0, "", false},
        {{"--version"}, nullptr, 0, "", false},
        {{"--md5", "--frobnicate"}, nullptr, 2, "unknown option '--frobnicate'", false},
        {{"/MD5", "in"}, nullptr, 2, "no display", false},  // would open the window
        {{"--bgrun"}, nullptr, 2, "no input given", true},
        {{"--bgrun", "in"}, "[Option]\nCalcCRC16=0\n", 2, "no algorithm selected", true},
        {{"--bgrun", "in"}, "[Option]\nWinCRC=0\n", 2, "no list format selected", true},
        {{"--check="}, nullptr, 2, "'--check=' needs a path", false},
    };
    scratch.Write("in/a", "a");
    std::filesystem::remove_all(scratch / "config");
    for (const Case& c : cases) {
        std::filesystem::remove(ini);
        if (c.settings != nullptr) WriteText(ini, c.settings);
        const RunResult run = Run(c.args);
        const std::string what = c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << what << "\n" << run.err;
        if (c.oneLine) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        EXPECT_EQ(std::filesystem::exists(ini), c.settings != nullptr) << what;
        if (c.settings != nullptr) {
            EXPECT_EQ(ReadText(ini), c.settings) << what;
        }
        EXPECT_FALSE(std::filesystem::exists(configIni)) << what;
        EXPECT_EQ(CountItems(scratch.path), 4u) << what << ": a list was written";
    }
    EXPECT_NE(Run({"--help"}).out.find("/CHECK:LIST  --check=LIST"), std::string::npos);
    EXPECT_EQ(Run({"--version"}).out, "velquist " VELQUIST_VERSION "\n");
}

// A failed job reports the worker's error text and its number on stderr and exits 1; an input
// that adds no file is named in a warning even when the job succeeds.
TEST_F(BatchTest, FailuresAndEmptyInputsAreReported) {
    scratch.Write("in/a", "a");
    scratch.MakeFolder("empty");

    RunResult run = Run({"--bgrun", "--md5", "/OUT:x.txt", "in", "nothing*", "empty"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("'nothing*' added no file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'empty' added no file"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("'in'"), std::string::npos) << run.err;

    run = Run({"--bgrun", "--md5", "/OUT:y.txt", "empty"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ハッシュを取得すべきファイル数が0個でした\n\nエラー番号 : 2\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(scratch / "y.md5"));
}

// Progress goes to stderr only when it is a terminal, rewritten in place: the found counters,
// then files, bytes, percent and rate. Stdout keeps only the results.
TEST_F(BatchTest, ProgressOnlyOnATerminal) {
    scratch.Write("in/a", PatternBytes(100000));
    RunResult plain = Run({"--bgrun", "--md5", "/OUT:p.txt", "in"});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");

    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        if (chdir(scratch.path.c_str()) != 0) _exit(120);
        // The test's own settings (the original texts compared below), not the user's.
        setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(slave, 2);
        execl(exe.c_str(), exe.c_str(), "--bgrun", "--md5", "/OUT:t.txt", "in", nullptr);
        _exit(122);
    }
    close(slave);
    std::string err;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) err.append(buffer, size_t(n));
    close(master);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_NE(err.find("\r1 파일   100,000 바이트"), std::string::npos) << err;
    EXPECT_NE(err.find("\r1 / 1 파일  100,000 / 100,000 바이트  100%  "), std::string::npos)
        << err;
    EXPECT_NE(err.find(" MB/s  "), std::string::npos) << err;
    EXPECT_EQ(ReadText(scratch / "stdout.txt"), "処理が正常に完了しました\nt.md5\n");
}

// Sizes and offsets past 4 GiB: a 5 GiB sparse file with data at both ends gets the size and
// the CRC-32 that Python's zlib computes over the same bytes.
TEST_F(BatchTest, FiveGibibyteSparseFile) {
    const std::string big = scratch / "in/big";
    scratch.Write("in/big", "head");
    const uint64_t size = (uint64_t{5} << 30) + 7;
    ASSERT_EQ(truncate(big.c_str(), off_t(size - 3)), 0);
    {
        std::ofstream tail(big, std::ios::binary | std::ios::app);
        tail << "end";
    }
    ASSERT_EQ(std::filesystem::file_size(big), size);

    const RunResult run = Run({"--bgrun", "--crc32", "/TCRC", "/OUT:big.txt", "in/big"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string list = ReadText(scratch / "big.crc32");
    EXPECT_NE(list.find(" 5,368,709,127\r\n"), std::string::npos) << list;
    const std::string expected = Capture(
        "python3 -c \"import sys, zlib\nc = 0\nwith open(sys.argv[1], 'rb') as f:\n"
        "    for b in iter(lambda: f.read(1 << 22), b''): c = zlib.crc32(b, c)\n"
        "print('%08x' % c)\" " +
        Quoted(big));
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(ListDigests(scratch / "big.crc32").at("big"), expected) << list;
}

}  // namespace
}  // namespace velquist::testing
