#include "app/application.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/headless_runner.h"
#include "app/message_text.h"
#include "app/stop_signal.h"
#include "engine/hash_engine.h"
#include "platform/error.h"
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
    if (!started.parsed.notes.empty()) std::fputs(started.parsed.notes.c_str(), stderr);
    return started;
}

bool RunsWithoutWindow(const StartedApplication& started) {
    if (started.parsed.action != CommandLineAction::Run) return true;
    return started.settings->bgRun || !started.settings->checkPath.empty() ||
           !started.settings->convertPath.empty() || !started.settings->updatePath.empty();
}

namespace {

// As coreutils' close_stdout: output that never arrived (a full disk, a closed pipe with SIGPIPE
// ignored) must not end in a success.
int CheckStandardOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    const int error = errno;
    std::fprintf(stderr, "velquist: write error%s%s\n", error != 0 ? ": " : "",
                 error != 0 ? SystemErrorText(error).c_str() : "");
    return status == kExitSuccess ? kExitFailure : status;
}

int RunJob(StartedApplication& started) {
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

    // Kept for the rest of the process, never undone: a SIGTERM that arrives while the program
    // winds down after its job (timeout(1) sends another) must still mean the clean cancel, not
    // the default death with status 143. Reachable from here, so no leak.
    static const StopSignalGuard* const signalsUntilExit = new StopSignalGuard;
    static_cast<void>(signalsUntilExit);

    AppSettings& settings = *started.settings;
    settings.LoadSettings();
    std::string languageWarning;
    SetEnglishMessages(ChoosesEnglish(settings.Language, LocaleIsOriginal(), &languageWarning));
    std::fputs(languageWarning.c_str(), stderr);
    if (!settings.ignoredFileNote.empty()) {
        std::fprintf(stderr, "velquist: warning: %s\n", settings.ignoredFileNote.c_str());
    }
    int status;
    {
        HeadlessRunner runner(settings, *started.engine);
        status = !settings.convertPath.empty()  ? runner.RunConvert()
                 : !settings.updatePath.empty() ? runner.RunUpdate()
                 : settings.checkPath.empty()   ? runner.RunBatch()
                                                : runner.RunCheck();
    }
    started.engine->SetMessageTarget(nullptr);
    // Never saved: a script's run must not change the choices of the next one.
    started.engine.reset();
    return status;
}

}  // namespace

int RunWithoutWindow(StartedApplication& started) {
    return CheckStandardOutput(RunJob(started));
}

void SaveSettingsAtExit(const AppSettings& settings, std::FILE* err) {
    const std::string path = SettingsFilePath();
    if (path.empty()) {
        std::fputs("velquist: warning: the settings were not saved: neither XDG_CONFIG_HOME nor a "
                   "home folder is known\n",
                   err);
        return;
    }
    // The choices of this run are lost, which the user should hear of once; the program's own
    // outcome does not change.
    // A file ignored at start-up is left alone, which the user has been told of already.
    if (const int error = settings.SaveSettings(path);
        error != 0 && settings.ignoredFileNote.empty()) {
        std::fprintf(err, "velquist: warning: cannot save the settings to '%s': %s\n", path.c_str(),
                     SettingsFileErrorText(error).c_str());
    }
}

}  // namespace velquist
