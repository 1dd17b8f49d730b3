#pragma once

#include <cstdint>

namespace velquist {

// Bit set of hash list layouts to write.
using ListFormat = int32_t;

inline constexpr ListFormat kListWinCrc = 1;    // one list per algorithm
inline constexpr ListFormat kListFctByCrc = 2;  // the WinCRC name followed by ".lft"
inline constexpr ListFormat kListFormat1 = 4;   // the WinCRC name followed by ".lst"
inline constexpr ListFormat kListFormat2 = 8;   // all algorithms in one ".alst" file
inline constexpr ListFormat kAllListFormats = 15;

}  // namespace velquist
