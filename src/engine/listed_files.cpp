#include "engine/listed_files.h"

#include <sys/stat.h>

#include <cstring>

namespace velquist {

void ListedFiles::Reset(const std::vector<std::string>& excludedPaths, bool trackRepeats) {
    excluded.clear();
    admitted.clear();
    this->trackRepeats = trackRepeats;
    for (const std::string& path : excludedPaths) {
        struct stat status;
        if (stat(path.c_str(), &status) == 0) excluded.insert({status.st_dev, status.st_ino});
    }
}

std::vector<uint64_t> ListedFiles::ExcludedInodes() const {
    std::vector<uint64_t> inodes;
    for (const Identity& file : excluded) inodes.push_back(file.inode);
    return inodes;
}

ListedFiles::Admission ListedFiles::Admit(uint64_t device, uint64_t inode,
                                          std::string_view relativeName) {
    if (device == 0 && inode == 0) return Admission::Listed;
    if (!excluded.empty() && excluded.contains({device, inode})) return Admission::Excluded;
    if (!trackRepeats) return Admission::Listed;
    std::string key(2 * sizeof(uint64_t) + relativeName.size(), '\0');
    std::memcpy(key.data(), &device, sizeof device);
    std::memcpy(key.data() + sizeof device, &inode, sizeof inode);
    std::memcpy(key.data() + 2 * sizeof device, relativeName.data(), relativeName.size());
    return admitted.insert(std::move(key)).second ? Admission::Listed : Admission::Repeat;
}

}  // namespace velquist
