#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"

namespace velquist {

class IndexedEntryList;

// Why a hash list could not be read. The callers decide what to show; the reader shows nothing.
struct ListReadError {
    // errno value: the open or read failure itself, ENODATA for an empty file, EINVAL for text
    // that is not a hash list or a list that is incomplete, EILSEQ for text in no known
    // encoding, ENOSPC when the list is full.
    int errorNumber = 0;
    // 1-based line at which the text was refused; 0 when the failure is not about one line.
    int64_t line = 0;
    // A short reason in English.
    std::string text;
    // Filled on success too, for another tool's checksum list: the lines that were not
    // understood and were skipped (numbers, in order), and the lines of PGP armour around a
    // clear-signed list, skipped silently.
    std::vector<int64_t> skippedLines;
    int64_t armourLines = 0;
};

// Reads a hash list file of any layout the writers produce, or a checksum file of the usual
// Linux tools (GNU, BSD tagged, SFV; see sums_reader.h), into list, which must have been
// prepared (Prepare). On success the list holds one EntryDone entry per row, its mask is the
// list's algorithms, listFlags says what the rows carry and sourcePath is path. On failure the
// list is empty with mask 0, listFlags 0 and no sourcePath, errno holds the error number and
// *error (when given) says why.
//
// The file is read as a stream, so its size is not limited; what a row costs is its entry. A
// line longer than any row can be (LineReader::kMaxLineBytes of text besides padding) refuses
// the list with EINVAL at that line, and the list's capacity limits the rows (ENOSPC).
// cancelled, when given, is asked before each chunk of the file: true stops with ECANCELED.
//
// The list's lock is held for the whole load, so a verifier looking names up meanwhile sees
// either no list or the complete one.
//
// namesFolders are where the list's files are looked for (the list's own folder when none are
// given): a name that is not UTF-8 is read as its bytes when they name a file there, and
// decoded from the ListCodePage setting only when they do not.
bool LoadHashList(IndexedEntryList& list, const std::string& path, ListReadError* error = nullptr,
                  const std::vector<std::string>& namesFolders = {},
                  LineReader::CancelQuery cancelled = nullptr);

// The same for a list text already in memory; sourcePath is left empty. fileName, when given,
// is the list's file name, which decides the algorithm of a GNU checksum file whose digest
// length fits two of ours (LoadHashList passes the file's own name).
bool ParseHashList(IndexedEntryList& list, std::string_view data, ListReadError* error = nullptr,
                   std::string_view fileName = {});

}  // namespace velquist
