#include "hashlist/check_targets.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/indexed_entry_list.h"
#include "engine/path_compare.h"
#include "hashlist/list_lines.h"
#include "hashlist/sums_reader.h"
#include "platform/line_reader.h"
#include "platform/path_helpers.h"

namespace velquist {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

ListAuthor ReadListAuthor(const std::string& path) {
    LineReader reader;
    if (reader.Open(path) != 0) return ListAuthor::Unknown;
    // A first line in a legacy code page stops the UTF-8 reading; our own headers are ASCII,
    // and other tools write UTF-8, so such a list is ours.
    ListLines lines(reader);
    std::string_view first;
    if (!lines.NextNonEmpty(&first)) {
        return lines.Stopped() == ListLines::Stop::NotUtf8 ? ListAuthor::Ours : ListAuthor::Unknown;
    }
    // The same order of tests as the reader's, so that both agree on every first line.
    if (StartsWithNoCase(first, "Listing of files ")) return ListAuthor::Ours;
    if (StartsWithNoCase(first, "Name") && (first.size() == 4 || first[4] == ' ')) {
        return ListAuthor::Ours;
    }
    if (RecogniseSums(first, GetFileName(path)) != SumsKind::None) return ListAuthor::OtherTools;
    return StartsWithNoCase(first, "Name") ? ListAuthor::Ours : ListAuthor::Unknown;
}

bool ListNamesFolders(IndexedEntryList& list) {
    std::lock_guard guard(list.lock);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const FileEntry* entry = list.EntryAt(i);
        if (entry != nullptr && std::strchr(entry->RelativeName(), '/') != nullptr) return true;
    }
    return false;
}

std::vector<std::string> AbsoluteNames(IndexedEntryList& list) {
    std::vector<std::string> names;
    std::lock_guard guard(list.lock);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const FileEntry* entry = list.EntryAt(i);
        if (entry == nullptr) continue;
        if (entry->RelativeName()[0] != '/') return {};
        names.emplace_back(entry->RelativeName());
    }
    return names;
}

std::string DefaultCheckTarget(const std::string& listPath) {
    // A job over "tree" writes "tree.md5", "tree.md5.lft", "tree.md5.lst" and "tree.alst": every
    // list extension comes off, the layout's first and then the algorithm's.
    std::string folder = listPath;
    const std::string layout = GetExtension(folder);
    if (CompareNoCase(layout, ".lst") == 0 || CompareNoCase(layout, ".lft") == 0) {
        ReplaceExtension(folder, "");
    }
    if (IsHashListFileName(folder)) ReplaceExtension(folder, "");
    struct stat info {};
    // "list.md5" names no folder of its own when its title is empty (".md5").
    if (!GetFileName(folder).empty() && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return folder + '/';
    }
    const std::string own = GetFolder(listPath);
    return own.empty() ? std::string("./") : own;
}

}  // namespace velquist
