#pragma once

namespace velquist {

struct StartedApplication;

// True when a window can be opened: a display is named, or Qt is told which platform to use.
bool HasDisplay();

// The program with its windows: the application object, the hidden controller that takes the
// settings and the engine over, the settings file (what the command line chose stays), then the
// window of the stored mode. Returns the exit status once the last window has closed; without a
// display it says so on stderr and returns 2 without touching Qt.
int RunWithWindows(int argc, char** argv, StartedApplication& started);

}  // namespace velquist
