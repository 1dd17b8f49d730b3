#pragma once

#include <string>
#include <vector>

#include "settings/list_format.h"
#include "hashlist/list_reader.h"
#include "hashlist/list_writers.h"

namespace velquist {

class AppSettings;

// Why a list without sizes was not converted into a layout with sizes.
extern const char* const kNoSizesToConvert;

// Rewrites a hash list in other layouts without hashing anything: source is read whole into a
// list of its own, then written with WriteHashLists as a job with destination as its output
// path would write it (one file per algorithm for the one-algorithm layouts, one ".alst" file
// for Format 2), each file written going into the output history. Since the source is read
// completely before anything is written, a produced name may be the source itself.
//
// Digests are written in the case DisplaySmallLetter selects, whatever the source used. A source
// without time stamps (WinCRC) gives every row the local time of the epoch.
//
// A source without sizes (another tool's checksum file) is converted only into the formats that
// carry none (kSumsListFormats); asked for one of the four layouts, nothing is written and
// error holds the source, a line feed and kNoSizesToConvert.
//
// Returns false when the source cannot be read (nothing is written; *readError, when given,
// says why, and error is left alone) or when a file cannot be written (error says which and
// why; the files written before it stay). Each file written is also passed to written.
//
// A row whose name the target layouts cannot carry (WhyListsCannotCarry: a line break leaves the
// row out, a '\\' or blanks at an end read back as another name) is not lost without a word: each
// is added to *uncarried, when given, with the reason, and the caller names them and reports the
// conversion as incomplete. cancelled is asked while the source is read (see LoadHashList).
struct UncarriedName {
    std::string name;
    const char* why;
};
bool ConvertHashList(ErrorRecord& error, AppSettings& settings, const std::string& destination,
                     const std::string& source, ListFormat formats,
                     ListReadError* readError = nullptr,
                     const ListWrittenCallback& written = {},
                     std::vector<UncarriedName>* uncarried = nullptr,
                     LineReader::CancelQuery cancelled = nullptr);

}  // namespace velquist
