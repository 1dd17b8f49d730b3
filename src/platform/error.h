#pragma once

#include <string>

namespace velquist {

// Every operation in platform/ that can fail returns an int: 0 on success, otherwise the errno
// value that describes the failure. Results travel through out-parameters, which are left
// untouched on failure unless the operation says otherwise. The error number is what the user
// is shown, next to the system's text for it.

// The system's text for an errno value, as strerror would give it. Safe to call from any thread.
// Empty when the C library has no text for the number.
std::string SystemErrorText(int errorNumber);

}  // namespace velquist
