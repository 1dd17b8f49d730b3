// Jobs hashed on several threads against the same jobs on one: the lists, the errors and the
// verdicts must not depend on how many files were in flight.
#include <algorithm>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using ThreadsTest = CliTest;

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        files[item.path().filename()] = ReadText(item.path());
    }
    return files;
}

TEST_F(ThreadsTest, ListsAreByteIdenticalWhateverTheThreadCount) {
    scratch.Write("t/empty", "");
    for (int i = 0; i < 40; ++i) {
        scratch.Write("t/small/" + std::to_string(i % 5) + "/f" + std::to_string(i),
                      PatternBytes(static_cast<size_t>(i) * 211, static_cast<uint32_t>(i)));
    }
    // Larger than what the reader takes in large calls.
    scratch.Write("t/big.bin", PatternBytes(3 * 1048576 + 5, 7));
    // Around the size up to which files of an MD5 job are gathered and hashed side by side.
    scratch.Write("t/edge/full", PatternBytes(65536, 3));
    scratch.Write("t/edge/over", PatternBytes(65537, 4));
    // Sparse: 5 GiB to hash, no disk space.
    std::filesystem::resize_file(scratch.Write("t/huge/sparse.bin", "start"), 5ull << 30);

    struct Case {
        const char* what;
        std::vector<std::string> choice;
        std::vector<std::string> inputs;
    };
    const Case cases[] = {
        // The huge file with the cheapest algorithm only, to keep the test short.
        {"whole tree", {"--crc32"}, {"t"}},
        {"every algorithm",
         {"--crc16", "--crc32", "--md5", "--sha1", "--sha256", "--sha384", "--sha512",
          "--ripemd128", "--ripemd160", "--ripemd256", "--ripemd320"},
         {"t/small", "t/big.bin", "t/empty"}},
        // Small files hashed many at a time on several threads, one by one on one.
        {"md5 alone", {"--md5"}, {"t/small", "t/edge", "t/big.bin", "t/empty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> reference;
        for (const char* threads : {"1", "4"}) {
            const std::string out = std::string("out") + c.what[0] + threads;
            std::vector<std::string> args = {"--bgrun",
                                             "/TCRC",
                                             "/TLFT",
                                             "/TLST",
                                             "/TALST",
                                             "--gnu",
                                             "--bsd",
                                             "/SUBFOLDER",
                                             "/OUT:" + out + "/t.txt",
                                             std::string("--threads=") + threads};
            args.insert(args.end(), c.choice.begin(), c.choice.end());
            args.insert(args.end(), c.inputs.begin(), c.inputs.end());
            const RunResult run = Run(args);
            ASSERT_EQ(run.status, 0) << run.err;
            const auto files = FilesOf(scratch / out);
            if (reference.empty()) {
                reference = files;
                ASSERT_FALSE(reference.empty());
            } else {
                EXPECT_EQ(files, reference) << threads << " threads";
            }
        }
    }
    // Checked on several threads, every file still gets its own verdict.
    const RunResult check =
        Run({"--threads=4", "--check=oute1/t.alst", "t/small", "t/big.bin", "t/empty"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, " ○:42  △:0  ×:0  －:0\n");
}

// Files the program may not read among many, as an ordinary user: stopping names the same
// first file, and keeping going names the same files in the same order and lists the others.
TEST_F(ThreadsTest, UnreadableFilesAreReportedAsOnOneThread) {
    for (int i = 0; i < 30; ++i) {
        const std::string name = "u/" + std::to_string(i % 3) + "/f" + std::to_string(i);
        scratch.Write(name, PatternBytes(static_cast<size_t>(i) * 3000, 2));
        if (i == 8 || i == 22) {
            ASSERT_EQ(chmod((scratch / name).c_str(), 0), 0);
        }
    }
    ASSERT_EQ(chmod(scratch.MakeFolder("out").c_str(), 0777), 0);
    ASSERT_EQ(chmod((scratch / "bin").c_str(), 0777), 0);
    for (const bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing);
        RunResult reference;
        for (const char* threads : {"1", "4"}) {
            std::vector<std::string> args = {"--bgrun",
                                             "--md5",
                                             "/TCRC",
                                             "/SUBFOLDER",
                                             std::string("--threads=") + threads,
                                             "/OUT:out/u" + std::string(threads) + ".txt",
                                             "u",
                                             // each run hashes all, never the last one's rest
                                             "--restart"};
            if (keepGoing) args.insert(args.begin(), "--keep-going");
            const RunResult run = RunAsOrdinaryUser(args);
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
            if (threads[0] == '1') {
                reference = run;
                continue;
            }
            EXPECT_EQ(run.err, reference.err);
            if (keepGoing) {
                EXPECT_EQ(ReadText(scratch / "out/u4.md5"), ReadText(scratch / "out/u1.md5"));
            } else {
                EXPECT_FALSE(std::filesystem::exists(scratch / "out/u4.md5"));
            }
        }
    }
}

}  // namespace
}  // namespace velquist::testing
