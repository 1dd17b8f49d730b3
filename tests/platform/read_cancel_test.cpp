#include "platform/read_cancel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "common/scratch_folder.h"
#include "platform/file_reader.h"
#include "platform/read_ahead_reader.h"

namespace velquist {
namespace {

using testing::PatternBytes;
using testing::ScratchFolder;

// Every read waits on a pipe nobody writes to, as a read of /proc/kmsg or of a hung network
// file system waits.
int silentPipe = -1;
std::atomic<int> readsBegun{0};

int PlainOpen(const char* path, int flags) {
    return ::open(path, flags);
}

ssize_t BlockingRead(int /*descriptor*/, void* buffer, size_t length) {
    ++readsBegun;
    return ::read(silentPipe, buffer, length);
}

// On the caller's thread, and on the read-ahead thread of a direct file (where the file system
// allows O_DIRECT) with the caller waiting for its block: the cancel ends the read, the caller
// learns of it, and Close does not wait for a read that never returns.
TEST(ReadCancel, EndsAReadThatBlocksOnEitherThread) {
    ScratchFolder scratch;
    constexpr size_t kSize = 8 * FileReader::kChunkSize;
    const std::string path = scratch.Write("data.bin", PatternBytes(kSize));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    silentPipe = ends[0];
    const FileReaderHooks hooks = {PlainOpen, BlockingRead};
    SetFileReaderHooksForTesting(&hooks);
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "buffered");
        ReadCancel cancel;
        ReadAheadReader reader;
        reader.SetCancel(&cancel);
        ASSERT_EQ(reader.Open(path.c_str(), direct), 0);
        reader.Expect(kSize);
        readsBegun = 0;
        std::thread canceller([&] {
            while (readsBegun == 0) std::this_thread::yield();
            cancel.Cancel();
        });
        const uint8_t* data = nullptr;
        size_t length = 0;
        EXPECT_EQ(reader.ReadChunk(&data, &length), ECANCELED);
        EXPECT_EQ(length, 0u);
        canceller.join();
        reader.Close();
        EXPECT_TRUE(cancel.IsCancelled());
        // Nothing more is read once cancelled.
        ASSERT_EQ(reader.Open(path.c_str(), direct), 0);
        readsBegun = 0;
        EXPECT_EQ(reader.ReadChunk(&data, &length), ECANCELED);
        EXPECT_EQ(readsBegun, 0);
    }
    SetFileReaderHooksForTesting(nullptr);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
}  // namespace velquist
