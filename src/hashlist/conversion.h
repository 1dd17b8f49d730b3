#pragma once

#include <string>

#include "settings/list_format.h"
#include "hashlist/list_reader.h"
#include "hashlist/list_writers.h"

namespace velquist {

class AppSettings;

// Rewrites a hash list in other layouts without hashing anything: source is read whole into a
// list of its own, then written with WriteHashLists as a job with destination as its output
// path would write it (one file per algorithm for the one-algorithm layouts, one ".alst" file
// for Format 2), each file written going into the output history. Since the source is read
// completely before anything is written, a produced name may be the source itself.
//
// Digests are written in the case DisplaySmallLetter selects, whatever the source used. A source
// without time stamps (WinCRC) gives every row the local time of the epoch.
//
// Returns false when the source cannot be read (nothing is written; *readError, when given,
// says why, and error is left alone) or when a file cannot be written (error says which and
// why; the files written before it stay).
bool ConvertHashList(ErrorRecord& error, AppSettings& settings, const std::string& destination,
                     const std::string& source, ListFormat formats,
                     ListReadError* readError = nullptr);

}  // namespace velquist
