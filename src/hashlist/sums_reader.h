#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hashlist/list_reader.h"

namespace velquist {

class IndexedEntryList;
class ListLines;

// The checksum files of the usual Linux tools, read beside our own four layouts:
//   Lines  each line one of
//          "<hex>  <name>" or "<hex> *<name>" (sha256sum and its siblings, b2sum, xxhsum,
//          rhash for one algorithm), "<hex> <name>" (md5 -r),
//          "<TAG> (<name>) = <hex>" (--tag, cksum, rhash --bsd with padded tags, xxhsum's XXH3),
//          "<TAG>(<name>)= <hex>" (openssl dgst),
//          with '#' comment lines and the armour of a PGP clear-signed list around them;
//   SFV    "<name> <CRC32>" with ';' comment lines.
// They carry neither sizes nor time stamps, and they usually name only some files of a folder.
enum class SumsKind { None, Lines, Sfv };

// listFlags of a list read from such a file: the files of the folder that the list does not
// name are none of its business, as for sha256sum -c.
inline constexpr int32_t kListNamesSomeFiles = 4;

// Which of the two the text is, from its first line that is not empty, a comment or armour;
// fileName decides between a GNU line and an SFV line when a line could be either. None when
// that line is neither.
SumsKind RecogniseSums(std::string_view data, std::string_view fileName);

// Where the reader looks for the files a list names, to decide how a name that is not UTF-8 is
// read: as its bytes when they name a file, else decoded from codePage (a list made on
// Windows). An empty folder leaves such names as their bytes.
struct NameLookup {
    std::vector<std::string> folders;  // each with its trailing '/'
    std::string codePage;
};

// The name as the lookup reads it: unchanged when it is UTF-8, when its bytes name a file in
// one of the folders, or when it does not decode; else decoded. A name read from our own
// layouts has '\' between folders, which separates is told.
void LookUpForeignName(std::string& name, const NameLookup& lookup, bool backslashSeparates);

// Reads such a list from its first line into list (empty, prepared, its lock held by the
// caller). fileName (the list's file name, may be empty) decides the algorithm of untagged
// digests whose length fits several algorithms ("SHA256SUMS", "B2SUMS", "photos.md5sums").
// A line that is not understood is skipped and its number kept in error->skippedLines; the
// reading fails (errno and *error say why, the caller clears the list) only when no line can be
// checked at all, or the list's name says an algorithm that is not computed here. When lines
// stopped early (lines.Stopped()), the caller knows better why than the failure said.
bool ParseSums(IndexedEntryList& list, ListLines& lines, SumsKind kind, std::string_view fileName,
               const NameLookup& lookup, ListReadError* error);

}  // namespace velquist
