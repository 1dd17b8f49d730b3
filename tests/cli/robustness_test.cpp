// What a checksum tool must never do, end to end through the real program: read a damaged
// digest as another digest, hang on a hash list that is no regular file, or die half way
// through a write at a file-size limit.
#include <sys/stat.h>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using RobustnessTest = CliTest;

// A digest field is exactly its algorithm's width in hex digits; anything else damages the list,
// which is refused with the line, never read as zeros or as a shorter digest that may match.
TEST_F(RobustnessTest, DamagedDigestsRefuseTheList) {
    scratch.Write("d/a.txt", "abc");  // MD5 900150983CD24FB0D6963F7D28E17F72
    const struct {
        const char* what;
        const char* digest;
    } cases[] = {
        {"a letter O for a zero", "9OO150983CD24FB0D6963F7D28E17F72"},
        {"digits after the digest", "900150983CD24FB0D6963F7D28E17F72DEADBEEF"},
        {"cut inside the digest", "900150983CD24FB0D6963F7D28E1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(scratch / "d.md5", std::string("Name   MD5") + std::string(30, ' ') +
                                          "Bytes\r\n-----\r\na.txt  " + c.digest + "  3\r\n");
        const RunResult run = Run({"--check=d.md5", "d"});
        EXPECT_EQ(run.status, 2) << run.out << run.err;
        EXPECT_NE(run.err.find("hex digits"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("(line 3)"), std::string::npos) << run.err;
    }
}

// A FIFO named as the hash list has no writer and would block its reader for ever.
TEST_F(RobustnessTest, AHashListThatIsNoRegularFileIsRefusedAtOnce) {
    scratch.Write("d/a.txt", "abc");
    ASSERT_EQ(mkfifo((scratch / "fifo.md5").c_str(), 0600), 0);
    const std::string status =
        Capture("cd " + Quoted(scratch.path) + " && XDG_CONFIG_HOME=" + Quoted(scratch / "config") +
                " timeout 60 " + Quoted(exe) + " --check=fifo.md5 d >/dev/null 2>&1; echo $?");
    EXPECT_EQ(status, "2");
}

// Under ulimit -f the write fails with EFBIG: the job reports it and leaves no list and no
// temporary file, instead of being killed by SIGXFSZ.
TEST_F(RobustnessTest, AFileSizeLimitFailsTheJobCleanly) {
    for (int i = 0; i < 100; ++i) scratch.Write("in/file" + std::to_string(i) + ".txt", "x");
    scratch.MakeFolder("out");
    const std::string output =
        Capture("cd " + Quoted(scratch.path) + " && ulimit -f 1 && XDG_CONFIG_HOME=" +
                Quoted(scratch / "config") + " " + Quoted(exe) +
                " --bgrun --md5 /TCRC /OUT:out/list.txt in 2>&1; echo \"status $?\"");
    EXPECT_NE(output.find("File too large"), std::string::npos) << output;
    EXPECT_TRUE(output.ends_with("status 1")) << output;
    EXPECT_EQ(ItemsBesideJournals(scratch / "out"), 0u) << "a list or a temporary file was left";
}

}  // namespace
}  // namespace velquist::testing
