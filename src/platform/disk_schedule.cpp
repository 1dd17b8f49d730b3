#include "platform/disk_schedule.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace velquist {
namespace {

bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

// The first character of a one-line sysfs file, or 0.
char FirstCharacter(const std::string& path) {
    std::ifstream file(path);
    char c = 0;
    if (!file.get(c)) return 0;
    return c;
}

}  // namespace

DiskSchedule::DiskSchedule(std::string root) : root(std::move(root)) {}

DiskSchedule::~DiskSchedule() = default;

std::string DiskSchedule::RotatingDisk(dev_t device) const {
    // Anonymous devices (major 0: tmpfs, procfs, NFS, FUSE, btrfs subvolumes) have no block
    // device to ask; they count as not rotating.
    if (major(device) == 0) return {};
    char name[64];
    std::snprintf(name, sizeof name, "/dev/block/%u:%u", major(device), minor(device));
    char* resolved = realpath((root + name).c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string folder = resolved;
    std::free(resolved);
    if (Exists(folder + "/partition")) {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) return {};
        folder.resize(slash);
    }
    return FirstCharacter(folder + "/queue/rotational") == '1' ? folder : std::string();
}

std::mutex* DiskSchedule::LockFor(dev_t device) {
    std::lock_guard guard(lock);
    const auto known = devices.find(device);
    if (known != devices.end()) return known->second;
    // Asked under the lock: a few reads of sysfs, once per device and run.
    const std::string disk = RotatingDisk(device);
    std::mutex* result = nullptr;
    if (!disk.empty()) {
        std::unique_ptr<std::mutex>& shared = disks[disk];
        if (!shared) shared = std::make_unique<std::mutex>();
        result = shared.get();
    }
    devices.emplace(device, result);
    return result;
}

}  // namespace velquist
