#include "engine/small_file_group.h"

#include <cstring>

#include "algo/algorithm_set.h"

namespace velquist {

std::unique_ptr<SmallFileGroup> SmallFileGroup::For(const DigestLayout& layout) {
    const Md5ManyKernel* kernel = ChosenMd5ManyKernel();
    if (kernel == nullptr || layout.count != 1 || layout.ids[0] != AlgoMd5) return nullptr;
    return std::make_unique<SmallFileGroup>(*kernel, layout.OffsetOf(AlgoMd5));
}

SmallFileGroup::SmallFileGroup(const Md5ManyKernel& kernel, int32_t digestOffset)
    : kernel(kernel), digestOffset(digestOffset) {}

SmallFileGroup::~SmallFileGroup() {
    Hash();
}

bool SmallFileGroup::Begin(uint64_t size) {
    if (size > kLargestFile) return false;
    // Taken with the first small file: a job of large files never needs it.
    if (buffer.empty()) {
        buffer.resize(kCapacity);
        files.reserve(kMostFiles);
    }
    // Room for the largest file, since a file may grow while it is read.
    if (kCapacity - used < kLargestFile || files.size() == kMostFiles) Hash();
    gathered = 0;
    return true;
}

bool SmallFileGroup::Append(const uint8_t* data, size_t length) {
    if (length > kLargestFile - gathered) return false;
    std::memcpy(buffer.data() + used + gathered, data, length);
    gathered += length;
    return true;
}

std::span<const uint8_t> SmallFileGroup::Gathered() const {
    return {buffer.data() + used, gathered};
}

void SmallFileGroup::End(uint8_t* record) {
    files.push_back({buffer.data() + used, gathered, record + digestOffset});
    used += gathered;
    Drop();
}

void SmallFileGroup::Drop() {
    gathered = 0;
}

void SmallFileGroup::Hash() {
    if (!files.empty()) Md5HashMany(kernel, files);
    files.clear();
    used = 0;
}

}  // namespace velquist
