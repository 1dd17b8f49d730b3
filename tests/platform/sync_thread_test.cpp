#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/sync.h"
#include "platform/thread.h"

namespace velquist {
namespace {

using std::chrono::milliseconds;

int CurrentNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

TEST(ManualResetEventTest, StaysSignalledUntilReset) {
    ManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(milliseconds(1)));
    event.Set();
    EXPECT_TRUE(event.Wait(milliseconds(0)));
    EXPECT_TRUE(event.Wait(milliseconds(0)));  // waiting does not consume the signal
    event.Wait();
    event.Reset();
    EXPECT_FALSE(event.Wait(milliseconds(1)));
    EXPECT_TRUE(ManualResetEvent(true).IsSet());
}

TEST(ManualResetEventTest, SetReleasesEveryWaiter) {
    ManualResetEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            event.Wait();
            ++released;
        });
    }
    event.Set();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(released.load(), 3);
}

TEST(ThreadTest, RunsBodyAndStaysJoinableUntilJoined) {
    Thread thread;
    EXPECT_FALSE(thread.Joinable());
    EXPECT_EQ(thread.Join(), 0);

    ManualResetEvent done;
    bool ran = false;
    ASSERT_EQ(thread.Start(
                  [&] {
                      ran = true;
                      done.Set();
                  },
                  0x40000, ThreadPriority::Normal),
              0);
    done.Wait();
    EXPECT_TRUE(thread.Joinable());  // the body has returned, the thread is still held
    EXPECT_EQ(thread.Start([] {}, 0, ThreadPriority::Normal), EBUSY);
    EXPECT_EQ(thread.Join(), 0);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(thread.Joinable());
    EXPECT_EQ(thread.Join(), 0);
}

TEST(ThreadTest, HonoursStackSize) {
    for (size_t requested : {size_t{0x40000}, size_t{0x80000}}) {
        size_t stackSize = 0;
        Thread thread;
        ASSERT_EQ(thread.Start(
                      [&] {
                          pthread_attr_t attributes;
                          ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
                          pthread_attr_getstacksize(&attributes, &stackSize);
                          pthread_attr_destroy(&attributes);
                      },
                      requested, ThreadPriority::Normal),
                  0);
        thread.Join();
        EXPECT_GE(stackSize, requested);
    }
}

TEST(ThreadTest, PriorityIsANiceOffsetFromTheCreator) {
    const int creator = CurrentNice();
    struct Case {
        ThreadPriority priority;
        int offset;
    };
    for (const Case& c : {Case{ThreadPriority::Lowest, 10}, Case{ThreadPriority::BelowNormal, 5},
                          Case{ThreadPriority::Normal, 0}}) {
        int nice = 0;
        Thread thread;
        ASSERT_EQ(thread.Start([&] { nice = CurrentNice(); }, 0, c.priority), 0);
        thread.Join();
        EXPECT_EQ(nice, std::min(creator + c.offset, 19)) << static_cast<int>(c.priority);
    }
    // Raising needs privileges; without them the thread simply keeps its creator's value.
    int nice = 0;
    Thread thread;
    ASSERT_EQ(thread.Start([&] { nice = CurrentNice(); }, 0, ThreadPriority::Highest), 0);
    thread.Join();
    EXPECT_TRUE(nice == creator || nice == std::max(creator - 10, -20)) << nice;
}

}  // namespace
}  // namespace velquist
