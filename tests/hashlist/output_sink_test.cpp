#include "hashlist/output_sink.h"
#include "platform/error.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"
#include "hashlist/clipboard_double.h"
#include "platform/virtual_memory.h"

namespace velquist {
namespace {

using testing::ClipboardDouble;
using testing::CountItems;
using testing::PatternBytes;
using testing::ReadText;
using testing::ScratchFolder;
using testing::WriteText;

constexpr size_t kMiB = FileSink::kStagingSize;

// Records every piece the sink sends to the file, and can make the n-th one fail.
class WatchedFileSink : public FileSink {
public:
    std::vector<size_t> pieces;
    size_t failAt = SIZE_MAX;  // index of the piece that fails
    int failWith = ENOSPC;

protected:
    int WriteOut(int fd, const char* data, size_t length) override {
        if (pieces.size() == failAt) {
            pieces.push_back(length);
            return failWith;
        }
        pieces.push_back(length);
        return FileSink::WriteOut(fd, data, length);
    }
};

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

struct WritePatternCase {
    const char* what;
    std::vector<size_t> writes;
    std::vector<size_t> pieces;  // what reaches the file, the final flush included
};

TEST(FileSink, WritesWholeMebibytesUntilTheFinalFlush) {
    const std::vector<WritePatternCase> cases = {
        {"exactly 1 MiB goes straight out, the flush has nothing", {kMiB}, {kMiB}},
        {"two of 768 KiB: one full buffer, then the rest",
         {768 * 1024, 768 * 1024},
         {kMiB, 512 * 1024}},
        {"a large write completes the buffer, whole MiB bypass it, the tail waits",
         {100, 3 * kMiB + 5},
         {kMiB, 2 * kMiB, 105}},
        {"many rows", std::vector<size_t>(20000, 100), {kMiB, 2000000 - kMiB}},
        {"a write that exactly fills the buffer", {10, kMiB - 10, 7}, {kMiB, 7}},
        {"nothing at all", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string path = scratch / "list.txt";
        size_t total = 0;
        for (size_t n : c.writes) total += n;
        const std::string text = PatternBytes(total);

        WatchedFileSink sink;
        ASSERT_TRUE(sink.Open(path));
        size_t at = 0;
        for (size_t n : c.writes) {
            ASSERT_TRUE(sink.Write(text.data() + at, n));
            at += n;
        }
        ASSERT_TRUE(sink.Flush());
        EXPECT_EQ(sink.pieces, c.pieces);
        EXPECT_EQ(ReadText(path), text);
        EXPECT_EQ(CountItems(scratch.path), 1u);
    }
}

TEST(FileSink, CreatesMissingFoldersAndReplacesAFileKeepingItsMode) {
    ScratchFolder scratch;
    const std::string path = scratch / "a/b/c/list.crc32";
    {
        FileSink sink;
        ASSERT_TRUE(sink.Open(path)) << sink.Error();
        ASSERT_TRUE(sink.Write("first", 5));
        ASSERT_TRUE(sink.Flush());
    }
    EXPECT_EQ(ReadText(path), "first");

    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    {
        FileSink sink;
        ASSERT_TRUE(sink.Open(path));
        ASSERT_TRUE(sink.Write("second", 6));
        EXPECT_EQ(ReadText(path), "first") << "the target changes only at the end";
        ASSERT_TRUE(sink.Flush());
    }
    EXPECT_EQ(ReadText(path), "second");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(CountItems(scratch / "a/b/c"), 1u);
}

TEST(FileSink, AnUnfinishedOrFailedWriteLeavesTheOldListAndNoTemporary) {
    struct Case {
        const char* what;
        size_t failAt;  // piece that fails; SIZE_MAX: none, the writer just stops early
        bool flush;
    };
    const Case cases[] = {
        {"a full buffer fails", 1, false},
        {"the final flush fails", 2, true},
        {"the writer stops without flushing", SIZE_MAX, false},
    };
    const std::string text = PatternBytes(2 * kMiB + 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string path = scratch / "list.md5";
        WriteText(path, "old list");
        {
            WatchedFileSink sink;
            sink.failAt = c.failAt;
            ASSERT_TRUE(sink.Open(path));
            bool ok = true;
            for (size_t at = 0; ok && at < text.size(); at += 100000) {
                ok = sink.Write(text.data() + at, std::min<size_t>(100000, text.size() - at));
            }
            if (c.failAt == 1) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(sink.Error(), ENOSPC);
                EXPECT_FALSE(sink.Write("x", 1)) << "a failed sink stays failed";
                EXPECT_FALSE(sink.Flush()) << "and never delivers";
            }
            if (c.flush) {
                EXPECT_TRUE(ok);
                EXPECT_FALSE(sink.Flush());
                EXPECT_EQ(sink.Error(), ENOSPC);
            }
            // The temporary file lives until the sink is flushed, closed or destroyed.
            EXPECT_EQ(CountItems(scratch.path), c.failAt == SIZE_MAX ? 2u : 1u);
        }
        EXPECT_EQ(ReadText(path), "old list");
        EXPECT_EQ(CountItems(scratch.path), 1u);
    }
}

// A real file-size limit (which also binds root) in a child process: the kernel refuses the
// write part way through.
TEST(FileSink, AFileSizeLimitLeavesTheOldListIntact) {
    ScratchFolder scratch;
    const std::string path = scratch / "list.sha1";
    WriteText(path, "old list");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kMiB + kMiB / 2, kMiB + kMiB / 2};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        const int code = [&] {
            const std::string text(3 * kMiB, 'x');
            FileSink sink;
            if (!sink.Open(path)) return 101;
            if (sink.Write(text.data(), text.size())) return 102;
            return sink.Error() == EFBIG ? 0 : 103;
        }();
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(path), "old list");
    EXPECT_EQ(CountItems(scratch.path), 1u);
}

TEST(FileSink, OpenFailsCleanly) {
    ScratchFolder scratch;
    WriteText(scratch / "file", "x");
    scratch.MakeFolder("folder");
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {scratch / "file/list.md5", ENOTDIR},  // a file where a folder should be
        {scratch / "folder", EISDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FileSink sink;
        EXPECT_FALSE(sink.Open(c.path));
        EXPECT_EQ(sink.Error(), c.error);
        EXPECT_FALSE(sink.Write("x", 1));
    }
    EXPECT_EQ(CountItems(scratch.path), 2u);
}

// The user's own link in the user's own folder is written through; a pipe or device would
// block the open or is no list, and is refused before anything is opened.
TEST(FileSink, WritesThroughTheUsersOwnLinksAndRefusesPipes) {
    ScratchFolder scratch;
    scratch.Write("real/list.md5", "old");
    const std::string link = scratch.Link("link.md5", "real/list.md5");
    {
        FileSink sink;
        ASSERT_TRUE(sink.Open(link));
        ASSERT_TRUE(sink.Write("new", 3));
        ASSERT_TRUE(sink.Flush());
    }
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadText(scratch / "real/list.md5"), "new");

    const std::string fifo = scratch.Fifo("pipe");
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        FileSink sink;
        EXPECT_FALSE(sink.Open(path));
        EXPECT_EQ(sink.Error(), kErrorNotRegularFile);
    }
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A dangling link of the user's own leads into a folder that does not exist: no folder is
    // made through it.
    const std::string dangling = scratch.Link("dangling.md5", "nowhere/new/list.md5");
    FileSink sink;
    EXPECT_FALSE(sink.Open(dangling));
    EXPECT_EQ(sink.Error(), ENOENT);
    EXPECT_FALSE(std::filesystem::exists(scratch / "nowhere"));
}

// The lists of one job: complete files wait in the batch, and only a commit changes a target.
// A batch dropped without one takes its temporary files and the folders made for them away; a
// rename that fails part way (the target became a folder) puts back what was replaced before it.
TEST(FileBatch, TargetsChangeAllTogetherOrNotAtAll) {
    enum class End { Commit, Drop, RenameFails };
    for (const End end : {End::Commit, End::Drop, End::RenameFails}) {
        SCOPED_TRACE(int(end));
        ScratchFolder scratch;
        WriteText(scratch / "a.md5", "old a");
        const std::vector<std::string> paths = {scratch / "a.md5", scratch / "new/b.md5",
                                                scratch / "c.md5"};
        std::string failed;
        int result = 0;
        {
            FileBatch batch;
            for (const std::string& path : paths) {
                FileSink sink(batch);
                ASSERT_TRUE(sink.Open(path));
                ASSERT_TRUE(sink.Write("new", 3));
                ASSERT_TRUE(sink.Flush());
            }
            EXPECT_EQ(batch.Count(), 3u);
            EXPECT_EQ(ReadText(paths[0]), "old a") << "replaced before the commit";
            if (end == End::RenameFails) scratch.Write("c.md5/inside", "x");
            if (end != End::Drop) result = batch.Commit(failed);
        }
        if (end == End::Commit) {
            EXPECT_EQ(result, 0);
            for (const std::string& path : paths) EXPECT_EQ(ReadText(path), "new");
            EXPECT_EQ(CountItems(scratch.path), 3u);
            continue;
        }
        EXPECT_EQ(ReadText(paths[0]), "old a");
        EXPECT_FALSE(std::filesystem::exists(scratch / "new")) << "the folder made stayed";
        if (end == End::RenameFails) {
            EXPECT_EQ(result, EISDIR);
            EXPECT_EQ(failed, paths[2]);
            EXPECT_EQ(CountItems(scratch.path), 2u) << "a temporary or backup file stayed";
        } else {
            EXPECT_EQ(CountItems(scratch.path), 1u) << "a temporary file stayed";
        }
    }
}

TEST(ClipboardSink, OnlyAFlushedTextReachesTheClipboard) {
    ClipboardDouble clipboard;
    {
        ClipboardSink sink;
        ASSERT_TRUE(sink.Open("ignored"));
        ASSERT_TRUE(sink.Write("abc", 3));
        ASSERT_TRUE(sink.Write("", 0));
        ASSERT_TRUE(sink.Write("def", 3));
        ASSERT_TRUE(sink.Flush());
        EXPECT_TRUE(clipboard.texts.empty()) << "the text goes over when the sink closes";
    }
    {
        ClipboardSink sink;
        ASSERT_TRUE(sink.Open(""));
        ASSERT_TRUE(sink.Flush());
    }
    {
        ClipboardSink sink;
        ASSERT_TRUE(sink.Open(""));
        ASSERT_TRUE(sink.Write("never flushed", 13));
    }
    EXPECT_EQ(clipboard.texts, (std::vector<std::string>{"abcdef", ""}));
    EXPECT_TRUE(clipboard.boxes.empty());
}

TEST(ClipboardSink, TextBeyondTheReservationFailsAndSpoilsTheCopy) {
    ClipboardDouble clipboard;
    const std::string chunk = PatternBytes(3 * kMiB);
    {
        ClipboardSink sink;
        ASSERT_TRUE(sink.Open(""));
        size_t accepted = 0;
        while (sink.Write(chunk.data(), chunk.size())) accepted += chunk.size();
        EXPECT_EQ(accepted, 30 * kMiB);
        EXPECT_EQ(sink.Error(), ENOBUFS);
        EXPECT_EQ(sink.Size(), accepted) << "the failed write left the text as it was";
        // What fits in the reservation (32 MiB and a page) is refused too once the copy failed.
        EXPECT_FALSE(sink.Write("x", 1));
        EXPECT_FALSE(sink.Flush());
    }
    EXPECT_TRUE(clipboard.texts.empty());

    ClipboardSink sink;
    ASSERT_TRUE(sink.Open(""));
    const std::string full = PatternBytes(ClipboardSink::kTextLimit + PageSize());
    EXPECT_TRUE(sink.Write(full.data(), full.size())) << "the whole reservation is usable";
    EXPECT_FALSE(sink.Write("x", 1));
}

TEST(PutTextOnClipboard, ReportsTheFailingStepWithTheErrorNumber) {
    ClipboardDouble clipboard;
    clipboard.failure = EBUSY;
    clipboard.failingStep = ClipboardStep::Open;
    EXPECT_FALSE(PutTextOnClipboard("text"));
    clipboard.failure = ENOMEM;
    clipboard.failingStep = ClipboardStep::SetData;
    EXPECT_FALSE(PutTextOnClipboard("text"));
    EXPECT_EQ(clipboard.boxes,
              (std::vector<std::string>{
                  "OpenClipboard() に失敗\n\nエラー番号 : 16\nDevice or resource busy",
                  "SetClipboardData() に失敗\n\nエラー番号 : 12\nCannot allocate memory"}));

    Clipboard* mine = SetClipboard(nullptr);
    EXPECT_FALSE(PutTextOnClipboard("text")) << "no clipboard at all";
    SetClipboard(mine);
    ASSERT_EQ(clipboard.boxes.size(), 3u);
    EXPECT_EQ(clipboard.boxes[2].rfind("OpenClipboard() に失敗\n\nエラー番号 : 19\n", 0), 0u);
    EXPECT_TRUE(clipboard.texts.empty());
}

}  // namespace
}  // namespace velquist
