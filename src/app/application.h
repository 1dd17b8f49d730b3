#pragma once

namespace velquist {

// The program's start-up and end without a window: settings with their construction defaults,
// the engine, the command line, then the settings file without overwriting what the command
// line chose; the job the command line asks for; the settings saved once at exit. Returns the
// process's exit status.
int RunApplication(int argc, const char* const* argv);

}  // namespace velquist
