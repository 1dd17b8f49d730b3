#include "platform/file_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "common/scratch_folder.h"

namespace velquist {
namespace {

using testing::Calendar;
using testing::ScratchFolder;
using testing::SetModifiedTime;

// The tests run with TZ=Asia/Tokyo (UTC+9, no daylight saving since 1951), so every expected
// value is nine hours ahead of UTC.
TEST(ToLocalTime, ConvertsToTheLocalCalendar) {
    struct Case {
        time_t seconds;
        LocalTime expected;
    };
    const Case cases[] = {
        {0, Calendar(1970, 1, 1, 9, 0, 0)},
        {-1, Calendar(1970, 1, 1, 8, 59, 59)},
        {1704034799, Calendar(2023, 12, 31, 23, 59, 59)},  // the day and year turn locally
        {1704034800, Calendar(2024, 1, 1, 0, 0, 0)},       // while UTC is still in 2023
        {1709132400, Calendar(2024, 2, 29, 0, 0, 0)},
        {951750000, Calendar(2000, 2, 29, 0, 0, 0)},
        {2147483648, Calendar(2038, 1, 19, 12, 14, 8)},  // past the 32-bit time_t limit
    };
    for (const Case& c : cases) {
        LocalTime time = Calendar(1, 1, 1, 1, 1, 1);
        time.dayOfWeek = 3;
        time.milliseconds = 999;
        ASSERT_EQ(ToLocalTime(c.seconds, &time), 0) << c.seconds;
        EXPECT_EQ(time, c.expected) << c.seconds;  // day of week and milliseconds come back 0
    }
}

TEST(ToLocalTime, YearsTheFieldsCannotHoldAreRefused) {
    const time_t year70000 = 2147000000000;
    for (time_t seconds : {year70000, -year70000, INT64_MAX}) {
        LocalTime time;
        EXPECT_EQ(ToLocalTime(seconds, &time), EOVERFLOW) << seconds;
    }
}

TEST(GetFileInfo, DescribesEachKindOfPath) {
    ScratchFolder scratch;
    const std::string file = scratch.Write("file.bin", std::string(1234, 'x'));
    // Sub-second parts must neither round the second up nor show as milliseconds.
    SetModifiedTime(file, 1709132400 + 59, 999999999);
    const std::string folder = scratch.MakeFolder("folder");
    SetModifiedTime(folder, 1704034800);
    const std::string fileLink = scratch.Link("file-link", file);
    SetModifiedTime(fileLink, 0, 0, /*noFollow=*/true);
    const std::string folderLink = scratch.Link("folder-link", folder);
    const std::string fifo = scratch.Fifo("fifo");

    // Sparse, so a size beyond 32 bits costs no disk.
    const std::string large = (scratch / "large.bin");
    {
        const int fd = open(large.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
        close(fd);
    }

    struct Case {
        std::string path;
        int error;
        FileKind kind;
        uint64_t size;
        LocalTime time;
    };
    const LocalTime fileTime = Calendar(2024, 2, 29, 0, 0, 59);
    const Case cases[] = {
        {file, 0, FileKind::File, 1234, fileTime},
        {fileLink, 0, FileKind::File, 1234, fileTime},  // the target's time, not the link's
        {folder, 0, FileKind::Folder, 0, Calendar(2024, 1, 1, 0, 0, 0)},
        {folderLink, 0, FileKind::Folder, 0, Calendar(2024, 1, 1, 0, 0, 0)},
        {large, 0, FileKind::File, 5ULL << 30, {}},
        {fifo, 0, FileKind::Special, 0, {}},
        {(scratch / "missing"), ENOENT, {}, 0, {}},
        {file + "/below-a-file", ENOTDIR, {}, 0, {}},
    };
    for (const Case& c : cases) {
        uint64_t size = 77;
        LocalTime time;
        FileKind kind = FileKind::FolderLink;
        ASSERT_EQ(GetFileInfo(c.path.c_str(), &size, &time, &kind), c.error) << c.path;
        EXPECT_EQ(PathIsFolder(c.path.c_str()), c.error == 0 && c.kind == FileKind::Folder)
            << c.path;
        if (c.error != 0) continue;
        EXPECT_EQ(kind, c.kind) << c.path;
        EXPECT_EQ(size, c.size) << c.path;
        if (c.time.year != 0) {
            EXPECT_EQ(time, c.time) << c.path;
        }
    }
    // Every out-parameter is optional.
    EXPECT_EQ(GetFileInfo(file.c_str(), nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace velquist
