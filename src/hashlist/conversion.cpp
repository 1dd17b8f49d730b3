#include "hashlist/conversion.h"

#include <cerrno>
#include <numeric>
#include <vector>

#include "settings/app_settings.h"
#include "engine/indexed_entry_list.h"

namespace velquist {

bool ConvertHashList(ErrorRecord& error, AppSettings& settings, const std::string& destination,
                     const std::string& source, ListFormat formats, ListReadError* readError) {
    IndexedEntryList list(2);
    list.settings = &settings;
    list.layout.displaySmallLetter = &settings.DisplaySmallLetter;
    if (!list.Prepare()) {
        if (readError != nullptr) {
            *readError = ListReadError{errno, 0, "no memory for the list"};
        }
        return false;
    }
    if (!LoadHashList(list, source, readError)) return false;

    // Every row in the order read. Selecting them also sizes the writers' columns.
    std::vector<int32_t> everyRow(static_cast<size_t>(list.Count()));
    std::iota(everyRow.begin(), everyRow.end(), 0);
    list.SetSelection(std::move(everyRow));
    return WriteHashLists(
        error, destination, list.Mask(), formats, list,
        [&settings](const std::string& path) { settings.AddOutputHistory(path); });
}

}  // namespace velquist
