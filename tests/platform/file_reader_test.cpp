#include "platform/file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/scratch_folder.h"

namespace velquist {
namespace {

using testing::PatternBytes;
using testing::ScratchFolder;

constexpr size_t kChunk = FileReader::kChunkSize;

// Reads to the end with ReadChunk, checking that only the last chunk is short.
std::string ReadAllChunks(FileReader& reader) {
    std::string content;
    for (;;) {
        const uint8_t* data = nullptr;
        size_t length = 0;
        const int error = reader.ReadChunk(&data, &length);
        EXPECT_EQ(error, 0);
        if (error != 0 || length == 0) break;
        content.append(reinterpret_cast<const char*>(data), length);
        if (length < kChunk) {
            EXPECT_EQ(reader.ReadChunk(&data, &length), 0);
            EXPECT_EQ(length, 0u) << "a short chunk before the end of the file";
            break;
        }
    }
    return content;
}

const size_t kSizes[] = {0, 1, 4095, 4096, 4097, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 1234};

TEST(FileReader, ReadsEveryByteInFullChunksWithAndWithoutDirectIo) {
    ScratchFolder scratch;
    FileReader reader;  // one reader for every file, as the hashing loop uses it
    for (bool direct : {false, true}) {
        for (size_t size : kSizes) {
            SCOPED_TRACE(::testing::Message() << "size " << size << " direct " << direct);
            const std::string content = PatternBytes(size, static_cast<uint32_t>(size));
            const std::string path = scratch.Write("data.bin", content);
            ASSERT_EQ(reader.Open(path.c_str(), direct), 0);
            if (!direct) {
                EXPECT_FALSE(reader.IsDirect());
            }
            uint64_t reported = 0;
            ASSERT_EQ(reader.GetSizeAndTime(&reported, nullptr), 0);
            EXPECT_EQ(reported, size);
            EXPECT_TRUE(ReadAllChunks(reader) == content);
        }
    }
}

TEST(FileReader, UnalignedCallerMemoryFallsBackToBufferedReads) {
    ScratchFolder scratch;
    const std::string content = PatternBytes(2 * kChunk + 100);
    const std::string path = scratch.Write("data.bin", content);
    FileReader reader;
    ASSERT_EQ(reader.Open(path.c_str(), true), 0);

    std::vector<char> memory(10001);
    size_t got = 0;
    ASSERT_EQ(reader.Read(memory.data() + 1, 10000, &got), 0);
    ASSERT_EQ(got, 10000u);
    EXPECT_FALSE(reader.IsDirect());
    std::string read(memory.data() + 1, got);
    read += ReadAllChunks(reader);
    EXPECT_TRUE(read == content);
}

TEST(FileReader, RefusesWhatIsNotARegularFile) {
    ScratchFolder scratch;
    const std::string file = scratch.Write("file", "x");
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {(scratch / "missing"), ENOENT},
        {file + "/below", ENOTDIR},
        {scratch.MakeFolder("folder"), EISDIR},
        {scratch.Fifo("fifo"), EINVAL},  // and without waiting for a writer
    };
    FileReader reader;
    for (const Case& c : cases) {
        for (bool direct : {false, true}) {
            EXPECT_EQ(reader.Open(c.path.c_str(), direct), c.error) << c.path;
            EXPECT_FALSE(reader.IsOpen());
            const uint8_t* data = nullptr;
            size_t length = 1;
            EXPECT_EQ(reader.ReadChunk(&data, &length), EBADF);
            EXPECT_EQ(length, 0u);
        }
    }
}

TEST(FileReader, SizeAndTimeAreThoseOfTheOpenFileNow) {
    ScratchFolder scratch;
    const std::string path = scratch.Write("growing", "abc");
    FileReader reader;
    ASSERT_EQ(reader.Open(path.c_str(), false), 0);
    {
        std::FILE* more = std::fopen(path.c_str(), "ab");
        ASSERT_NE(more, nullptr);
        std::fputs("defg", more);
        std::fclose(more);
    }
    testing::SetModifiedTime(path, 1704034800);
    uint64_t size = 0;
    LocalTime time;
    ASSERT_EQ(reader.GetSizeAndTime(&size, &time), 0);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(time.year, 2024);
    EXPECT_EQ(time.month, 1);
    EXPECT_EQ(time.day, 1);
    EXPECT_EQ(time.hour, 0);
}

// System calls that misbehave on purpose, as slow, interrupted or failing devices do.
struct Misbehaviour {
    size_t maxPerRead = 0;  // short reads: at most this many bytes per call (0: no limit)
    bool interruptEveryOther = false;
    bool refuseDirectOpen = false;
    bool refuseDirectRead = false;
    uint64_t failAfter = UINT64_MAX;  // EIO once this many bytes were delivered
};
Misbehaviour misbehaviour;
uint64_t delivered = 0;
unsigned calls = 0;

int HookedOpen(const char* path, int flags) {
    if (misbehaviour.refuseDirectOpen && (flags & O_DIRECT) != 0) {
        errno = EINVAL;
        return -1;
    }
    delivered = 0;
    return ::open(path, flags);
}

ssize_t HookedRead(int fd, void* buffer, size_t length) {
    ++calls;
    if (misbehaviour.interruptEveryOther && calls % 2 == 1) {
        errno = EINTR;
        return -1;
    }
    if (misbehaviour.refuseDirectRead && (fcntl(fd, F_GETFL) & O_DIRECT) != 0) {
        errno = EINVAL;
        return -1;
    }
    if (delivered >= misbehaviour.failAfter) {
        errno = EIO;
        return -1;
    }
    if (misbehaviour.maxPerRead != 0 && length > misbehaviour.maxPerRead) {
        length = misbehaviour.maxPerRead;
    }
    const ssize_t got = ::read(fd, buffer, length);
    if (got > 0) delivered += static_cast<uint64_t>(got);
    return got;
}

class FileReaderWithHooks : public ::testing::Test {
  protected:
    void SetUp() override {
        misbehaviour = Misbehaviour{};
        calls = 0;
        SetFileReaderHooksForTesting(&hooks);
    }
    void TearDown() override { SetFileReaderHooksForTesting(nullptr); }

    FileReaderHooks hooks{HookedOpen, HookedRead};
};

TEST_F(FileReaderWithHooks, InterruptedShortAndRefusedReadsStillDeliverEveryByte) {
    struct Case {
        const char* name;
        Misbehaviour misbehaviour;
    };
    const Case cases[] = {
        {"short unaligned reads", {.maxPerRead = 777}},
        {"short aligned reads", {.maxPerRead = 8192}},
        {"interrupted reads", {.interruptEveryOther = true}},
        {"short and interrupted", {.maxPerRead = 1000, .interruptEveryOther = true}},
        {"direct refused at open", {.refuseDirectOpen = true}},
        {"direct refused at read", {.refuseDirectRead = true}},
    };
    ScratchFolder scratch;
    const std::string content = PatternBytes(3 * kChunk + 4321);
    const std::string path = scratch.Write("data.bin", content);
    FileReader reader;
    for (const Case& c : cases) {
        for (bool direct : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", direct " << direct);
            misbehaviour = c.misbehaviour;
            ASSERT_EQ(reader.Open(path.c_str(), direct), 0);
            if (c.misbehaviour.refuseDirectOpen) {
                EXPECT_FALSE(reader.IsDirect());
            }
            EXPECT_TRUE(ReadAllChunks(reader) == content);
            if (c.misbehaviour.refuseDirectRead) {
                EXPECT_FALSE(reader.IsDirect());
            }
        }
    }
}

TEST_F(FileReaderWithHooks, AReadErrorIsReportedWithItsErrno) {
    ScratchFolder scratch;
    const std::string path = scratch.Write("data.bin", PatternBytes(4 * kChunk));
    misbehaviour.failAfter = kChunk + 100;
    misbehaviour.maxPerRead = 1000;
    FileReader reader;
    ASSERT_EQ(reader.Open(path.c_str(), false), 0);
    const uint8_t* data = nullptr;
    size_t length = 0;
    ASSERT_EQ(reader.ReadChunk(&data, &length), 0);
    EXPECT_EQ(length, kChunk);
    EXPECT_EQ(reader.ReadChunk(&data, &length), EIO);
    EXPECT_EQ(length, 1000u);  // what arrived before the failure is still counted

    std::vector<char> memory(10);
    size_t got = 5;
    EXPECT_EQ(reader.Read(memory.data(), memory.size(), &got), EIO);
    EXPECT_EQ(got, 0u);
}

}  // namespace
}  // namespace velquist
