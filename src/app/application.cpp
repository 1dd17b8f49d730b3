#include "app/application.h"

#include <cstdio>

#include "app/headless_runner.h"
#include "engine/hash_engine.h"
#include "settings/app_settings.h"

namespace velquist {

StartedApplication::StartedApplication() = default;
StartedApplication::~StartedApplication() = default;
StartedApplication::StartedApplication(StartedApplication&&) noexcept = default;
StartedApplication& StartedApplication::operator=(StartedApplication&&) noexcept = default;

StartedApplication StartApplication(int argc, const char* const* argv) {
    StartedApplication started;
    // Owned as the controller owns them: the settings outlive the engine, which holds a
    // reference to them until it is destroyed.
    started.settings = std::make_unique<AppSettings>();
    started.engine = std::make_unique<HashEngine>();
    started.engine->SetOwner(*started.settings);
    started.parsed = ParseCommandLine(argc, argv, *started.settings);
    return started;
}

bool RunsWithoutWindow(const StartedApplication& started) {
    if (started.parsed.action != CommandLineAction::Run) return true;
    return started.settings->bgRun || !started.settings->checkPath.empty() ||
           !started.settings->convertPath.empty();
}

int RunWithoutWindow(StartedApplication& started) {
    const CommandLineResult& parsed = started.parsed;
    switch (parsed.action) {
        case CommandLineAction::ShowHelp:
        case CommandLineAction::ShowVersion:
            std::fputs(parsed.text.c_str(), stdout);
            return parsed.exitStatus;
        case CommandLineAction::Error:
            std::fputs(parsed.text.c_str(), stderr);
            return parsed.exitStatus;
        case CommandLineAction::Run:
            break;
    }

    AppSettings& settings = *started.settings;
    settings.LoadSettings();
    int status;
    {
        HeadlessRunner runner(settings, *started.engine);
        status = !settings.convertPath.empty() ? runner.RunConvert()
                 : settings.checkPath.empty()   ? runner.RunBatch()
                                                : runner.RunCheck();
    }
    started.engine->SetMessageTarget(nullptr);
    // Saved once, at the end, as the windows' controller does; a failure to save does not change
    // the job's outcome.
    settings.SaveSettings();
    started.engine.reset();
    return status;
}

}  // namespace velquist
