// The lists of one job go into place together or not at all, and a job that writes nothing
// leaves nothing behind: no temporary file, no folder it made for its lists. End to end through
// the real program; a full disk is stood in for by a file-size limit, which stops the one list
// that outgrows it after the smaller lists before it were complete.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

class OutputSetsTest : public CliTest {
protected:
    // The limit is inherited through fork and exec; it is lowered in this process only for the
    // moment of the fork, so the test's own files are not bound by it.
    RunResult RunWithFileSizeLimit(const std::vector<std::string>& args, rlim_t bytes) {
        rlimit saved{};
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
        const pid_t child = Start(args);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        return Finish(child);
    }

    // Input files whose content depends on the round, so each round's lists differ.
    void WriteInput(const std::string& round) {
        for (int i = 0; i < 200; ++i) {
            scratch.Write("in/file" + std::to_string(i) + ".txt", round + std::to_string(i));
        }
    }

    std::map<std::string, std::string> Contents(const std::string& folder) {
        std::map<std::string, std::string> contents;
        for (const auto& item : std::filesystem::directory_iterator(folder)) {
            if (IsJournal(item.path())) continue;
            contents[item.path().filename().string()] = ReadText(item.path().string());
        }
        return contents;
    }
};

const std::vector<std::string> kSetArgs = {"--bgrun", "--md5", "--sha1", "/TCRC", "/TLST",
                                           "/TALST"};
// In the order the program writes them.
const std::vector<std::string> kSetNames = {"set.md5", "set.md5.lst", "set.sha1", "set.sha1.lst",
                                            "set.alst"};

std::vector<std::string> With(std::vector<std::string> args, const std::string& more,
                              const std::string& input = "in") {
    args.push_back(more);
    args.push_back(input);
    return args;
}

// MD5 and SHA-1 in three layouts over an earlier set of the same name: whichever list fails,
// every list still describes the earlier input, byte for byte, and no temporary file stays.
TEST_F(OutputSetsTest, AJobThatCannotWriteEveryListReplacesNone) {
    WriteInput("old ");
    RunResult run = Run(With(kSetArgs, "/OUT:out/set.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto before = Contents(scratch / "out");
    ASSERT_EQ(before.size(), kSetNames.size());

    // The new round's list sizes, to pick limits that each stop one list after others finished.
    WriteInput("new input ");
    run = Run(With(kSetArgs, "/OUT:probe/set.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uintmax_t> sizes;
    for (const std::string& name : kSetNames) {
        sizes.push_back(std::filesystem::file_size(scratch / ("probe/" + name)));
    }
    int cases = 0;
    for (size_t failing = 1; failing < kSetNames.size(); ++failing) {
        const uintmax_t limit = *std::max_element(sizes.begin(), sizes.begin() + long(failing));
        if (sizes[failing] <= limit) continue;  // this list would fit as well
        ++cases;
        SCOPED_TRACE(kSetNames[failing] + " fails");
        run = RunWithFileSizeLimit(With(kSetArgs, "/OUT:out/set.txt"), limit);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_FALSE(run.signalled);
        EXPECT_NE(run.err.find("out/" + kSetNames[failing] + "\n"), std::string::npos) << run.err;
        EXPECT_TRUE(Contents(scratch / "out") == before)
            << "a list was replaced, or a temporary file stayed";
    }
    EXPECT_GE(cases, 2) << "the sizes allow too few failures to test";
}

// Folders made for a job's lists are taken away again when the job writes nothing, deepest
// first, and only those it made: a folder that was there before, and what it holds, stays.
TEST_F(OutputSetsTest, FoldersMadeForAJobThatWritesNothingAreTakenAway) {
    struct Case {
        const char* what;
        std::string output;
        rlim_t limit;        // RLIM_INFINITY for none
        std::string gone;    // the first folder the job made
    };
    std::string deep = "out/keep";
    for (int level = 1; level <= 20; ++level) deep += "/d" + std::to_string(level);
    const Case cases[] = {
        {"the list outgrows a file-size limit", "out/keep/full/a/b/c/set.txt", 1024,
         "out/keep/full"},
        {"a name too long for the file system", deep + "/" + std::string(300, 'n') + ".txt",
         RLIM_INFINITY, "out/keep/d1"},
    };
    WriteInput("data ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.Write("out/keep/mine.txt", "mine");
        const std::vector<std::string> args = {"--bgrun", "--md5", "/TCRC", "/OUT:" + c.output,
                                               "in"};
        const RunResult run = RunWithFileSizeLimit(args, c.limit);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(scratch / c.gone));
        EXPECT_EQ(Contents(scratch / "out/keep"),
                  (std::map<std::string, std::string>{{"mine.txt", "mine"}}));
    }
}

}  // namespace
}  // namespace velquist::testing
