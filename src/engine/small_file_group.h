#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "algo/md5_many.h"

namespace velquist {

struct DigestLayout;

// The small files of a batch run whose only algorithm is MD5, gathered and hashed side by side.
//
// An MD5 block is one chain of dependent steps, so a file hashed alone keeps a single lane of
// the vector unit busy and costs more than its open and read together. Gathered, eight or
// sixteen files share every instruction (Md5HashMany). A lane copies each small file in whole
// as it reads it; the digests go into the files' entries when the group is hashed: when it is
// full, and at the latest when it is destroyed, so no file that was ended is left without its
// digest. Memory is kCapacity bytes per lane, however many files there are.
class SmallFileGroup {
public:
    static constexpr size_t kLargestFile = 64 * 1024;
    static constexpr size_t kCapacity = 1024 * 1024;
    static constexpr size_t kMostFiles = 256;

    // Null unless MD5 is the layout's only algorithm and the processor has a kernel for many
    // messages.
    static std::unique_ptr<SmallFileGroup> For(const DigestLayout& layout);

    SmallFileGroup(const Md5ManyKernel& kernel, int32_t digestOffset);
    ~SmallFileGroup();
    SmallFileGroup(const SmallFileGroup&) = delete;
    SmallFileGroup& operator=(const SmallFileGroup&) = delete;

    // Starts gathering a file listed with size bytes; false: it is too large to gather.
    bool Begin(uint64_t size);
    // Adds the next bytes of the file begun. False: the file grew past kLargestFile and is no
    // longer gathered; Gathered() still holds its bytes so far, to be hashed the usual way, and
    // the caller drops it.
    bool Append(const uint8_t* data, size_t length);
    std::span<const uint8_t> Gathered() const;
    // The file begun is complete; its digest goes into the MD5 slot of record.
    void End(uint8_t* record);
    // Forgets the file begun.
    void Drop();
    // Hashes every file ended so far; between files.
    void Hash();
    // Files ended and not hashed yet: 0 once Begin or Hash has hashed them.
    size_t Waiting() const { return files.size(); }

private:
    const Md5ManyKernel& kernel;
    int32_t digestOffset;
    std::vector<uint8_t> buffer;
    size_t used = 0;      // bytes of the ended files
    size_t gathered = 0;  // bytes of the file begun, from used on
    std::vector<Md5Message> files;
};

}  // namespace velquist
