// Cancelling a job without a window by a signal, end to end through the real program.
#include <pty.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using CancelTest = CliTest;

// Waits until the program catches the signal, then a little longer so that its job is under
// way: a fixed sleep alone lets a slow start (a loaded machine, a sanitizer build) meet the
// signal's default action. Fails after ten seconds.
void WaitUntilCatching(pid_t child, int signal) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        std::string line;
        unsigned long long caught = 0;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0) caught = std::stoull(line.substr(7), nullptr, 16);
        }
        if ((caught >> (signal - 1)) & 1) break;
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "the program never caught signal " << signal;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// SIGINT and SIGTERM cancel as the window's Cancel does: the threads stop, no list is written
// and no partial file is left, and the program exits 130.
TEST_F(CancelTest, SignalCancelsWithoutLeavingAList) {
    // Sparse, so it costs no disk, and long enough with every algorithm to be caught mid-way.
    const std::string big = scratch.Write("in/big", "x");
    ASSERT_EQ(truncate(big.c_str(), off_t{8} << 30), 0);
    scratch.MakeFolder("out");

    for (int signal : {SIGINT, SIGTERM}) {
        const pid_t child = Start({"--bgrun", "--md5", "--sha1", "--sha512", "--ripemd320", "/TCRC",
                                   "/TALST", "/OUT:out/big.txt", "in"});
        ASSERT_GT(child, 0);
        WaitUntilCatching(child, signal);
        ASSERT_EQ(kill(child, signal), 0);
        const auto begin = std::chrono::steady_clock::now();
        const RunResult run = Finish(child);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5))
            << "the stop took effect late";
        EXPECT_EQ(run.status, 130) << signal << "\n" << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
        EXPECT_EQ(ItemsBesideJournals(scratch / "out"), 0u) << "a list or a partial file was left";
    }
}

// timeout(1) and service managers send SIGTERM again when the first seems slow, and scripts may
// repeat SIGINT: every further signal asks for the same clean cancel, never the default death
// (143, or a SIGINT death) with its lists half done.
TEST_F(CancelTest, RepeatedSignalsKeepTheCleanCancel) {
    const std::string big = scratch.Write("in/big", "x");
    ASSERT_EQ(truncate(big.c_str(), off_t{8} << 30), 0);
    scratch.MakeFolder("out");

    for (int signal : {SIGTERM, SIGINT}) {
        for (int round = 0; round < 3; ++round) {
            const pid_t child = Start({"--bgrun", "--sha512", "--ripemd320", "/TCRC",
                                       "/OUT:out/big.txt", "in"});
            ASSERT_GT(child, 0);
            WaitUntilCatching(child, signal);
            for (int repeat = 0; repeat < 3; ++repeat) {
                kill(child, signal);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const RunResult run = Finish(child);
            EXPECT_FALSE(run.signalled) << signal << " ended the program";
            EXPECT_EQ(run.status, 130) << signal << "\n" << run.err;
            EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
            EXPECT_EQ(ItemsBesideJournals(scratch / "out"), 0u) << "a list or a partial file was left";
        }
    }
}

// A cancel that comes while the lists are being written (a slow disk: a second per write)
// takes the temporary files away and keeps the old lists, with status 130, as before writing.
// Every file was hashed by then, so the journal the job keeps is whole: a second run takes
// all of it and reads nothing.
TEST_F(CancelTest, SignalWhileTheListsAreWrittenKeepsTheOldLists) {
    for (int i = 0; i < 50; ++i) scratch.Write("in/file" + std::to_string(i) + ".txt", "x");
    scratch.Write("out/old.md5", "the old MD5 list");
    scratch.Write("out/old.sha1", "the old SHA-1 list");
    const std::string mark = scratch / "writing-began";
    setenv("LD_PRELOAD", VELQUIST_SLOW_WRITE_SHIM, 1);
    // Only the second list's temporary file is slow, so that the cancel comes after one list
    // was written whole and before any was put in place, and the journal is written at speed.
    setenv("VELQUIST_SLOW_WRITE_MATCH", (scratch / "out/.old.sha1.").c_str(), 1);
    setenv("VELQUIST_SLOW_WRITE_MARK", mark.c_str(), 1);
    // The shim is loaded before a sanitizer's runtime, which would otherwise refuse to start.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    const pid_t child = Start({"--bgrun", "--md5", "--sha1", "/TCRC", "/OUT:out/old.txt", "in"});
    for (const char* name :
         {"LD_PRELOAD", "VELQUIST_SLOW_WRITE_MATCH", "VELQUIST_SLOW_WRITE_MARK", "ASAN_OPTIONS"}) {
        unsetenv(name);
    }
    ASSERT_GT(child, 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(mark)) << "the lists were never written";
    ASSERT_EQ(kill(child, SIGTERM), 0);
    const RunResult run = Finish(child);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(scratch / "out/old.md5"), "the old MD5 list");
    EXPECT_EQ(ReadText(scratch / "out/old.sha1"), "the old SHA-1 list");
    EXPECT_EQ(ItemsBesideJournals(scratch / "out"), 2u) << "a temporary list was left";
    EXPECT_EQ(CountItems(scratch / "out"), 3u) << "the job kept no journal";

    const RunResult again = Run({"--bgrun", "--md5", "--sha1", "/TCRC", "/OUT:out/old.txt", "in"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("continued: 50 of 50 files"), std::string::npos) << again.err;
    EXPECT_EQ(ListDigests(scratch / "out/old.md5").size(), 50u);
    EXPECT_EQ(CountItems(scratch / "out"), 2u) << "the journal outlived the lists";
}

// Ctrl-C typed at the terminal cancels cleanly as well; only a second one while the cancel is
// under way would end the program at once.
TEST_F(CancelTest, CtrlCAtTheTerminalCancels) {
    const std::string big = scratch.Write("in/big", "x");
    ASSERT_EQ(truncate(big.c_str(), off_t{8} << 30), 0);
    scratch.MakeFolder("out");

    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(scratch.path.c_str()) != 0) _exit(120);
        setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        execl(exe.c_str(), exe.c_str(), "--bgrun", "--sha512", "/TCRC", "/OUT:out/big.txt", "in",
              nullptr);
        _exit(122);
    }
    WaitUntilCatching(child, SIGINT);
    ASSERT_EQ(write(terminal, "\x03", 1), 1);  // the terminal's interrupt character
    std::string shown;
    char buffer[4096];
    ssize_t n;
    while ((n = read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, size_t(n));
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << shown;
    EXPECT_EQ(WEXITSTATUS(status), 130) << shown;
    EXPECT_NE(shown.find("cancelled"), std::string::npos) << shown;
    EXPECT_EQ(ItemsBesideJournals(scratch / "out"), 0u);
}

}  // namespace
}  // namespace velquist::testing
