#pragma once

#include <cstdint>
#include <string>

#include "engine/file_entry.h"

namespace velquist {

struct VerificationCounts;

// The texts the program without a window shows. Numbers are grouped by three with ',' as the
// windows show them, so a user moving between the two reads the same figures.

// value with ',' between groups of three digits.
std::string GroupedNumber(uint64_t value);

// What enumeration has found so far: "1,234 파일   5,678,901 바이트".
std::string FoundText(int64_t files, uint64_t bytes);

// A moment of a hashing run. filesDone and filesFound are negative when the run does not count
// files; fraction is in units of 1/65536 of the run.
struct HashingProgress {
    int64_t filesDone = -1;
    int64_t filesFound = -1;
    uint64_t bytesDone = 0;
    uint64_t bytesFound = 0;
    uint32_t fraction = 0;
    double seconds = 0;  // since hashing began
};

// "12 / 1,234 파일  5,678 / 9,999 바이트  56%  123.4 MB/s  0:01:23" where the rate counts MB
// as 2^20 bytes and the last field is the time left at that rate ("-:--" while unknown). Two
// blanks between the fields keep a large job's line within 80 columns.
std::string HashingText(const HashingProgress& progress);

// Seconds as M:SS, or H:MM:SS from an hour on.
std::string DurationText(uint64_t seconds);

// The verification summary as the list window's status bar shows it: " ○:3  △:1  ×:2  －:2".
std::string SummaryLine(const VerificationCounts& counts);

// The mark of a verdict: ○ △ × －, or an empty text for none.
const char* VerdictMark(Verdict verdict);

}  // namespace velquist
