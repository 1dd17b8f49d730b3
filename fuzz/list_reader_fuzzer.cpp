// libFuzzer target for the hash list reader: any bytes must either load as a list whose
// entries are all sound, or fail with the list left empty. Violations trap, so the fuzzer
// reports them as crashes.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/indexed_entry_list.h"
#include "hashlist/list_reader.h"
#include "hashlist/sums_reader.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velquist;
    // One list for the whole run: preparing reserves its address space, and every parse
    // starts by clearing it, which is what reuse must survive.
    static IndexedEntryList* list = [] {
        auto* made = new IndexedEntryList(2);
        Check(made->Prepare());
        return made;
    }();

    ListReadError error;
    errno = 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A name that decides between algorithms of one digest length, so GNU lines of every
    // length get past the algorithm check.
    if (ParseHashList(*list, text, &error, "SHA256SUMS.md5.rmd160")) {
        // Our layouts carry sizes (and time stamps); other tools' files neither.
        const bool ours = list->listFlags == 1 || list->listFlags == 3;
        Check(list->Mask() != 0 && (ours || list->listFlags == kListNamesSomeFiles));
        for (int32_t i = 0; i < list->Count(); ++i) {
            const FileEntry* entry = list->EntryAt(i);
            Check(entry->status == EntryDone && entry->RelativeNameLength() > 0);
            Check(!ours || std::strchr(entry->RelativeName(), '\\') == nullptr);
            Check(list->FindByName(entry->RelativeName()) != nullptr);
            // Every digest of the layout must be renderable from the entry's record.
            char hex[129];
            for (int32_t k = 0; k < list->layout.count; ++k) {
                Check(list->layout.RenderDigestHex(entry->digests, hex, list->layout.ids[k]) > 0);
            }
        }
    } else {
        Check(errno != 0 && error.errorNumber == errno && !error.text.empty());
        Check(list->Count() == 0 && list->Mask() == 0 && list->listFlags == 0);
    }
    return 0;
}
