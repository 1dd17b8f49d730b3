// One reader serves every file of a run and keeps a little state to spare system calls (the last
// file system it asked about, the end it met, O_NONBLOCK from the open). None of it may change
// what is read, nor leak into the next file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/error.h"
#include "platform/file_reader.h"

namespace velquist {
namespace {

using testing::ScratchFolder;

struct Target {
    std::string path;
    bool pseudo;
};

// Reads the open file to its end; its bytes, or "" after a failure (then marked in *failed).
std::string ReadToEnd(FileReader& reader, bool* failed) {
    std::string content;
    for (;;) {
        const uint8_t* data = nullptr;
        size_t length = 0;
        if (reader.ReadChunk(&data, &length) != 0) {
            *failed = true;
            return "";
        }
        if (length == 0) return content;
        content.append(reinterpret_cast<const char*>(data), length);
    }
}

TEST(FileReaderState, EachFileIsJudgedByItsOwnFileSystem) {
    ScratchFolder scratch;
    const std::string disk = scratch.Write("disk.txt", "on a real file system\n");
    std::vector<Target> targets = {
        {"/proc/self/status", true},
        {disk, false},
        {"/proc/self/status", true},
        {"/proc/self/status", true},  // the remembered answer, asked again
        {disk, false},
    };
    // A file in memory has no block device either, as the made-up ones have not: it must still
    // be told apart from them.
    std::string memory;
    if (access("/dev/shm", W_OK) == 0) {
        memory = "/dev/shm/velquist-reuse-" + std::to_string(getpid());
        if (std::FILE* file = std::fopen(memory.c_str(), "w")) {
            std::fputs("in memory\n", file);
            std::fclose(file);
            targets.insert(targets.begin() + 1, {memory, false});
            targets.push_back({"/proc/self/status", true});
            targets.push_back({memory, false});
        }
    }

    FileReader reader;
    for (const Target& target : targets) {
        SCOPED_TRACE(target.path);
        ASSERT_EQ(reader.Open(target.path.c_str(), false), 0);
        EXPECT_EQ(reader.IsPseudoFile(), target.pseudo);
        bool failed = false;
        const std::string content = ReadToEnd(reader, &failed);
        EXPECT_FALSE(failed);
        // /proc says 0 bytes and holds more; every file here holds something.
        EXPECT_FALSE(content.empty());
        EXPECT_EQ(reader.CheckUnchanged(content.size()), 0);
        reader.Close();
    }
    if (!memory.empty()) unlink(memory.c_str());
}

TEST(FileReaderState, GrowthAfterTheEndWasReadIsAChange) {
    ScratchFolder scratch;
    const std::string path = scratch.Write("growing.txt", "abc");
    FileReader reader;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The second round opens the grown file afresh: what the first met is forgotten.
        ASSERT_EQ(reader.Open(path.c_str(), false), 0);
        bool failed = false;
        const std::string content = ReadToEnd(reader, &failed);
        ASSERT_FALSE(failed);
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(content.size(), static_cast<size_t>(status.st_size));
        EXPECT_EQ(reader.CheckUnchanged(content.size()), 0);

        std::FILE* more = std::fopen(path.c_str(), "ab");
        ASSERT_NE(more, nullptr);
        std::fputs("defg", more);
        std::fclose(more);
        const uint8_t* data = nullptr;
        size_t length = 1;
        EXPECT_EQ(reader.ReadChunk(&data, &length), 0);
        EXPECT_EQ(reader.CheckUnchanged(content.size() + length), kErrorChangedWhileRead);
        reader.Close();
    }
}

// A file system that honours O_NONBLOCK on regular files: every read of a non-blocking
// descriptor says EAGAIN.
ssize_t ReadRefusingNonBlocking(int descriptor, void* buffer, size_t length) {
    if ((fcntl(descriptor, F_GETFL) & O_NONBLOCK) != 0) {
        errno = EAGAIN;
        return -1;
    }
    return ::read(descriptor, buffer, length);
}

TEST(FileReaderState, AFileSystemThatWouldRatherNotWaitIsWaitedFor) {
    ScratchFolder scratch;
    const std::string content = testing::PatternBytes(3 * FileReader::kChunkSize + 17);
    const std::string path = scratch.Write("data.bin", content);
    const FileReaderHooks hooks{[](const char* file, int flags) { return ::open(file, flags); },
                                ReadRefusingNonBlocking};
    SetFileReaderHooksForTesting(&hooks);
    FileReader reader;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(reader.Open(path.c_str(), false), 0);
        bool failed = false;
        EXPECT_TRUE(ReadToEnd(reader, &failed) == content);
        EXPECT_FALSE(failed);
        EXPECT_EQ(reader.CheckUnchanged(content.size()), 0);
        reader.Close();
    }
    SetFileReaderHooksForTesting(nullptr);
}

}  // namespace
}  // namespace velquist
