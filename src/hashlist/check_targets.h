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

// The folder another tool's list names its files from, where a check opens them: the only
// input when it is a folder, listFolder when there are no inputs (the list's own folder: the
// tools use the current one, we let a list be checked from anywhere); empty when the inputs are
// anything else, which are then walked. Ends with '/'.
std::string ListedNamesFolder(const std::string& listFolder,
                              const std::vector<std::string>& inputs);

// Once the list is read and no input was given: the lists we write of a folder ("photos.md5"
// beside "photos/") name its files below it, as our own layouts do, so that folder is where
// the names lead; unless the names themselves start with it ("sha256sum photos/* >
// photos.sha256"), which makes them names from the list's own folder, as the tools' lists are.
std::string SettleListedNamesFolder(IndexedEntryList& list, const std::string& listPath,
                                    const std::string& namesFolder);

}  // namespace velquist
