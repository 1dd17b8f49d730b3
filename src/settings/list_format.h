#pragma once

#include <cstdint>

namespace velquist {

// Bit set of hash list layouts to write.
using ListFormat = int32_t;

inline constexpr ListFormat kListWinCrc = 1;    // one list per algorithm
inline constexpr ListFormat kListFctByCrc = 2;  // the WinCRC name followed by ".lft"
inline constexpr ListFormat kListFormat1 = 4;   // the WinCRC name followed by ".lst"
inline constexpr ListFormat kListFormat2 = 8;   // all algorithms in one ".alst" file
// The four layouts of our own.
inline constexpr ListFormat kAllListFormats = 15;
// The checksum files of the usual Linux tools: no sizes, no time stamps, '/' between folders.
inline constexpr ListFormat kListGnu = 16;  // "<hex>  <name>", one ".<algorithm>sums" per algorithm
inline constexpr ListFormat kListBsd = 32;  // "<TAG> (<name>) = <hex>", every algorithm in ".sums"
inline constexpr ListFormat kListSfv = 64;  // "<name> <CRC32>" in ".sfv", CRC-32 only
inline constexpr ListFormat kSumsListFormats = kListGnu | kListBsd | kListSfv;
inline constexpr ListFormat kEveryListFormat = kAllListFormats | kSumsListFormats;

}  // namespace velquist
