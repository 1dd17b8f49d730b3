// Where a job's lists may go: only into regular files, never through a link that someone else
// could have planted, and never by an open that can block.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

class OutputPathsTest : public CliTest {
protected:
    // The program's result, or a failure (and the program killed) when it has not ended within
    // a minute: an open that blocks never ends by itself.
    RunResult FinishWithin(pid_t child) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                kill(child, SIGKILL);
                ADD_FAILURE() << "the program blocked";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        RunResult result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = ReadText(scratch / "stdout.txt");
        result.err = ReadText(scratch / "stderr.txt");
        return result;
    }

    static bool IsLink(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
};

// A FIFO (or a device) where a list is to go would stall the job in its open until a reader
// came; it is refused at once, whether the list's name comes from the input or from /OUT.
TEST_F(OutputPathsTest, AnOutputThatIsNoRegularFileIsRefusedAtOnce) {
    scratch.Write("d/a.txt", "abc");
    const std::string fifo = scratch.Fifo("d.md5");
    scratch.Fifo("out.md5");
    const std::vector<std::string> calls[] = {
        {"--bgrun", "--md5", "/TCRC", "d"},
        {"--bgrun", "--md5", "/TCRC", "/OUT:out.txt", "d"},
    };
    for (const auto& args : calls) {
        SCOPED_TRACE(args[3]);
        const RunResult run = FinishWithin(Start(args));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A link at a list's path is written through only when it is the user's own in a folder only
// the user can write, as the kernel's protected_symlinks rule would have it; anywhere else the
// list replaces the link, and a dangling link makes no folder of its target.
TEST_F(OutputPathsTest, APlantedLinkIsReplacedNotWrittenThrough) {
    scratch.Write("in/a.txt", "abc");
    const std::string victim = scratch.Write("victim/notes.txt", "the victim's notes");
    scratch.MakeFolder("shared");
    ASSERT_EQ(chmod((scratch / "shared").c_str(), 01777), 0);
    // A group folder: writable by a group that others belong to (needs root to set up).
    scratch.MakeFolder("group");
    ASSERT_EQ(chmod((scratch / "group").c_str(), 0775), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((scratch / "group").c_str(), 0, 65534), 0);
    }

    struct Case {
        const char* what;
        const char* link;    // relative to the scratch folder
        const char* target;  // relative to the link's folder
        bool foreignOwner;   // the link belongs to another user
        bool needsRoot;      // only root can set the case up
    };
    const Case cases[] = {
        {"sticky shared folder", "shared/in.md5", "../victim/notes.txt", false, false},
        {"group folder", "group/in.md5", "../victim/notes.txt", false, true},
        {"dangling, into new folders", "shared/new.md5", "../victim/new/dirs/notes.txt", false,
         false},
        {"another user's link in our folder", "mine/other.md5", "../victim/notes.txt", true, true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;
        SCOPED_TRACE(c.what);
        scratch.MakeFolder("mine");
        const std::string link = scratch / c.link;
        ASSERT_EQ(symlink(c.target, link.c_str()), 0);
        if (c.foreignOwner) {
            ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
        }
        std::string output = link;
        output.replace(output.size() - 4, 4, ".txt");

        const RunResult run = Run({"--bgrun", "--md5", "/TCRC", "/OUT:" + output, "in"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadText(victim), "the victim's notes");
        EXPECT_FALSE(std::filesystem::exists(scratch / "victim/new"));
        EXPECT_FALSE(IsLink(link));
        EXPECT_EQ(ListDigests(link).count("a.txt"), 1u) << ReadText(link);
        std::filesystem::remove(link);
    }

    // The user's own link in the user's own folder keeps pointing at the list.
    scratch.Write("kept/in.md5", "old list");
    const std::string own = scratch.Link("mine/in.md5", "../kept/in.md5");
    ASSERT_EQ(chmod((scratch / "mine").c_str(), 0755), 0);
    const RunResult run = Run({"--bgrun", "--md5", "/TCRC", "/OUT:" + (scratch / "mine/in.txt"), "in"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsLink(own));
    EXPECT_EQ(ListDigests(scratch / "kept/in.md5").count("a.txt"), 1u);
}

// As an ordinary user, a link another user left in a sticky shared folder can neither be
// written through nor replaced: the job fails and the link's target is untouched.
TEST_F(OutputPathsTest, AnOrdinaryUserNeverWritesThroughSomeoneElsesLink) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's link";
    scratch.Write("in/a.txt", "abc");
    ASSERT_EQ(chmod((scratch / "in").c_str(), 0755), 0);
    ASSERT_EQ(chmod((scratch / "in/a.txt").c_str(), 0644), 0);
    const std::string victim = scratch.Write("victim/notes.txt", "root's notes");
    ASSERT_EQ(chmod(victim.c_str(), 0666), 0);  // writable by anyone through the link
    ASSERT_EQ(chmod((scratch / "victim").c_str(), 0755), 0);
    scratch.MakeFolder("shared");
    ASSERT_EQ(chmod((scratch / "shared").c_str(), 01777), 0);
    const std::string link = scratch.Link("shared/in.md5", "../victim/notes.txt");

    const RunResult run =
        RunAsOrdinaryUser({"--bgrun", "--md5", "/TCRC", "/OUT:" + (scratch / "shared/in.txt"), "in"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ReadText(victim), "root's notes");
    EXPECT_TRUE(IsLink(link));
}

}  // namespace
}  // namespace velquist::testing
