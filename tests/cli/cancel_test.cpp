// Cancelling a job without a window by a signal, end to end through the real program.
#include <chrono>
#include <thread>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using CancelTest = CliTest;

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
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_EQ(kill(child, signal), 0);
        const auto begin = std::chrono::steady_clock::now();
        const RunResult run = Finish(child);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5))
            << "the stop took effect late";
        EXPECT_EQ(run.status, 130) << signal << "\n" << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
        EXPECT_EQ(CountItems(scratch / "out"), 0u) << "a list or a partial file was left";
    }
}

}  // namespace
}  // namespace velquist::testing
