#include "app/application.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/scratch_folder.h"
#include "settings/app_settings.h"

namespace velquist {
namespace {

using testing::ReadText;
using testing::ScratchFolder;

// What a FILE received, read back from the start.
std::string Contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

// The windows save the settings at exit into the configuration folder; a file that cannot be
// written costs the user this run's choices, which one warning on stderr tells.
TEST(Application, SavingTheSettingsAtExitWarnsOnceWhenItFails) {
    ScratchFolder scratch;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string savedText = saved != nullptr ? saved : "";
    AppSettings settings;
    settings.CalcMD5 = 1;

    setenv("XDG_CONFIG_HOME", (scratch / "xdg").c_str(), 1);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    SaveSettingsAtExit(settings, err);
    EXPECT_EQ(Contents(err), "");
    EXPECT_NE(ReadText(scratch / "xdg/velquist/velquist.ini").find("CalcMD5=1"), std::string::npos);
    std::fclose(err);

    // A file where the folder should be: refused even to root.
    scratch.Write("blocked", "");
    setenv("XDG_CONFIG_HOME", (scratch / "blocked").c_str(), 1);
    err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    SaveSettingsAtExit(settings, err);
    EXPECT_EQ(Contents(err), "velquist: warning: cannot save the settings to '" +
                                 scratch / "blocked/velquist/velquist.ini" +
                                 "': " + std::string(std::strerror(ENOTDIR)) + "\n");
    std::fclose(err);

    if (saved != nullptr) {
        setenv("XDG_CONFIG_HOME", savedText.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace velquist
