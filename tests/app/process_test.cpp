#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "settings/app_settings.h"

namespace velquist {
namespace {

TEST(Process, ExecutablePathIsAbsoluteAndNamesThisProgram) {
    std::string path;
    ASSERT_EQ(GetExecutablePath(path), 0);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(path.ends_with("/velquist_test_app")) << path;
}

TEST(Process, PriorityValuesMapToClassesAndNiceValues) {
    struct Case {
        int32_t settingValue;
        PriorityClass priorityClass;
        int nice;
    };
    const Case cases[] = {
        {0, IdlePriorityClass, 19},   {1, BelowNormalPriorityClass, 10},
        {2, NormalPriorityClass, 0},  {3, AboveNormalPriorityClass, -5},
        {4, HighPriorityClass, -10},  {5, NormalPriorityClass, 0},
        {-1, NormalPriorityClass, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PriorityClassOfValue(c.settingValue), c.priorityClass) << c.settingValue;
        EXPECT_EQ(NiceValueOf(PriorityClassOfValue(c.settingValue)), c.nice) << c.settingValue;
    }
    EXPECT_EQ(NiceValueOf(RealtimePriorityClass), -20);
    EXPECT_EQ(RealtimePriorityClass, 0x100u);
}

// Runs in a child process, since an ordinary user cannot undo a lowered priority. Returns 0 when
// every thread followed the class and kept its offset, else the number of the failed check.
int CheckClassReachesEveryThread() {
    std::atomic<long> workerId{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        workerId = syscall(SYS_gettid);
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (workerId == 0) std::this_thread::yield();
    const id_t main = id_t(getpid());
    const id_t other = id_t(workerId.load());
    int base = getpriority(PRIO_PROCESS, main);
    setpriority(PRIO_PROCESS, other, base + 3);  // a worker below the others

    int failed = 0;
    SetProcessPriorityClass(BelowNormalPriorityClass);
    if (getpriority(PRIO_PROCESS, main) != 10)
        failed = 1;
    else if (getpriority(PRIO_PROCESS, other) != 13)
        failed = 2;
    SetProcessPriorityClass(IdlePriorityClass);
    if (failed == 0 && getpriority(PRIO_PROCESS, main) != 19)
        failed = 3;
    else if (failed == 0 && getpriority(PRIO_PROCESS, other) != 19)
        failed = 4;
    done = true;
    worker.join();
    return failed;
}

TEST(Process, PriorityClassReachesEveryThread) {
    if (getpriority(PRIO_PROCESS, 0) > 7) GTEST_SKIP() << "already running at a low priority";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(CheckClassReachesEveryThread());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace velquist
