// A settings file the program cannot use, met by a run without a window.
#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using SettingsFileTest = CliTest;

// The run goes on with the defaults, names the file and the reason once on stderr, and leaves
// the file exactly as it was.
TEST_F(SettingsFileTest, AnUnusableSettingsFileIsNamedOnceAndLeftAlone) {
    scratch.Write("in/a", "a");
    const std::string binary("[Option]\nCalcMD5=1\n\0\0\xff binary", 28);
    scratch.Write("config/velquist/velquist.ini", binary);

    const RunResult run = Run({"--bgrun", "/OUT:list.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).back(), "list.crc") << "the defaults, not the file's MD5";
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{"velquist: warning: the settings file '" + configIni +
                                       "' was ignored and is left as it is: it holds NUL bytes, "
                                       "so it is no text file"});
    EXPECT_EQ(ReadText(configIni), binary);
}

}  // namespace
}  // namespace velquist::testing
