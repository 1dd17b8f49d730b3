#pragma once

#include <cstdint>
#include <string_view>

#include "hashlist/list_reader.h"

namespace velquist {

class IndexedEntryList;
class ListLines;

// The checksum files of the usual Linux tools, read beside our own four layouts:
//   GNU   "<hex>  <name>" or "<hex> *<name>" (sha256sum and its siblings, rhash for one
//         algorithm), one algorithm per file;
//   BSD   "<TAG> (<name>) = <hex>" (sha256sum --tag, cksum, rhash --bsd with padded tags), any
//         of our algorithms, several in one file;
//   SFV   "<name> <CRC32>" with ';' comment lines.
// They carry neither sizes nor time stamps, and they usually name only some files of a folder.
enum class SumsKind { None, Gnu, Bsd, Sfv };

// listFlags of a list read from such a file: the files of the folder that the list does not
// name are none of its business, as for sha256sum -c.
inline constexpr int32_t kListNamesSomeFiles = 4;

// Which of the three the text is, from its first line that is not empty (an SFV file may start
// with comments); fileName decides between GNU and SFV when a line could be either.
SumsKind RecogniseSums(std::string_view data, std::string_view fileName);

// Reads such a list from its first line into list (empty, prepared, its lock held by the
// caller). fileName (the list's file name, may be empty) decides the algorithm of a GNU list
// whose digest length fits two of ours ("SHA256SUMS", "photos.md5sums"). On failure errno and
// *error say why and the list must be cleared by the caller; when lines stopped early
// (lines.Stopped()), the caller knows better why than the failure said.
bool ParseSums(IndexedEntryList& list, ListLines& lines, SumsKind kind, std::string_view fileName,
               ListReadError* error);

}  // namespace velquist
