#include "hashlist/conversion.h"

#include <cerrno>
#include <numeric>
#include <vector>

#include "settings/app_settings.h"
#include "engine/file_entry.h"
#include "engine/indexed_entry_list.h"

namespace velquist {

const char* const kNoSizesToConvert =
    "This list carries no file sizes (GNU, BSD or SFV): it converts only into GNU, BSD or SFV "
    "lists";

bool ConvertHashList(ErrorRecord& error, AppSettings& settings, const std::string& destination,
                     const std::string& source, ListFormat formats, ListReadError* readError,
                     const ListWrittenCallback& written,
                     std::vector<UncarriedName>* uncarried, LineReader::CancelQuery cancelled) {
    IndexedEntryList list(2);
    list.settings = &settings;
    list.layout.displaySmallLetter = &settings.DisplaySmallLetter;
    if (!list.Prepare()) {
        if (readError != nullptr) {
            *readError = ListReadError{errno, 0, "no memory for the list", {}, 0};
        }
        return false;
    }
    if (!LoadHashList(list, source, readError, {}, cancelled)) return false;
    // Sizes that were never there would all be written as 0, and every file would then check as
    // changed.
    constexpr int32_t kRowsCarrySizes = 1;
    if ((list.listFlags & kRowsCarrySizes) == 0 && (formats & kAllListFormats) != 0) {
        error.lastError = EINVAL;
        error.errorText = source + '\n' + kNoSizesToConvert;
        return false;
    }

    // Another tool's list may leave it open which algorithm its digests are, or give a file
    // the digests of only some of its algorithms: written out, the guess or the missing digests
    // would read as facts.
    if (list.candidateAlgorithms != 0) {
        error.lastError = EINVAL;
        error.errorText = source + '\n' +
                          "The algorithm of the digests is not known: neither a tag nor the "
                          "list's name says it, and their length fits several. Name the list "
                          "after its algorithm (such as SHA256SUMS) to convert it";
        return false;
    }
    for (int32_t i = 0; i < list.Count(); ++i) {
        const FileEntry* entry = list.EntryAt(i);
        if (entry->rowAlgorithms != 0 && entry->rowAlgorithms != list.Mask()) {
            error.lastError = EINVAL;
            error.errorText = source + '\n' + "'" + entry->RelativeName() +
                              "' lacks the digest of an algorithm that other files of the list "
                              "have, or has one that is not computed here";
            return false;
        }
    }

    if (uncarried != nullptr) {
        // By position rather than by a walk, which would end the selection the writers walk.
        uncarried->clear();
        for (int32_t i = 0; i < list.Count(); ++i) {
            const FileEntry* entry = list.EntryAt(i);
            if (entry == nullptr) continue;
            const std::string_view name(entry->RelativeName(),
                                        static_cast<size_t>(entry->RelativeNameLength()));
            if (const char* why = WhyListsCannotCarry(name, formats)) {
                uncarried->push_back({std::string(name), why});
            }
        }
    }

    // Every row in the order read. Selecting them also sizes the writers' columns.
    std::vector<int32_t> everyRow(static_cast<size_t>(list.Count()));
    std::iota(everyRow.begin(), everyRow.end(), 0);
    list.SetSelection(std::move(everyRow));
    return WriteHashLists(
        error, destination, list.Mask(), formats, list,
        [&](const std::string& path) {
            if (written) written(path);
        });
}

}  // namespace velquist
