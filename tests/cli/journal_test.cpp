// Continuing a batch job that was cut short, end to end through the real program.
#include <chrono>
#include <regex>
#include <thread>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

constexpr time_t kStamp = 1700000000;
constexpr int kFiles = 40;

class JournalTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "in/f" + std::to_string(100 + i);
            SetModifiedTime(scratch.Write(name, std::string(1000 + i, char('a' + i % 26))), kStamp);
        }
        scratch.MakeFolder("out");
        journal = scratch / "out/.sums.md5.journal";
    }

    const std::vector<std::string> job{"--bgrun", "--md5", "--sha1", "/TCRC", "/OUT:out/sums.txt",
                                       "in"};

    // Runs the job on a disk where every write into out/ takes a second, and kills it with
    // SIGKILL as soon as its journal holds a finished file: the lists can never be complete by
    // then.
    void RunAndKill() {
        const std::string mark = scratch / "writing-began";
        setenv("LD_PRELOAD", VELQUIST_SLOW_WRITE_SHIM, 1);
        setenv("VELQUIST_SLOW_WRITE_MATCH", (scratch / "out/").c_str(), 1);
        setenv("VELQUIST_SLOW_WRITE_MARK", mark.c_str(), 1);
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        const pid_t child = Start(job);
        for (const char* name : {"LD_PRELOAD", "VELQUIST_SLOW_WRITE_MATCH",
                                 "VELQUIST_SLOW_WRITE_MARK", "ASAN_OPTIONS"}) {
            unsetenv(name);
        }
        ASSERT_GT(child, 0);
        const uintmax_t header = 64;  // more than the header, less than header and a record
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(std::filesystem::exists(journal) && std::filesystem::file_size(journal) > header) &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(kill(child, SIGKILL), 0);
        const RunResult run = Finish(child);
        ASSERT_TRUE(run.signalled);
        ASSERT_FALSE(std::filesystem::exists(scratch / "out/sums.md5"));
        ASSERT_GT(std::filesystem::file_size(journal), header) << "nothing was journaled";
    }

    // How many files the run says it took from the journal; -1 without such a line.
    static int Continued(const RunResult& run) {
        std::smatch match;
        const std::regex line("continued: ([0-9]+) of " + std::to_string(kFiles) +
                              " files taken from the interrupted run");
        return std::regex_search(run.err, match, line) ? std::stoi(match[1]) : -1;
    }

    std::map<std::string, std::string> Uninterrupted() {
        EXPECT_EQ(Run({"--bgrun", "--md5", "/TCRC", "/OUT:fresh.txt", "in"}).status, 0);
        return ListDigests(scratch / "fresh.md5");
    }

    std::string journal;
};

TEST_F(JournalTest, KilledJobContinuesWithIdenticalDigests) {
    RunAndKill();
    const std::string saved = ReadText(journal);
    const auto restore = [&](const std::string& text) {
        scratch.Write("out/.sums.md5.journal", text);
        ASSERT_EQ(chmod(journal.c_str(), 0600), 0);
    };
    const std::map<std::string, std::string> uninterrupted = Uninterrupted();

    RunResult run = Run(job);
    ASSERT_EQ(run.status, 0) << run.err;
    const int taken = Continued(run);
    EXPECT_GT(taken, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(ListDigests(scratch / "out/sums.md5"), uninterrupted);

    // A journal cut mid-record is used up to its last sound record.
    restore(saved.substr(0, saved.size() - 3));
    run = Run(job);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Continued(run), taken - 1) << run.err;
    EXPECT_EQ(ListDigests(scratch / "out/sums.md5"), uninterrupted);

    // --restart ignores it.
    restore(saved);
    run = Run({"--bgrun", "--md5", "--sha1", "/TCRC", "/OUT:out/sums.txt", "in", "--restart"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Continued(run), -1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(journal));

    // Every file rewritten with its modification time put back: their change times moved, so
    // none is taken, and the lists hold the new digests.
    restore(saved);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "in/f" + std::to_string(100 + i);
        SetModifiedTime(scratch.Write(name, std::string(1000 + i, char('A' + i % 26))), kStamp);
    }
    run = Run(job);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Continued(run), -1) << run.err;
    EXPECT_EQ(ListDigests(scratch / "out/sums.md5"), Uninterrupted());
    EXPECT_NE(ListDigests(scratch / "out/sums.md5"), uninterrupted);
}

// The journal of another job is not used, one that anybody else could have written is not
// trusted, and a link planted in its place is never written through.
TEST_F(JournalTest, OnlyThisJobsOwnJournalCounts) {
    RunAndKill();
    const std::string saved = ReadText(journal);
    RunResult run = Run({"--bgrun", "--md5", "/TCRC", "/OUT:out/sums.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("journal of another job"), std::string::npos) << run.err;
    EXPECT_EQ(Continued(run), -1);

    scratch.Write("out/.sums.md5.journal", saved);
    ASSERT_EQ(chmod(journal.c_str(), 0666), 0);
    run = Run(job);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Continued(run), -1) << run.err;
    EXPECT_NE(run.err.find("not a private file"), std::string::npos) << run.err;
    std::filesystem::remove(journal);

    const std::string victim = scratch.Write("victim", "keep me");
    std::filesystem::create_symlink(victim, journal);
    run = Run(job);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(victim), "keep me");
}

// A job whose lists go into its own tree neither lists its journal nor keeps one on stdout.
TEST_F(JournalTest, NeverListedAndNoneForStandardOutput) {
    RunResult run = Run({"--bgrun", "--md5", "/TCRC", "/OUT:in/sums.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(scratch / "in/sums.md5").find("journal"), std::string::npos);
    EXPECT_EQ(ListDigests(scratch / "in/sums.md5").size(), static_cast<size_t>(kFiles));
    run = Run({"--bgrun", "--md5", "/TCRC", "/OUT:-", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& item : std::filesystem::directory_iterator(scratch.path)) {
        EXPECT_EQ(item.path().filename().string().find("journal"), std::string::npos);
    }
}

}  // namespace
}  // namespace velquist::testing
