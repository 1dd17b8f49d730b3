#pragma once

#include <cstdint>

namespace velquist {

// Numbers of the messages that the engine's workers and the windows post to one another through
// a MessageTarget. They are offsets from 0x8000, the first number a desktop window system leaves
// to applications, so a window can pass them through its own event loop unchanged.

// From the workers to the visible window. wParam and lParam are 0 unless noted.
constexpr uint32_t WM_APP_ENUM_DONE = 0x8100;      // the inputs are enumerated
constexpr uint32_t WM_APP_HASH_DONE = 0x8101;      // the hashing run has ended
constexpr uint32_t WM_APP_SORT_DONE = 0x8102;      // the background sort has ended
constexpr uint32_t WM_APP_ENTRY_STARTED = 0x8103;  // a list-mode entry is being hashed
constexpr uint32_t WM_APP_ENTRY_DONE = 0x8104;     // that entry is finished

// A visible window to itself, once created: take over the pending inputs.
constexpr uint32_t WM_APP_PROCESS_INPUTS = 0x8200;

// From a visible window to the controller.
constexpr uint32_t WM_APP_CTRL_QUIT = 0x8384;
constexpr uint32_t WM_APP_CTRL_LIST_MODE = 0x8385;
constexpr uint32_t WM_APP_CTRL_BASIC_MODE = 0x8386;

// From the notification-area icon to the basic-mode window.
constexpr uint32_t WM_APP_TRAY_NOTIFY = 0x83D4;

}  // namespace velquist
