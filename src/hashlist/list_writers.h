#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "algo/algorithm_id.h"
#include "settings/list_format.h"

namespace velquist {

class EntryList;
class IndexedEntryList;

// Why the last write of a hash list failed: the errno value and a text naming the file. Owned by
// whoever runs the writers (the hashing worker keeps one per job).
struct ErrorRecord {
    uint32_t lastError = 0;
    std::string errorText;
};

// Told of every list file a job wrote successfully, in the order written (the output history).
using ListWrittenCallback = std::function<void(const std::string& path)>;

// The hash list writers. Each layout is fixed byte for byte, since other programs read these
// files: lines end with CR LF, relative names are written with '\' between folder levels,
// digests in the case the list's layout renders (DigestLayout::displaySmallLetter), sizes with
// ',' between groups of three digits whatever the locale.
//
// A writer walks the list with First and Next (the list's output order) and leaves the walk
// open; WriteHashLists and CopyHashListToClipboard end it on every path. Column widths come from
// the list's LongestName and LargestSize, so no extra pass is made over the entries; a name or
// size wider than its column is written whole, pushing the rest of its row to the right.
//
// On failure a writer fills error (errno and "path\n" + what went wrong) and returns false; a
// file that was being written is left as it was before (see FileSink and FileBatch). With
// toClipboard the text goes to the clipboard instead, path is ignored, and the failure text
// starts with the empty path.

// Writes every list file of a job, in this order: for each algorithm of mask that the list
// carries, in rising bit order, the WinCRC list (outputPath with its extension replaced by the
// algorithm's), then that name with ".lft", then with ".lst", as formats asks; last the Format 2
// list (the extension replaced by ".alst") with all those algorithms. Then the other tools'
// checksum files: a GNU list per algorithm (the extension replaced by the algorithm's and
// "sums": ".sha256sums"), the BSD list with every algorithm (".sums") and the SFV list (".sfv";
// without CRC-32 in mask nothing at all is written). All or nothing: every file is completed
// beside its target first and all are put in place together, so a failure (a full disk, a
// file-size limit) replaces none of them and leaves no temporary file, nor a folder made for
// them. After success each file is passed to written (may be empty), in this order.
// An outputPath of "-" sends every list to standard output, one after the other; callers ask
// for a single one.
//
// cancelled, when given, is asked between rows and before the lists are put in place: once it
// says true, nothing replaces any list, the files written so far are taken away, and the result
// is false with ECANCELED.
using WriteCancelQuery = std::function<bool()>;
bool WriteHashLists(ErrorRecord& error, const std::string& outputPath, AlgorithmMask mask,
                    ListFormat formats, EntryList& list, const ListWrittenCallback& written = {},
                    const WriteCancelQuery& cancelled = {});

// The files WriteHashLists writes for these choices (mask already limited to the list's
// algorithms), in the order it writes them. A job leaves these out of its own input.
std::vector<std::string> HashListFileNames(const std::string& outputPath, AlgorithmMask mask,
                                           ListFormat formats);

bool WriteWinCrcList(ErrorRecord& error, const std::string& path, AlgorithmId id, EntryList& list,
                     bool toClipboard);
bool WriteLftList(ErrorRecord& error, const std::string& path, AlgorithmId id, EntryList& list,
                  bool toClipboard);
bool WriteLstList(ErrorRecord& error, const std::string& path, AlgorithmId id, EntryList& list,
                  bool toClipboard);
bool WriteAlstList(ErrorRecord& error, const std::string& path, AlgorithmMask mask, EntryList& list,
                   bool toClipboard);

// The list-mode copy commands: puts the list of the given rows (positions, in that order) on
// the clipboard in one format (a single ListFormat bit): with id alone for the one-algorithm
// layouts, with all of the list's algorithms for Format 2 (id is then not used). Rows whose file
// was not hashed successfully are left out, since they have no digests to show. Returns false,
// copying nothing, when the list does not carry id or format is not a single bit; also false
// when the copy failed, which has been reported to the user.
bool CopyHashListToClipboard(ErrorRecord& error, IndexedEntryList& list,
                             std::vector<int32_t> positions, ListFormat format, AlgorithmId id);

// Why the lists of the given formats cannot carry a relative name (as entries hold it, '/'
// between folder levels) so that it reads back as the same name, or null when they all can. The
// four layouts and SFV have no escapes: a '\' reads back as a folder separator and blanks at
// either end are taken for column padding; those rows are written all the same. A line feed
// would split its row and make the whole list unreadable, so those layouts leave such a file
// out. The layouts cannot change, so the job names such files to the user.
const char* WhyListsCannotCarry(std::string_view relativeName, ListFormat formats);

// Calls report for every entry of list whose name the lists of formats cannot carry, with the
// reason; walks the list and ends the walk.
void ForEachNameListsCannotCarry(
    EntryList& list, ListFormat formats,
    const std::function<void(const std::string& relativeName, const char* why)>& report);

// value in decimal with ',' between groups of three digits ("1,234,567"); text must hold
// kGroupedDigitsSize characters. Returns the length (a NUL follows).
inline constexpr size_t kGroupedDigitsSize = 27;
size_t GroupThousands(uint64_t value, char* text);

}  // namespace velquist
