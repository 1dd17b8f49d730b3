#include "platform/file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/error.h"
#include "platform/read_ahead_reader.h"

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
        {scratch.Fifo("fifo"), kErrorNotRegularFile},  // and without waiting for a writer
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

TEST(FileReader, DataInMemoryTellsCachedFilesFromDirectReads) {
    ScratchFolder scratch;
    // Just written, so in the page cache; small and large files take different looks. The
    // look at a file of one chunk reads it, and the reads after it must give the content once.
    for (const size_t size : {size_t{0}, size_t{100}, kChunk, size_t{3 * 1048576}}) {
        std::string content(size, 'x');
        for (size_t i = 0; i < size; i += 7) content[i] = static_cast<char>('a' + i % 26);
        const std::string path = scratch.Write("f" + std::to_string(size), content);
        FileReader reader;
        ASSERT_EQ(reader.Open(path.c_str(), false), 0);
        EXPECT_TRUE(reader.DataInMemory()) << size;
        const std::string read = ReadAllChunks(reader);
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
        EXPECT_EQ(ReadAllChunks(reader), content) << size << (inCache ? " (cached)" : " (read from disk)");
    }
}

// Files of one folder opened one after another are opened relative to that folder once it has
// come twice in a row: every open must still reach the file its path names, or fail as that
// path would, whichever folders came before.
TEST(FileReader, OpensInARowReachTheFilesTheirPathsName) {
    ScratchFolder scratch;
    for (const char* name : {"d/a", "d/b", "d/c", "e/a", "e/b"}) scratch.Write(name, name);
    const std::string root = scratch / "";
    scratch.Link("lnk", "d");
    struct Case {
        std::string path;
        int error;
        std::string content;
    };
    const Case cases[] = {
        {"d/a", 0, "d/a"},        {"d/b", 0, "d/b"},         {"d/c", 0, "d/c"},
        {"e/a", 0, "e/a"},        {"e/b", 0, "e/b"},         {"d/a", 0, "d/a"},
        {"d/x", ENOENT, ""},      {"d/b", 0, "d/b"},         {"lnk/a", 0, "d/a"},
        {"lnk/c", 0, "d/c"},      {"d//a", 0, "d/a"},        {"d//b", 0, "d/b"},
        {"d/../e/a", 0, "e/a"},   {"d/../e/b", 0, "e/b"},    {"gone/a", ENOENT, ""},
        {"gone/b", ENOENT, ""},   {"d/", EISDIR, ""},        {"d/c", 0, "d/c"},
    };
    FileReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const int error = reader.Open((root + c.path).c_str(), false);
        EXPECT_EQ(error, c.error);
        if (error == 0) {
            EXPECT_EQ(ReadAllChunks(reader), c.content);
        }
    }
    // Relative paths alike.
    char* const before = getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    for (const char* name : {"e/a", "e/b", "d/c"}) {
        EXPECT_EQ(reader.Open(name, false), 0);
        EXPECT_EQ(ReadAllChunks(reader), name);
    }
    EXPECT_EQ(chdir(before), 0);
    std::free(before);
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

// The chunks a reader hands out, read as the hashing loops read: until an error, an empty chunk
// or `wanted` bytes.
struct ChunkStream {
    std::vector<size_t> lengths;
    std::string content;
    int error = 0;

    friend bool operator==(const ChunkStream&, const ChunkStream&) = default;
};

template <typename Reader>
ChunkStream ReadStream(Reader& reader, uint64_t wanted) {
    ChunkStream stream;
    while (stream.content.size() < wanted) {
        const uint8_t* data = nullptr;
        size_t length = 0;
        stream.error = reader.ReadChunk(&data, &length);
        if (stream.error != 0) break;
        stream.lengths.push_back(length);
        if (length == 0) break;
        stream.content.append(reinterpret_cast<const char*>(data), length);
    }
    return stream;
}

// What the reads on the caller's own thread give: the stream read ahead must equal it.
ChunkStream SerialStream(const std::string& path, bool direct, uint64_t wanted) {
    FileReader serial;
    EXPECT_EQ(serial.Open(path.c_str(), direct), 0);
    return ReadStream(serial, wanted);
}

constexpr uint64_t kMiB = 1 << 20;

// Whether the file system takes O_DIRECT for this file; FileReader falls back to buffered reads
// where it does not.
bool OpensDirect(const std::string& path) {
    FileReader probe;
    return probe.Open(path.c_str(), true) == 0 && probe.IsDirect();
}

// System calls that misbehave on purpose, as slow, interrupted or failing devices do.
struct Misbehaviour {
    size_t maxPerRead = 0;  // short reads: at most this many bytes per call (0: no limit)
    bool interruptEveryOther = false;
    bool refuseDirectOpen = false;
    bool refuseDirectRead = false;
    uint64_t failAfter = UINT64_MAX;  // EIO once this many bytes were delivered
    uint64_t badOffset = UINT64_MAX;  // reads stop short of this byte and then fail with EIO
    int slowReadMs = 0;               // every read takes this long, as on a slow device
};
Misbehaviour misbehaviour;
std::atomic<uint64_t> delivered{0};
std::atomic<unsigned> calls{0};
// Set when a read came back to find its descriptor closed under it.
std::atomic<bool> readOnClosedDescriptor{false};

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
    if (misbehaviour.badOffset != UINT64_MAX) {
        if (delivered >= misbehaviour.badOffset) {
            errno = EIO;
            return -1;
        }
        length = std::min<size_t>(length, misbehaviour.badOffset - delivered);
    }
    if (misbehaviour.maxPerRead != 0 && length > misbehaviour.maxPerRead) {
        length = misbehaviour.maxPerRead;
    }
    if (misbehaviour.slowReadMs != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(misbehaviour.slowReadMs));
    }
    const ssize_t got = ::read(fd, buffer, length);
    if (got < 0 && errno == EBADF) readOnClosedDescriptor = true;
    if (got > 0) delivered += static_cast<uint64_t>(got);
    return got;
}

class FileReaderWithHooks : public ::testing::Test {
protected:
    void SetUp() override {
        misbehaviour = Misbehaviour{};
        calls = 0;
        readOnClosedDescriptor = false;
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

namespace velquist {
namespace {

// Buffered files from kBufferedMinimum on are read in large calls on the caller's thread, direct
// files of more than a chunk on the thread; either way the caller sees the serial chunk stream.
TEST_F(FileReaderWithHooks, ReadAheadHandsOutTheChunksOfSerialReadsInLargeCalls) {
    struct Case {
        const char* name;
        uint64_t onDisk;
        uint64_t expected;  // the size the caller measured, and reads up to
        bool largeCalls;    // buffered; direct files of this size are all read ahead
    };
    const Case cases[] = {
        {"small file", ReadAheadReader::kBufferedMinimum - 1, ReadAheadReader::kBufferedMinimum - 1,
         false},
        {"just large enough", ReadAheadReader::kBufferedMinimum, ReadAheadReader::kBufferedMinimum,
         true},
        {"two MiB and a few bytes", 2 * kMiB + 5, 2 * kMiB + 5, true},
        {"many turns of the ring", 9 * kMiB + 1234, 9 * kMiB + 1234, true},
        {"grown since measured", 3 * kMiB, kMiB + 1, true},
        {"shrunk since measured", kMiB + kMiB / 2 + 10, 4 * kMiB, true},
    };
    ScratchFolder scratch;
    ReadAheadReader reader;  // one reader for every file, as the hashing loop uses it
    for (const Case& c : cases) {
        const std::string path =
            scratch.Write("data.bin", PatternBytes(c.onDisk, static_cast<uint32_t>(c.onDisk)));
        for (bool direct : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", direct " << direct);
            const ChunkStream serial = SerialStream(path, direct, c.expected);
            // The file system may refuse O_DIRECT; the file is then read as a buffered one.
            const bool directFile = direct && OpensDirect(path);
            ASSERT_EQ(reader.Open(path.c_str(), direct), 0);
            calls = 0;
            reader.Expect(c.expected);
            EXPECT_EQ(reader.IsReadingAhead(), directFile);
            const ChunkStream ahead = ReadStream(reader, c.expected);
            reader.Close();
            EXPECT_TRUE(ahead == serial);
            EXPECT_EQ(ahead.error, 0);
            EXPECT_GE(ahead.content.size(), std::min(c.expected, c.onDisk));
            const uint64_t read = ahead.content.size();
            if (directFile || c.largeCalls) {
                // A call per kBufferedReadSize or more, the end of the file and the check for
                // growth past the plan.
                EXPECT_LE(calls, read / ReadAheadReader::kBufferedReadSize + 3);
            } else {
                EXPECT_GE(calls, read / kChunk);
            }
        }
    }
}

TEST_F(FileReaderWithHooks, ReadAheadFailsAndRecoversWhereSerialReadsDo) {
    struct Case {
        const char* name;
        Misbehaviour misbehaviour;
    };
    const Case cases[] = {
        {"short unaligned reads", {.maxPerRead = 777}},
        {"interrupted reads", {.interruptEveryOther = true}},
        {"direct refused at read", {.refuseDirectRead = true}},
        {"bad byte in the first read", {.badOffset = kChunk + 100}},
        {"bad byte right after a read", {.badOffset = ReadAheadReader::kBufferedReadSize}},
        {"bad byte after short reads", {.maxPerRead = 1000, .badOffset = 700 * 1024}},
    };
    ScratchFolder scratch;
    const uint64_t size = 3 * kMiB + 4321;
    const std::string path = scratch.Write("data.bin", PatternBytes(size));
    ReadAheadReader reader;
    for (const Case& c : cases) {
        for (bool direct : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", direct " << direct);
            misbehaviour = c.misbehaviour;
            const ChunkStream serial = SerialStream(path, direct, size);
            // Buffered files are read in large calls on this thread, direct ones on the other.
            const bool directFile = direct && OpensDirect(path);
            ASSERT_EQ(reader.Open(path.c_str(), direct), 0);
            reader.Expect(size);
            EXPECT_EQ(reader.IsReadingAhead(), directFile);
            const ChunkStream ahead = ReadStream(reader, size);
            reader.Close();
            EXPECT_EQ(ahead.error, serial.error);
            EXPECT_EQ(ahead.lengths, serial.lengths);
            EXPECT_TRUE(ahead.content == serial.content);
            if (c.misbehaviour.badOffset != UINT64_MAX) {
                EXPECT_EQ(ahead.error, EIO);
            }
        }
    }
}

TEST_F(FileReaderWithHooks, ReadAheadStaysWithinTheExpectedSizeAndTheRing) {
    ScratchFolder scratch;
    const std::string path = scratch.Write("data.bin", PatternBytes(8 * kMiB));
    ReadAheadReader reader;

    // A file that grew after it was measured is read only up to the chunk that holds the last
    // measured byte, however far it goes on.
    const uint64_t measured = kMiB + 1;
    for (bool direct : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "direct " << direct);
        ASSERT_EQ(reader.Open(path.c_str(), direct), 0);
        reader.Expect(measured);
        EXPECT_EQ(ReadStream(reader, measured).content.size(), kMiB + kChunk);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(delivered, kMiB + kChunk);
        reader.Close();
    }

    // A caller that stops taking chunks (a paused job) stops the reading once the ring is full.
    if (!OpensDirect(path)) GTEST_SKIP() << "the file system refuses O_DIRECT";
    ASSERT_EQ(reader.Open(path.c_str(), true), 0);
    reader.Expect(8 * kMiB);
    EXPECT_TRUE(reader.IsReadingAhead());
    uint64_t ring = 0;
    size_t call = ReadAheadReader::kBufferedReadSize;  // the calls grow to kBlockSize
    for (int i = 0; i < ReadAheadReader::kBlockCount; ++i) {
        ring += call;
        call = std::min(2 * call, ReadAheadReader::kBlockSize);
    }
    EXPECT_EQ(ReadStream(reader, 1).content.size(), kChunk);
    for (int i = 0; i < 5000 && delivered < ring; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(delivered, ring);
    reader.Close();
}

TEST_F(FileReaderWithHooks, CloseMidFileLeavesTheNextFileClean) {
    ScratchFolder scratch;
    const std::string first = scratch.Write("first.bin", PatternBytes(4 * kMiB, 1));
    const std::string second = scratch.Write("second.bin", PatternBytes(2 * kMiB + 5, 2));
    misbehaviour.slowReadMs = 20;
    ReadAheadReader reader;
    for (bool direct : {false, true}) {
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(::testing::Message()
                         << "direct " << direct << (pass == 0 ? ", first run" : ", after Release"));
            ASSERT_EQ(reader.Open(first.c_str(), direct), 0);
            reader.Expect(4 * kMiB);
            EXPECT_EQ(ReadStream(reader, 1).content.size(), kChunk);
            // On the thread, while it sits in its next read: the descriptor must outlive it.
            reader.Close();
            EXPECT_FALSE(reader.IsOpen());
            EXPECT_FALSE(readOnClosedDescriptor);

            // The next file starts clean, whatever the first one left behind.
            ASSERT_EQ(reader.Open(second.c_str(), direct), 0);
            reader.Expect(2 * kMiB + 5);
            EXPECT_TRUE(ReadStream(reader, UINT64_MAX).content == PatternBytes(2 * kMiB + 5, 2));
            reader.Release();
        }
    }
    EXPECT_FALSE(readOnClosedDescriptor);
}

}  // namespace
}  // namespace velquist
