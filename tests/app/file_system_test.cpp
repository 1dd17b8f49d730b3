#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/scratch_folder.h"

namespace velquist {
namespace {

using testing::CountItems;
using testing::ReadText;
using testing::ScratchFolder;
using testing::WriteText;

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(CreateFolders, CreatesEveryMissingLevelAndAcceptsExistingOnes) {
    ScratchFolder scratch;
    EXPECT_EQ(CreateFolders(scratch / "a/b//c/"), 0);
    EXPECT_TRUE(IsFolder(scratch / "a/b/c"));
    EXPECT_EQ(CreateFolders(scratch / "a/b/c"), 0);
    EXPECT_EQ(CreateFolders(scratch.path), 0);

    WriteText(scratch / "file", "x");
    EXPECT_EQ(CreateFolders(scratch / "file"), ENOTDIR);
    EXPECT_EQ(CreateFolders(scratch / "file/sub"), ENOTDIR);
    EXPECT_EQ(CreateFolders(""), ENOENT);
}

TEST(WriteFileAtomically, CreatesAndReplacesFilesLeavingNothingBehind) {
    ScratchFolder scratch;
    const std::string target = scratch / "settings.ini";
    mode_t mask = umask(022);
    EXPECT_EQ(WriteFileAtomically(target, "first"), 0);
    EXPECT_EQ(ModeOf(target), 0644u) << "a new file gets the usual mode, not mkstemp's 0600";
    umask(mask);

    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::string big(1 << 20, 'x');
    EXPECT_EQ(WriteFileAtomically(target, big), 0);
    EXPECT_EQ(ReadText(target), big);
    EXPECT_EQ(ModeOf(target), 0640u) << "a replaced file keeps its mode";
    EXPECT_EQ(WriteFileAtomically(target, ""), 0);
    EXPECT_EQ(ReadText(target), "");
    EXPECT_EQ(CountItems(scratch.path), 1u);
}

TEST(WriteFileAtomically, WritesThroughASymbolicLink) {
    ScratchFolder scratch;
    ASSERT_EQ(CreateFolders(scratch / "real"), 0);
    WriteText(scratch / "real/settings.ini", "old");
    ASSERT_EQ(symlink("real/settings.ini", (scratch / "link.ini").c_str()), 0);

    EXPECT_EQ(WriteFileAtomically(scratch / "link.ini", "new"), 0);
    struct stat st;
    ASSERT_EQ(lstat((scratch / "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadText(scratch / "real/settings.ini"), "new");
}

TEST(WriteFileAtomically, FailureLeavesTheOldFileAndNoTemporary) {
    ScratchFolder scratch;
    WriteText(scratch / "file", "old");
    // The parent is a regular file.
    EXPECT_EQ(WriteFileAtomically(scratch / "file/child", "new"), ENOTDIR);
    // The target is a folder: the temporary is written, then the rename fails.
    ASSERT_EQ(CreateFolders(scratch / "folder"), 0);
    EXPECT_EQ(WriteFileAtomically(scratch / "folder", "new"), EISDIR);
    EXPECT_EQ(CountItems(scratch.path), 2u);
    EXPECT_EQ(ReadText(scratch / "file"), "old");

    if (geteuid() != 0) {  // root writes into a read-only folder anyway
        ASSERT_EQ(CreateFolders(scratch / "locked"), 0);
        WriteText(scratch / "locked/list.txt", "old");
        ASSERT_EQ(chmod((scratch / "locked").c_str(), 0555), 0);
        EXPECT_EQ(WriteFileAtomically(scratch / "locked/list.txt", "new"), EACCES);
        EXPECT_EQ(ReadText(scratch / "locked/list.txt"), "old");
    }
}

TEST(WriteFileAtomically, WriteErrorMidwayLeavesTheOldFileAndNoTemporary) {
    ScratchFolder scratch;
    const std::string target = scratch / "list.txt";
    WriteText(target, "old");
    // A file size limit makes the kernel refuse the write part way through, as a full disk
    // would. The limit and signal disposition belong to a child process only.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        int error = WriteFileAtomically(target, std::string(5000, 'n'));
        _exit(error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with EFBIG";
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(CountItems(scratch.path), 1u);
}

TEST(ReadWholeFile, ReadsRegularFilesWithinTheCap) {
    ScratchFolder scratch;
    WriteText(scratch / "a", "hello");
    std::string text = "stale";
    EXPECT_EQ(ReadWholeFile(scratch / "a", text, 5), 0);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(ReadWholeFile(scratch / "a", text, 4), EFBIG);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ReadWholeFile(scratch.path, text, 100), EISDIR);
    EXPECT_EQ(ReadWholeFile(scratch / "missing", text, 100), ENOENT);
}

}  // namespace
}  // namespace velquist
