#include "app/application.h"

#include <cstdio>
#include <memory>

#include "settings/app_settings.h"
#include "app/command_line.h"
#include "app/headless_runner.h"
#include "engine/hash_engine.h"

namespace velquist {

int RunApplication(int argc, const char* const* argv) {
    // Owned as the controller window owns them: the settings outlive the engine, which holds a
    // reference to them until it is destroyed.
    auto settings = std::make_unique<AppSettings>();
    auto engine = std::make_unique<HashEngine>();
    engine->SetOwner(*settings);

    const CommandLineResult parsed = ParseCommandLine(argc, argv, *settings);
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

    // The verification has no window to run in yet either way; the batch job runs without one
    // only when asked to, because the windows will take it over.
    const bool check = !settings->checkPath.empty();
    if (!check && !settings->bgRun) {
        std::fputs(
            "velquist: the windows are not available yet; use /BGRUN (--bgrun) to run a "
            "job or /CHECK:LIST to verify files\n\n",
            stderr);
        std::fputs(UsageText().c_str(), stderr);
        return kExitUsage;
    }

    settings->LoadSettings();
    int status;
    {
        HeadlessRunner runner(*settings, *engine);
        status = check ? runner.RunCheck() : runner.RunBatch();
    }
    engine->SetMessageTarget(nullptr);
    // Saved once, at the end, as the windows' controller does; a failure to save does not change
    // the job's outcome.
    settings->SaveSettings();
    engine.reset();
    return status;
}

}  // namespace velquist
