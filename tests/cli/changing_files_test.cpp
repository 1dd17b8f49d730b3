// Inputs that are not the plain, still files hashing assumes: files that change while they are
// read, pseudo-files whose size says nothing, files below a path too long for open(2), reads
// that block for ever, and FIFOs, sockets and devices.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "app/application.h"
#include "app/headless_runner.h"
#include "cli/cli_fixture.h"
#include "engine/hash_engine.h"
#include "platform/file_reader.h"
#include "settings/app_settings.h"

namespace velquist::testing {
namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// Files that change while being read. A writer racing the hashing is made exact through the
// reader's test seam: the file is changed right after the first read from it returned. The
// executable has no such seam, so these runs go through the same headless runner in this
// process, with the program's own command line.

enum class Change { Grow, Shrink, Rewrite, RewriteTimeRestored };

struct ChangingFile {
    std::string name;  // the path ends with it
    Change change = Change::Grow;
    std::string path;
    int descriptor = -1;
    bool changed = false;
};
ChangingFile changing;

int TrackingOpen(const char* path, int flags) {
    const int descriptor = ::open(path, flags);
    if (descriptor >= 0 && std::string_view(path).ends_with(changing.name)) {
        changing.descriptor = descriptor;
        changing.path = path;
    } else if (descriptor == changing.descriptor) {
        changing.descriptor = -1;  // the number was freed and handed to another file
    }
    return descriptor;
}

ssize_t ChangingRead(int descriptor, void* buffer, size_t length) {
    const ssize_t got = ::read(descriptor, buffer, length);
    if (got > 0 && descriptor == changing.descriptor && !changing.changed) {
        changing.changed = true;
        const int writer = ::open(changing.path.c_str(), O_WRONLY | O_CLOEXEC);
        struct stat status {};
        fstat(writer, &status);
        switch (changing.change) {
            case Change::Grow: {
                const std::string more(1 << 20, '+');
                EXPECT_EQ(pwrite(writer, more.data(), more.size(), status.st_size),
                          ssize_t(more.size()));
                break;
            }
            case Change::Shrink:
                EXPECT_EQ(ftruncate(writer, status.st_size / 2), 0);
                break;
            case Change::Rewrite:  // same size, other bytes: only the time stamp tells
                EXPECT_EQ(pwrite(writer, "#", 1, 0), 1);
                break;
            case Change::RewriteTimeRestored: {  // and the time stamp put back: the change time
                EXPECT_EQ(pwrite(writer, "#", 1, 0), 1);
                const timespec times[2] = {status.st_atim, status.st_mtim};
                EXPECT_EQ(futimens(writer, times), 0);
                break;
            }
        }
        ::close(writer);
    }
    return got;
}

class ChangingFileTest : public CliTest {
protected:
    // Runs the program's command line in this process with the changing seam in place.
    RunResult RunChanging(const std::vector<std::string>& args, const std::string& name,
                          Change change) {
        changing = ChangingFile{};
        changing.name = name;
        changing.change = change;
        std::vector<const char*> argv{"velquist"};
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        StartedApplication started = StartApplication(int(argv.size()), argv.data());
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        RunResult result;
        const FileReaderHooks hooks = {TrackingOpen, ChangingRead};
        SetFileReaderHooksForTesting(&hooks);
        {
            HeadlessRunner runner(*started.settings, *started.engine, out, err);
            result.status = started.settings->checkPath.empty() ? runner.RunBatch()
                                                                : runner.RunCheck();
        }
        SetFileReaderHooksForTesting(nullptr);
        EXPECT_TRUE(changing.changed) << "the seam never met " << name;
        result.out = Contents(out);
        result.err = Contents(err);
        return result;
    }

    static std::string Contents(std::FILE* file) {
        std::string text;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
        std::fclose(file);
        return text;
    }

    // in/a.txt, in/b.txt (the one that changes, of `size` bytes, with an old time stamp so that
    // a rewrite within the same clock tick still moves it) and in/c.txt.
    void MakeInputs(size_t size) {
        scratch.Write("in/a.txt", "first");
        changingFile = scratch.Write("in/b.txt", PatternBytes(size));
        SetModifiedTime(changingFile, 1704034800);
        scratch.Write("in/c.txt", "third");
        scratch.MakeFolder("out");
    }

    std::string changingFile;
};

struct ChangeCase {
    Change change;
    size_t size;
    const char* what;
};
// One chunk read at a time, and a file large enough for the reads of several chunks at once
// planned on its listed size.
const ChangeCase kChanges[] = {
    {Change::Grow, 3 * 65536 + 100, "grows"},
    {Change::Shrink, 3 * 65536 + 100, "shrinks"},
    {Change::Rewrite, 3 * 65536 + 100, "is rewritten in place"},
    {Change::RewriteTimeRestored, 3 * 65536 + 100, "is rewritten, its time stamp put back"},
    {Change::Grow, (2 << 20) + 100, "grows, large"},
    {Change::Shrink, (2 << 20) + 100, "shrinks, large"},
};

// A batch job fails at the file as at a read error, with a text of its own, and writes nothing:
// no list may carry a digest of bytes other than the size beside it.
TEST_F(ChangingFileTest, BatchJobFailsAtAFileThatChanges) {
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.what);
        MakeInputs(c.size);
        const RunResult run = RunChanging(
            {"--bgrun", "--md5", "/TCRC", "/OUT:" + (scratch / "out/list.txt"), scratch / "in"},
            "/b.txt", c.change);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(changingFile + "\n上記のファイルはRead中に変更されました"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("file changed while being read"), std::string::npos) << run.err;
        EXPECT_EQ(ItemsBesideJournals(scratch / "out"), 0u);
        std::filesystem::remove_all(scratch / "in");
    }
}

// Keeping going, the job lists every other file and names the one left out.
TEST_F(ChangingFileTest, KeepingGoingLeavesTheChangedFileOut) {
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.what);
        MakeInputs(c.size);
        const RunResult run =
            RunChanging({"--bgrun", "--keep-going", "--md5", "/TCRC",
                         "/OUT:" + (scratch / "out/list.txt"), scratch / "in"},
                        "/b.txt", c.change);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("cannot read '" + changingFile +
                               "': file changed while being read"),
                  std::string::npos)
            << run.err;
        const auto digests = ListDigests(scratch / "out/list.md5");
        EXPECT_EQ(digests.size(), 2u);
        EXPECT_EQ(digests.count("a.txt") + digests.count("c.txt"), 2u);
        std::filesystem::remove_all(scratch / "in");
        std::filesystem::remove_all(scratch / "out");
    }
}

// A check hashes the file in the same way: it is reported as unreadable, never as matching or
// differing on a digest of bytes the list does not describe.
TEST_F(ChangingFileTest, CheckReportsAFileThatChanges) {
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.what);
        MakeInputs(c.size);
        ASSERT_EQ(Run({"--bgrun", "--md5", "/TCRC", "/OUT:out/list.txt", "in"}).status, 0);
        const RunResult run = RunChanging({"--check=" + (scratch / "out/list.md5"), scratch / "in"},
                                          "/b.txt", c.change);
        EXPECT_EQ(run.status, 1) << run.out;
        bool reported = false;
        for (const std::string& line : Lines(run.out)) {
            if (line.find("b.txt") == std::string::npos) continue;
            reported = line.starts_with("－") &&
                       line.find("file changed while being read") != std::string::npos;
        }
        EXPECT_TRUE(reported) << run.out;
        std::filesystem::remove_all(scratch / "in");
        std::filesystem::remove_all(scratch / "out");
    }
}

// ---------------------------------------------------------------------------------------------
// A file rewritten in place by another program while it is hashed, each time in one large
// pwrite of the whole file. Such a write sets the times when it begins, so a read that overlaps
// it sees the same size and times before and after; only the rule that a file is read once its
// last change has settled keeps a digest of a mixture out of the lists. Through the real program
// with the real settle window: the job either lists one of the two versions or names the file
// as changed, never anything else.

using RewrittenFileTest = CliTest;

TEST_F(RewrittenFileTest, ListsOneVersionOrNamesTheFileAsChanged) {
    constexpr size_t kSize = 24 << 20;
    const std::string versionA(kSize, 'A');
    std::string versionB = PatternBytes(kSize);
    const std::string path = scratch.Write("f.bin", versionA);
    const std::string digestA = Lower(Capture("md5sum " + Quoted(path) + " | cut -c1-32"));
    scratch.Write("b.bin", versionB);
    const std::string digestB =
        Lower(Capture("md5sum " + Quoted(scratch / "b.bin") + " | cut -c1-32"));

    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        while (!stop) {
            const std::string& version = writes % 2 == 0 ? versionB : versionA;
            EXPECT_EQ(pwrite(fd, version.data(), version.size(), 0), ssize_t(version.size()));
            ++writes;
            std::this_thread::sleep_for(20ms);
        }
        ::close(fd);
    });
    const char* window = std::getenv("VELQUIST_SETTLE_MS");
    const std::string saved = window != nullptr ? window : "";
    unsetenv("VELQUIST_SETTLE_MS");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove(scratch / "f.md5sums");
        const RunResult run = Run({"--bgrun", "--md5", "--gnu", "--threads=1", "f.bin"});
        if (run.status == 0) {
            const std::string list = ReadText(scratch / "f.md5sums");
            const std::string digest = Lower(list.substr(0, 32));
            EXPECT_TRUE(digest == digestA || digest == digestB) << "a digest of neither: " << list;
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("file changed while being read"), std::string::npos)
                << run.err;
        }
    }
    if (window != nullptr) setenv("VELQUIST_SETTLE_MS", saved.c_str(), 1);
    stop = true;
    writer.join();
    EXPECT_GT(writes.load(), 3) << "the writer never raced the job";

    // Once the writer has stopped and its last change has settled, the file is listed.
    const RunResult still = Run({"--bgrun", "--md5", "--gnu", "--threads=1", "f.bin"});
    EXPECT_EQ(still.status, 0) << still.err;
    const std::string digest = Lower(ReadText(scratch / "f.md5sums").substr(0, 32));
    EXPECT_TRUE(digest == digestA || digest == digestB) << digest;
}

// ---------------------------------------------------------------------------------------------
// Pseudo-files: /proc says 0 bytes, sysfs a page, whatever they hold. The list gives the bytes
// actually hashed, and its own check agrees.

using PseudoFileTest = CliTest;

TEST_F(PseudoFileTest, ListsTheBytesReadAndChecksThem) {
    // Files whose content stays put between two reads.
    for (const std::string file : {"/proc/version", "/sys/devices/system/cpu/possible"}) {
        SCOPED_TRACE(file);
        const std::string content = ReadText(file);
        ASSERT_FALSE(content.empty()) << file << " is needed for this test";
        const std::string copy = scratch.Write("copy", content);
        const RunResult run = Run({"--bgrun", "--md5", "/TCRC", "/OUT:pseudo.txt", file});
        ASSERT_EQ(run.status, 0) << run.err;

        const std::string list = ReadText(scratch / "pseudo.md5");
        const std::string name = std::filesystem::path(file).filename();
        EXPECT_EQ(ListDigests(scratch / "pseudo.md5")[name], Lower(ToolDigest("md5sum", copy)))
            << list;
        const std::string row = " " + std::to_string(content.size()) + "\r\n";
        EXPECT_NE(list.find(row), std::string::npos) << "not sized " << content.size() << "\n"
                                                     << list;

        const RunResult check = Run({"--check=pseudo.md5", file});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
}

// ---------------------------------------------------------------------------------------------
// A tree deeper than PATH_MAX: the walk lists it, and its files are opened a piece at a time.

class DeepTreeTest : public CliTest {
protected:
    void TearDown() override {
        // remove_all gives up at PATH_MAX, so the tree goes descriptor by descriptor.
        const int scratchFolder = open(scratch.path.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(scratchFolder, 0);
        RemoveTree(scratchFolder, "deep");
        close(scratchFolder);
    }

    static void RemoveTree(int parent, const char* name) {
        const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (folder < 0) {
            unlinkat(parent, name, 0);
            return;
        }
        DIR* listing = fdopendir(folder);
        std::vector<std::pair<std::string, bool>> items;
        while (const dirent* item = readdir(listing)) {
            const std::string_view itemName = item->d_name;
            if (itemName != "." && itemName != "..") {
                items.emplace_back(item->d_name, item->d_type == DT_DIR);
            }
        }
        for (const auto& [itemName, isFolder] : items) {
            if (isFolder) {
                RemoveTree(folder, itemName.c_str());
            } else {
                unlinkat(folder, itemName.c_str(), 0);
            }
        }
        closedir(listing);
        EXPECT_EQ(unlinkat(parent, name, AT_REMOVEDIR), 0) << name;
    }
};

TEST_F(DeepTreeTest, FilesBelowPathMaxAreHashedAndChecked) {
    // 300 folders of 24 characters: the file at depth 200 lies some 5,000 bytes down.
    const std::string content = "deep down\n";
    const std::string shallow = scratch.Write("content", content);
    const std::string digest = Lower(ToolDigest("md5sum", shallow));
    int at = open(scratch.MakeFolder("deep").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    std::string relative;
    std::vector<std::string> expected;
    for (int depth = 1; depth <= 300; ++depth) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%03d", std::string(21, 'd').c_str(), depth);
        ASSERT_EQ(mkdirat(at, name, 0755), 0);
        const int next = openat(at, name, O_RDONLY | O_DIRECTORY);
        close(at);
        ASSERT_GE(at = next, 0);
        relative += std::string(name) + "\\";
        if (depth == 10 || depth == 200 || depth == 300) {
            const std::string file = "f" + std::to_string(depth) + ".txt";
            const int out = openat(at, file.c_str(), O_WRONLY | O_CREAT, 0644);
            ASSERT_EQ(write(out, content.data(), content.size()), ssize_t(content.size()));
            close(out);
            expected.push_back(relative + file);
        }
    }
    close(at);
    ASSERT_GT(expected[1].size() + scratch.path.size(), size_t(PATH_MAX));

    const RunResult run =
        Run({"--bgrun", "--md5", "/TCRC", "/SUBFOLDER", "/OUT:deep.txt", "deep"});
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    const auto digests = ListDigests(scratch / "deep.md5");
    EXPECT_EQ(digests.size(), 3u);
    for (const std::string& name : expected) {
        ASSERT_EQ(digests.count(name), 1u) << "depth " << std::count(name.begin(), name.end(), '\\');
        EXPECT_EQ(digests.at(name), digest);
    }

    const RunResult check = Run({"--check=deep.md5", "deep"});
    EXPECT_EQ(check.status, 0) << check.out.substr(0, 2000) << check.err.substr(0, 2000);
}

// ---------------------------------------------------------------------------------------------
// A read that blocks for ever (/proc/kmsg once the kernel's messages are drained) still ends
// with the first SIGINT or SIGTERM.

using BlockingReadTest = CliTest;

// Whether a thread of the process is in a read(2) of the file at path.
bool ReadingFrom(pid_t process, const std::string& path) {
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::istringstream call(ReadText(task.path() / "syscall"));
        long number = -1;
        std::string descriptor;
        if (!(call >> number >> descriptor) || number != SYS_read) continue;
        const std::string fd = std::to_string(std::strtol(descriptor.c_str(), nullptr, 0));
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(
            "/proc/" + std::to_string(process) + "/fd/" + fd, linkError);
        if (!linkError && target == path) return true;
    }
    return false;
}

TEST_F(BlockingReadTest, OneSignalEndsAJobBlockedInARead) {
    const std::string blocking = "/proc/kmsg";
    ASSERT_EQ(access(blocking.c_str(), R_OK), 0)
        << blocking << " must be readable (the tests run as root)";
    scratch.MakeFolder("out");
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t child = Start({"--bgrun", "--md5", "/TCRC", "/OUT:out/kmsg.txt", blocking});
        ASSERT_GT(child, 0);
        bool reading = false;
        for (auto waited = 0ms; !reading && waited < 10s; waited += 10ms) {
            std::this_thread::sleep_for(10ms);
            reading = ReadingFrom(child, blocking);
        }
        if (!reading) kill(child, SIGKILL);
        ASSERT_TRUE(reading) << "the program never read " << blocking;

        ASSERT_EQ(kill(child, signal), 0);
        int status = 0;
        pid_t ended = 0;
        for (auto waited = 0ms; ended == 0 && waited < 10s; waited += 10ms) {
            std::this_thread::sleep_for(10ms);
            ended = waitpid(child, &status, WNOHANG);
        }
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the signal did not end the blocked read";
        }
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_NE(ReadText(scratch / "stderr.txt").find("cancelled"), std::string::npos);
        EXPECT_EQ(ItemsBesideJournals(scratch / "out"), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// FIFOs, sockets and devices: named for what they are, given directly or met in a folder.

class SpecialFileTest : public CliTest {
protected:
    std::string Socket(const std::string& relative) {
        const std::string path = scratch / relative;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof address.sun_path);
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(listener);  // the socket file stays
        return path;
    }
    // A device node of its own: what /dev holds is not the test's to rely on.
    std::string Device(const std::string& relative) {
        const std::string path = scratch / relative;
        EXPECT_EQ(mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)), 0)
            << path << ": making a device node needs root, as the tests run";
        return path;
    }
};

TEST_F(SpecialFileTest, GivenAsInputsTheyAreNamedAsNoRegularFiles) {
    scratch.MakeFolder("in");
    for (const std::string& input : {scratch.Fifo("in/fifo"), Socket("in/socket")}) {
        SCOPED_TRACE(input);
        const RunResult run = Run({"--bgrun", "--md5", "/TCRC", "/OUT:out.txt", input});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("skipped '" + input + "': not a regular file"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("No such file"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("エラー番号"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(scratch / "out.md5"));
    }
}

TEST_F(SpecialFileTest, InAFolderEachIsSkippedWithOneWarning) {
    scratch.Write("in/a.txt", "a");
    const std::vector<std::string> special = {scratch.Fifo("in/fifo"), Socket("in/socket"),
                                              Device("in/device")};
    const RunResult run = Run({"--bgrun", "--md5", "/TCRC", "/OUT:out.txt", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ListDigests(scratch / "out.md5").size(), 1u);
    const std::vector<std::string> lines = Lines(run.err);
    EXPECT_EQ(lines.size(), special.size()) << run.err;
    for (const std::string& path : special) {
        const std::string name = std::filesystem::path(path).filename();
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "velquist: warning: skipped 'in/" + name + "': not a regular file"),
                  1)
            << run.err;
    }
}

}  // namespace
}  // namespace velquist::testing
