#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velquist {

// Which files may be read side by side. A rotating disk reads several files at once only by
// seeking between them, which costs far more than the parallel hashing gains, so the readers
// of one such disk take turns through its lock; every other device (solid state, network and
// virtual file systems, anything unknown) has none and is read in parallel.
//
// The disk of a file system is found through sysfs: /sys/dev/block/<major>:<minor> is the
// block device, a partition's parent folder is its disk, and the disk's queue/rotational says
// whether it spins. Answers are kept per device number for the life of the object (one hashing
// run), so a tree of many files asks sysfs once. Two partitions of one disk share its lock.
// Safe to call from any thread.
class DiskSchedule {
public:
    // root is where sysfs is mounted; tests point it at a folder of their own.
    explicit DiskSchedule(std::string root = "/sys");
    ~DiskSchedule();
    DiskSchedule(const DiskSchedule&) = delete;
    DiskSchedule& operator=(const DiskSchedule&) = delete;

    // The lock readers of a file on device share, or null when the device does not rotate.
    std::mutex* LockFor(dev_t device);

private:
    // The disk's sysfs folder when it rotates, else empty.
    std::string RotatingDisk(dev_t device) const;

    const std::string root;
    std::mutex lock;
    std::map<dev_t, std::mutex*> devices;                      // null: not rotating
    std::map<std::string, std::unique_ptr<std::mutex>> disks;  // by the disk's sysfs folder
};

}  // namespace velquist
