// Where the settings live and who writes them, end to end through the real program.
#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using SettingsTest = CliTest;

// The settings live in the user's configuration folder; a file beside the program is used only
// when it already exists there (a portable install). Runs without a window read whichever
// applies and never write either, so a script's run cannot change the next one.
TEST_F(SettingsTest, ReadFromTheConfigurationFolderOrAPortableFileAndNeverWrittenHeadless) {
    scratch.Write("in/a", "a");
    const std::string config = "[Option]\nCalcSHA1=1\nCalcCRC16=0\nWinCRC=1\n";
    const std::string portable = "[Option]\nCalcMD5=1\nCalcCRC16=0\nWinCRC=1\n";

    // Nothing anywhere: the defaults, and still no file afterwards.
    std::filesystem::remove(configIni);
    RunResult run = Run({"--bgrun", "/OUT:none.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).back(), "none.crc");
    EXPECT_FALSE(std::filesystem::exists(configIni));
    EXPECT_FALSE(std::filesystem::exists(ini));

    scratch.Write("config/velquist/velquist.ini", config);
    run = Run({"--bgrun", "/OUT:xdg.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).back(), "xdg.sha1");
    run = Run({"--bgrun", "--sha256", "/TALST", "/SUBFOLDER", "/OUT:given.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadText(configIni), config) << "a run without a window wrote the settings";
    EXPECT_FALSE(std::filesystem::exists(ini)) << "settings were left beside the program";

    WriteText(ini, portable);
    run = Run({"--bgrun", "/OUT:portable.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).back(), "portable.md5") << "the portable file takes precedence";
    run = Run({"--check=portable.md5", "in"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadText(ini), portable);
    EXPECT_EQ(ReadText(configIni), config);
}

}  // namespace
}  // namespace velquist::testing
