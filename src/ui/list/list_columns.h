#pragma once

#include <QString>
#include <cstdint>

#include "algo/algorithm_id.h"

namespace velquist {

struct FileEntry;
struct LocalTime;
class AppSettings;

// Column keys of the file list and the error list; a digest column's key is its AlgorithmId.
inline constexpr uint32_t kKeyStatus = 0x80000001;
inline constexpr uint32_t kKeyMessage = 0x80000002;
inline constexpr uint32_t kKeyName = 0x80000003;
inline constexpr uint32_t kKeyFolder = 0x80000006;
inline constexpr uint32_t kKeySize = 0x80000007;
inline constexpr uint32_t kKeyTime = 0x80000008;
inline constexpr uint32_t kKeyProgress = 0x80000009;

// "!", "エラー情報", "File Name ", "Path      ", "Size  (bytes)", "Update  ", "Progress  ", or the
// algorithm's name ("CRC16" ... "RIPEMD-320"), trailing blanks included.
QString ColumnHeading(uint32_t key);
// The ColumnWidth / ColumnWidth2 slot of a key (file list: 0..5 fixed, 6+k digests;
// error list: 0 "!", 1 message, 2 name, 3 path, 4 size, 5 time, 6+k digests).
int FileListSlot(uint32_t key);
int ErrorListSlot(uint32_t key);

// Cell texts shared by both lists.
QString SizeText(uint64_t size);            // "1,234,567"
QString TimeText(const LocalTime& time);    // the local short date, one blank, the time
QString ProgressText(const FileEntry& entry);  // "0%", "37%", "100%" by status
// The digest of a done entry in the chosen case; empty for other statuses.
QString DigestText(const FileEntry& entry, AlgorithmId id, bool lowerCase);

}  // namespace velquist
