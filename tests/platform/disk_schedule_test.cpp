/*
 * Checks that DiskSchedule, given a fake sysfs root, hands out a mutex only for rotating disks,
 * and that partitions share their whole disk's mutex. FakeSysfs builds device folders holding
 * queue/rotational and partition files, then links major:minor names under dev/block to them, as
 * Linux sysfs does. The test asks for locks by device number and compares the returned pointers.
 */
#include "platform/disk_schedule.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "common/scratch_folder.h"

namespace velquist {
namespace {

using testing::ScratchFolder;

// A sysfs of its own: sda spins and has a partition, nvme0n1 does not spin, loop0 says nothing.
class FakeSysfs {
public:
    FakeSysfs() {
        scratch.Write("sys/devices/sda/queue/rotational", "1\n");
        scratch.Write("sys/devices/sda/sda1/partition", "1\n");
        scratch.Write("sys/devices/sda/sda2/partition", "2\n");
        scratch.Write("sys/devices/nvme0n1/queue/rotational", "0\n");
        scratch.Write("sys/devices/nvme0n1/nvme0n1p1/partition", "1\n");
        scratch.MakeFolder("sys/devices/loop0");
        scratch.MakeFolder("sys/dev/block");
        Link("8:0", "sda");
        Link("8:1", "sda/sda1");
        Link("8:2", "sda/sda2");
        Link("259:0", "nvme0n1");
        Link("259:1", "nvme0n1/nvme0n1p1");
        Link("7:0", "loop0");
    }
    std::string Root() const { return scratch / "sys"; }

private:
    void Link(const std::string& number, const std::string& device) {
        // The relative target resolves from sys/dev/block up to sys/devices/<device>, as the real
        // /sys/dev/block links do.
        std::filesystem::create_directory_symlink("../../devices/" + device,
                                                  scratch / ("sys/dev/block/" + number));
    }
    ScratchFolder scratch;
};

TEST(DiskSchedule, OnlyRotatingDisksHaveALockSharedByTheirPartitions) {
    FakeSysfs sysfs;
    DiskSchedule disks(sysfs.Root());
    std::mutex* sda = disks.LockFor(makedev(8, 0));
    ASSERT_NE(sda, nullptr);
    // Pointer equality shows that 8:1, 8:2 and a repeated request all reach the one mutex of disk
    // 8:0.
    EXPECT_EQ(disks.LockFor(makedev(8, 1)), sda);
    EXPECT_EQ(disks.LockFor(makedev(8, 2)), sda);
    EXPECT_EQ(disks.LockFor(makedev(8, 1)), sda) << "asked again";
    struct Case {
        unsigned major;
        unsigned minor;
        const char* what;
    };
    for (const Case& c :
         {Case{259, 0, "solid state"}, Case{259, 1, "its partition"}, Case{7, 0, "no queue to ask"},
          Case{8, 9, "unknown device"}, Case{0, 52, "no block device"}}) {
        // nvme0n1 reports rotational 0, loop0 has no queue folder, 8:9 has no link under
        // dev/block, and major 0 names no block device.
        EXPECT_EQ(disks.LockFor(makedev(c.major, c.minor)), nullptr) << c.what;
    }
}

}  // namespace
}  // namespace velquist
