#include "app/stop_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace velquist {
namespace {

// A SIGINT to ourselves that looks as the terminal's line discipline sends it on Ctrl-C. The
// kernel accepts a positive si_code only from a process signalling itself.
void InterruptFromTerminal() {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_signo = SIGINT;
    info.si_code = SI_KERNEL;
    syscall(SYS_rt_sigqueueinfo, getpid(), SIGINT, &info);
}

// Runs body in a child process and returns its wait status: signals are process-wide, and a
// test that ends its process must not end the test program.
int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(StopSignalGuard, OnlyASecondCtrlCFromTheTerminalEndsAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> send;
        int firstNoted;  // the signal Received() reports
        bool ends;       // the program ends by SIGINT
    };
    const Case cases[] = {
        {"SIGTERM again and again",
         [] {
             for (int i = 0; i < 3; ++i) kill(getpid(), SIGTERM);
         },
         SIGTERM, false},
        {"SIGINT by kill again and again",
         [] {
             for (int i = 0; i < 3; ++i) kill(getpid(), SIGINT);
         },
         SIGINT, false},
        {"one Ctrl-C", [] { InterruptFromTerminal(); }, SIGINT, false},
        {"SIGTERM, then SIGINT by kill",
         [] {
             kill(getpid(), SIGTERM);
             kill(getpid(), SIGINT);
         },
         SIGTERM, false},
        {"Ctrl-C twice",
         [] {
             InterruptFromTerminal();
             InterruptFromTerminal();
         },
         SIGINT, true},
        {"SIGTERM, then Ctrl-C",
         [] {
             kill(getpid(), SIGTERM);
             InterruptFromTerminal();
         },
         SIGTERM, true},
    };
    for (const Case& c : cases) {
        const int status = InChild([&] {
            StopSignalGuard guard;
            if (StopSignalGuard::Received() != 0) return 10;
            c.send();
            return StopSignalGuard::Received() == c.firstNoted ? 0 : 11;
        });
        if (c.ends) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << c.what;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << c.what << ": status " << status;
        }
    }

    // A request that came before an inner guard is kept by it.
    EXPECT_EQ(InChild([] {
                  StopSignalGuard outer;
                  kill(getpid(), SIGTERM);
                  StopSignalGuard inner;
                  return StopSignalGuard::Received() == SIGTERM ? 0 : 1;
              }),
              0);

    // The guard gone, the old handling is back.
    const int status = InChild([] {
        { StopSignalGuard guard; }
        kill(getpid(), SIGTERM);
        return 0;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace
}  // namespace velquist
