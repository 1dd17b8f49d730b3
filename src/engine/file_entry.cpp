#include "engine/file_entry.h"

namespace velquist {

uint64_t ScaledFraction(uint64_t part, uint64_t whole) {
    // part * 65536 needs 16 bits of headroom. Dropping the same low bits of both keeps the
    // ratio to well within one unit for any part that is not far above whole.
    while (part >= (uint64_t{1} << 47)) {
        part >>= 1;
        whole >>= 1;
    }
    if (whole == 0) return UINT64_MAX;
    return part * kProgressComplete / whole;
}

FileEntry::~FileEntry() {
    delete[] digests;
}

uint64_t FileEntry::Progress() const {
    const uint64_t total = size.load(std::memory_order_relaxed);
    if (total == 0) return kProgressComplete;
    return ScaledFraction(bytesDone.load(std::memory_order_relaxed), total);
}

int32_t FileEntry::DisplayStatus(bool compareMode) const {
    const Verdict verdict = compareStatus.load(std::memory_order_relaxed);
    if (compareMode && verdict != VerdictNone) return verdict;
    return status.load(std::memory_order_relaxed);
}

void FileEntry::AllocateDigests(const DigestLayout* layout) {
    delete[] digests;
    digests = nullptr;
    digestLayout = layout;
    if (layout != nullptr && layout->total > 0) {
        digests = new uint8_t[static_cast<size_t>(layout->total)]();
    }
}

}  // namespace velquist
