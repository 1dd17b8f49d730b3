#pragma once

#include <string>
#include <vector>

namespace velquist {

class IndexedEntryList;

// What a check of a hash list looks at, shared by the command line and the windows so that both
// give one verdict for one list.

// Who wrote a hash list file, from its first line that is not empty.
enum class ListAuthor {
    Unknown,     // unreadable, empty, or no hash list at all
    Ours,        // one of our four layouts: names relative to a folder that the user gives
    OtherTools,  // a GNU, BSD or SFV checksum file: each named file is opened by its name
};
ListAuthor ReadListAuthor(const std::string& path);

// Whether any name in the hash list lies in a subfolder: then the check has to descend.
bool ListNamesFolders(IndexedEntryList& list);

// The names of a list that names its files by absolute paths (sha256sum run on /abs/file), or
// nothing when any name is relative: such a list is checked at those paths themselves.
std::vector<std::string> AbsoluteNames(IndexedEntryList& list);

// The folder a hash list is checked in when no inputs are given: the folder named like the
// list without its list extensions when it exists (a batch job over "data" writes "data.md5"
// and "data.md5.lst" beside it), else the list's own folder.
std::string DefaultCheckTarget(const std::string& listPath);

}  // namespace velquist
