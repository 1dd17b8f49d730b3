#pragma once

#include <string>

namespace velquist {

// Every operation in platform/ that can fail returns an int: 0 on success, otherwise the errno
// value that describes the failure. Results travel through out-parameters, which are left
// untouched on failure unless the operation says otherwise. The error number is what the user
// is shown, next to the system's text for it.

// Failures the system has no errno value for. They travel and are shown like errno values, so
// they are numbered clear of every one of those.
inline constexpr int kErrorChangedWhileRead = 1001;  // size or time stamp moved during the read
inline constexpr int kErrorNotRegularFile = 1002;    // a FIFO, socket or device, never read

// The system's text for an errno value, as strerror would give it, or this program's own text
// for the numbers above. Safe to call from any thread. Empty when the C library has no text for
// the number.
std::string SystemErrorText(int errorNumber);

}  // namespace velquist
