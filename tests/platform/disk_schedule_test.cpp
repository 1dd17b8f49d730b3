#include "platform/disk_schedule.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/scratch_folder.h"
#include "platform/file_reader.h"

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
        EXPECT_EQ(disks.LockFor(makedev(c.major, c.minor)), nullptr) << c.what;
    }
}

// True when the kernel says every page of the file is in the page cache. Mapping it and asking
// touches no page.
bool KernelHasItAll(int descriptor, size_t size) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
    if (map == MAP_FAILED) return true;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::string pages((size + page - 1) / page, '\0');
    const bool asked =
        mincore(map, size, reinterpret_cast<unsigned char*>(pages.data())) == 0;
    munmap(map, size);
    if (!asked) return true;
    for (const char state : pages) {
        if ((state & 1) == 0) return false;
    }
    return true;
}

// The open file's content to its end; what was read before a failing read.
std::string ReadAll(FileReader& reader) {
    std::string read;
    for (;;) {
        const uint8_t* data = nullptr;
        size_t length = 0;
        const int error = reader.ReadChunk(&data, &length);
        EXPECT_EQ(error, 0);
        if (error != 0 || length == 0) return read;
        read.append(reinterpret_cast<const char*>(data), length);
    }
}

TEST(FileReader, DataInMemoryTellsCachedFilesFromDirectReads) {
    ScratchFolder scratch;
    // Just written, so in the page cache; small and large files take different looks. The
    // look at a file of one chunk reads it, and the reads after it must give the content once.
    constexpr size_t kChunk = FileReader::kChunkSize;
    for (const size_t size : {size_t{0}, size_t{100}, kChunk, size_t{3 * 1048576}}) {
        std::string content(size, 'x');
        for (size_t i = 0; i < size; i += 7) content[i] = static_cast<char>('a' + i % 26);
        const std::string path = scratch.Write("f" + std::to_string(size), content);
        FileReader reader;
        ASSERT_EQ(reader.Open(path.c_str(), false), 0);
        EXPECT_TRUE(reader.DataInMemory()) << size;
        const std::string read = ReadAll(reader);
        EXPECT_EQ(read, content) << size;
        EXPECT_EQ(reader.CheckUnchanged(read.size()), 0) << size;
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(reader.Device(), status.st_dev);
        FileReader direct;
        ASSERT_EQ(direct.Open(path.c_str(), true), 0);
        if (direct.IsDirect() && size > 0) {
            EXPECT_FALSE(direct.DataInMemory()) << size;
        }
        reader.Close();

        // Written out and dropped from the cache, the data would have to come from the disk.
        // (A file system in memory keeps it whatever it is told.)
        const int descriptor = open(path.c_str(), O_RDONLY);
        ASSERT_GE(descriptor, 0);
        struct statfs system {};
        const bool inMemory = fstatfs(descriptor, &system) == 0 && system.f_type == TMPFS_MAGIC;
        fsync(descriptor);
        // The kernel may keep pages it was asked to drop (some wait in a processor's list of
        // new pages for a while): ask again, and judge the reader by what the kernel then says.
        bool dropped = false;
        for (int attempt = 0; attempt < 50 && !dropped && size > 0; ++attempt) {
            if (attempt > 0) usleep(10000);
            posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
            dropped = !KernelHasItAll(descriptor, size);
        }
        close(descriptor);
        if (size == 0 || inMemory) continue;
        ASSERT_EQ(reader.Open(path.c_str(), false), 0);
        const bool inCache = reader.DataInMemory();
        // A file of one chunk is looked at by a read that must not wait; a disk that answers
        // at once (this machine's virtual one can) lets it succeed, which is no wait either.
        if (size > kChunk) {
            EXPECT_EQ(inCache, !dropped) << size;
        }
        EXPECT_EQ(ReadAll(reader), content) << size << (inCache ? " (cached)" : " (read from disk)");
    }
}

}  // namespace
}  // namespace velquist
