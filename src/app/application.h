#pragma once

#include <cstdio>
#include <memory>

#include "app/command_line.h"

namespace velquist {

class AppSettings;
class HashEngine;

// What start-up has made before the program decides between a window and a job without one:
// the settings with their construction defaults, the engine connected to them, and the command
// line read into the settings. The settings file is not read yet.
struct StartedApplication {
    StartedApplication();
    ~StartedApplication();
    StartedApplication(StartedApplication&&) noexcept;
    StartedApplication& operator=(StartedApplication&&) noexcept;

    // Declared in this order so that the engine, which refers to the settings, goes first.
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<HashEngine> engine;
    CommandLineResult parsed;
};

StartedApplication StartApplication(int argc, const char* const* argv);

// True when the arguments ask for something that needs no window: help, the version, an
// argument error, a batch job in the background or a check against a hash list.
bool RunsWithoutWindow(const StartedApplication& started);

// Runs what RunsWithoutWindow accepted and returns the process's exit status. The settings file
// is read for the job (never for help, the version or an error) and never written.
int RunWithoutWindow(StartedApplication& started);

// Writes the settings file, as the windows do once at exit; when that fails, one warning on err
// names the file and the reason.
void SaveSettingsAtExit(const AppSettings& settings, std::FILE* err = stderr);

}  // namespace velquist
