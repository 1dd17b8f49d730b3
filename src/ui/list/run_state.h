#pragma once

namespace velquist {

// The list window's run state, mirrored into its list so the paused file shows the pause image.
enum class RunState { Idle = 0, Running = 1, Paused = 2 };

}  // namespace velquist
