#pragma once

#include <cstdint>
#include <string_view>

namespace velquist {

// How many columns a UTF-8 text takes in a terminal or an editor with a fixed-width font: East
// Asian wide and fullwidth characters two, combining marks and other zero-width characters none,
// everything else one. Bytes that are not valid UTF-8 (a name in a legacy code page) take one
// column each, which is also what a double-byte character shows as. The answer never depends on
// the locale, so a list is laid out the same on every machine.
int32_t DisplayWidth(std::string_view text);

}  // namespace velquist
