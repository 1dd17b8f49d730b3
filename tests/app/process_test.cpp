#include "platform/process.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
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

TEST(ProcessPriority, ClassIsOfferedOnlyWhenItCanBeUndone) {
    struct Case {
        int niceOfClass, lowestPermitted, startNice;
        bool reversible;
    };
    const Case cases[] = {
        // An ordinary user (RLIMIT_NICE 0): only the start value, for it is never left.
        {19, 20, 0, false},
        {10, 20, 0, false},
        {0, 20, 0, true},
        {-10, 20, 0, false},
        // Started under "nice -n 10": that value stays, normal was never reachable.
        {10, 20, 10, true},
        {0, 20, 10, false},
        // CAP_SYS_NICE: everything.
        {19, -20, 0, true},
        {-20, -20, 0, true},
        // A limit that allows some lowering: the range from the lowest permitted value up.
        {19, -5, 0, true},
        {-5, -5, 0, true},
        {-10, -5, 0, false},
        // Idle could be reached with RLIMIT_NICE 10, but normal not regained: offer neither.
        {19, 10, 0, false},
        {10, 10, 0, false},
        {0, 10, 0, true},
        // Started inside the permitted range: anything from its lowest value up.
        {10, 10, 15, true},
        {19, 10, 15, true},
        {5, 10, 15, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PriorityReversible(c.niceOfClass, c.lowestPermitted, c.startNice), c.reversible)
            << "nice " << c.niceOfClass << ", lowest " << c.lowestPermitted << ", start "
            << c.startNice;
    }
}

TEST(ProcessPriority, LowestPermittedNiceFollowsCapabilityAndLimit) {
    struct Case {
        bool capSysNice;
        uint64_t niceLimit;
        int lowest;
    };
    const Case cases[] = {
        {false, 0, 20},
        {false, 1, 19},
        {false, 20, 0},
        {false, 39, -19},
        {false, 40, -20},
        {false, 41, -20},
        {false, RLIM_INFINITY, -20},
        {true, 0, -20},
        {true, 10, -20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LowestPermittedNiceFor(c.capSysNice, c.niceLimit), c.lowest)
            << c.capSysNice << " " << c.niceLimit;
    }

    constexpr int kCapSysNice = 23;
    struct Status {
        const char* text;
        bool hasCapSysNice;
    };
    const Status statuses[] = {
        {"Name:\tx\nCapInh:\t0000000000000000\nCapPrm:\t000001fffeffffff\n"
         "CapEff:\t000001fffeffffff\nCapBnd:\t000001fffeffffff\n",
         true},
        {"CapEff:\t0000000000800000\n", true},
        {"CapEff:\t0000000000800000", true},
        // Only the effective set counts: a permitted but unraised capability does not.
        {"CapPrm:\t0000000000800000\nCapEff:\t0000000000000000\n", false},
        {"CapEff:\t0000000001000000\n", false},
        {"Name:\tCapEff:\t0000000000800000\nCapEff:\t0000000000000000\n", false},
        {"Name:\tx\n", false},
        {"CapEff:\t\n", false},
        {"CapEff:\tnot hex\n", false},
        {"", false},
    };
    for (const Status& s : statuses) {
        EXPECT_EQ(HasEffectiveCapability(s.text, kCapSysNice), s.hasCapSysNice) << s.text;
    }
    EXPECT_FALSE(HasEffectiveCapability("CapEff:\tffffffffffffffff\n", 64));
    EXPECT_FALSE(HasEffectiveCapability("CapEff:\tffffffffffffffff\n", -1));
}

// Runs body in a forked child, since changing nice values cannot always be undone, and returns
// its report: empty when every check held. With asOrdinaryUser the child first drops to what a
// desktop session usually is (RLIMIT_NICE 0, and uid/gid 65534 when we run as root), so the
// refusals are real even in CI.
std::string RunInChild(bool asOrdinaryUser, std::string (*body)()) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        close(fds[0]);
        std::string report;
        if (asOrdinaryUser) {
            const rlimit none{0, 0};
            if (setrlimit(RLIMIT_NICE, &none) != 0) report = "setrlimit failed\n";
            if (report.empty() && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                 setresuid(65534, 65534, 65534) != 0)) {
                report = "cannot leave root\n";
            }
        }
        if (report.empty()) report = body();
        for (size_t done = 0; done < report.size();) {
            ssize_t wrote = write(fds[1], report.data() + done, report.size() - done);
            if (wrote <= 0) break;
            done += size_t(wrote);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    for (;;) {
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        report.append(buffer, size_t(got));
    }
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += "child ended abnormally\n";
    return report;
}

// A second thread that waits until told to end, so that tests can watch more than one thread.
class Sleeper {
public:
    Sleeper()
        : thread_([this] {
              id_ = syscall(SYS_gettid);
              while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }) {
        while (id_ == 0) std::this_thread::yield();
    }
    ~Sleeper() {
        done_ = true;
        thread_.join();
    }
    id_t Id() const { return id_t(id_.load()); }

private:
    std::atomic<long> id_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

std::string Describe(const char* what, long actual, long expected) {
    if (actual == expected) return {};
    return std::string(what) + ": " + std::to_string(actual) + ", expected " +
           std::to_string(expected) + "\n";
}

std::string CheckOrdinaryUserIsNeverStuck() {
    std::string failures;
    // The premise: this child may not lower a nice value at all.
    failures += Describe("lowest permitted nice", LowestPermittedNice(), 20);
    Sleeper worker;
    setpriority(PRIO_PROCESS, worker.Id(), 19);
    if (setpriority(PRIO_PROCESS, worker.Id(), 18) == 0)
        failures += "the kernel let an ordinary user lower a nice value\n";

    const id_t main = id_t(getpid());
    const int start = ProcessStartNice();
    failures += Describe("main thread before", getpriority(PRIO_PROCESS, main), start);

    AppSettings settings;
    settings.ProcessPriorityNonActive = 0;  // idle while another program is active
    const PriorityClass inactive = PriorityClassOfValue(settings.ProcessPriorityNonActive);
    failures += Describe("deactivation to idle", SetProcessPriorityClass(inactive),
                         start == 19 ? 0 : EPERM);
    failures += Describe("main thread after idle", getpriority(PRIO_PROCESS, main), start);
    failures += Describe("worker after idle", getpriority(PRIO_PROCESS, worker.Id()), 19);
    const PriorityClass active = PriorityClassOfValue(settings.ProcessPriorityActive);
    failures +=
        Describe("activation to normal", SetProcessPriorityClass(active), start == 0 ? 0 : EPERM);
    failures += Describe("main thread after normal", getpriority(PRIO_PROCESS, main), start);

    // Only the class the process started in is on offer; the check marks still follow the file.
    for (int32_t command = kPriorityCommandFirst; command <= kPriorityCommandLast; ++command) {
        const int32_t value = 4 - (command - kPriorityCommandFirst) % 5;
        const int32_t group = (command - kPriorityCommandFirst) / 5;
        const int32_t stored[] = {2, 0, 2};
        const CommandState state = settings.PriorityCommandState(command);
        const std::string name = "command " + std::to_string(command);
        failures += Describe((name + " enabled").c_str(), state.enabled,
                             NiceValueOf(PriorityClassOfValue(value)) == start);
        failures += Describe((name + " checked").c_str(), state.checked, stored[group] == value);
    }
    return failures;
}

TEST(ProcessPriority, OrdinaryUserKeepsTheStartClassAndIsNeverStuck) {
    EXPECT_EQ(RunInChild(true, CheckOrdinaryUserIsNeverStuck), "");
}

// Every thread follows the class and keeps its offset; from idle the process comes back.
std::string CheckClassReachesEveryThread() {
    std::string failures;
    Sleeper worker;
    const id_t main = id_t(getpid());
    const id_t other = worker.Id();
    const int base = getpriority(PRIO_PROCESS, main);
    setpriority(PRIO_PROCESS, other, base + 3);  // a worker below the others

    for (PriorityClass c : {IdlePriorityClass, BelowNormalPriorityClass, NormalPriorityClass,
                            AboveNormalPriorityClass, HighPriorityClass, RealtimePriorityClass}) {
        if (!PriorityClassAvailable(c)) failures += "class " + std::to_string(c) + " missing\n";
    }
    failures += Describe("to below normal", SetProcessPriorityClass(BelowNormalPriorityClass), 0);
    failures += Describe("main at below normal", getpriority(PRIO_PROCESS, main), 10);
    failures += Describe("worker at below normal", getpriority(PRIO_PROCESS, other), 13);
    failures += Describe("to idle", SetProcessPriorityClass(IdlePriorityClass), 0);
    failures += Describe("main at idle", getpriority(PRIO_PROCESS, main), 19);
    failures += Describe("worker at idle", getpriority(PRIO_PROCESS, other), 19);
    failures += Describe("back to normal", SetProcessPriorityClass(NormalPriorityClass), 0);
    failures += Describe("main back at normal", getpriority(PRIO_PROCESS, main), 0);
    // The benchmark's round trip.
    failures += Describe("to real-time", SetProcessPriorityClass(RealtimePriorityClass), 0);
    failures += Describe("main at real-time", getpriority(PRIO_PROCESS, main), -20);
    failures += Describe("normal again", SetProcessPriorityClass(NormalPriorityClass), 0);
    failures += Describe("main at normal again", getpriority(PRIO_PROCESS, main), 0);
    return failures;
}

// Asks the kernel rather than our own query, so that a wrong query cannot skip the test below.
std::string ProbeFullNiceRange() {
    Sleeper probe;
    if (setpriority(PRIO_PROCESS, probe.Id(), 19) != 0) return "cannot raise";
    return setpriority(PRIO_PROCESS, probe.Id(), -20) == 0 ? "" : "refused";
}

TEST(Process, PriorityClassReachesEveryThread) {
    if (getpriority(PRIO_PROCESS, 0) > 7) GTEST_SKIP() << "already running at a low priority";
    // Without CAP_SYS_NICE the classes cannot move; the ordinary user's test covers that side.
    if (RunInChild(false, ProbeFullNiceRange) != "") GTEST_SKIP() << "needs CAP_SYS_NICE";
    EXPECT_EQ(LowestPermittedNice(), -20);
    EXPECT_EQ(RunInChild(false, CheckClassReachesEveryThread), "");
}

}  // namespace
}  // namespace velquist
