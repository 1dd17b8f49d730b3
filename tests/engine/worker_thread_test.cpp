#include "engine/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velquist {
namespace {

using std::chrono::milliseconds;

class TestWorker : public WorkerThread {
  public:
    explicit TestWorker(std::function<void(TestWorker&)> body) : body(std::move(body)) {}
    ~TestWorker() override { Join(); }

    using WorkerThread::IsStopRequested;
    using WorkerThread::WaitWhilePaused;

    int Start() { return WorkerThread::Start(ThreadPriority::Normal, 0x40000); }

  protected:
    void Run() override { body(*this); }

  private:
    std::function<void(TestWorker&)> body;
};

// A counting semaphore. (libstdc++ 12's std::counting_semaphore can miss a release and sleep
// for ever, so the tests use this one.)
class Tokens {
  public:
    void Release() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            ++count;
        }
        changed.notify_all();
    }
    void Acquire() { (void)AcquireWithin(std::chrono::hours(24)); }
    bool AcquireWithin(milliseconds timeout) {
        std::unique_lock<std::mutex> guard(mutex);
        if (!changed.wait_for(guard, timeout, [this] { return count > 0; })) return false;
        --count;
        return true;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

// A body in the style of the hashing loop, with a checkpoint between units of work where it
// waits while paused and leaves when asked to stop. The test hands out each unit (Step), so it
// always knows where the body is: a step given after Pause is certain to meet a closed gate.
struct Loop {
    Tokens permits;
    Tokens passDone;
    std::atomic<int> passes{0};
    std::atomic<bool> finish{false};
    std::atomic<bool> sawStop{false};

    void operator()(TestWorker& worker) {
        for (;;) {
            permits.Acquire();
            worker.WaitWhilePaused();
            if (worker.IsStopRequested()) {
                sawStop = true;
                return;
            }
            if (finish) return;
            ++passes;
            passDone.Release();
        }
    }

    void Step() { permits.Release(); }
    bool PassedWithin(milliseconds timeout) { return passDone.AcquireWithin(timeout); }
};

TEST(WorkerThreadTest, ControlsWithoutThreadChangeNothing) {
    TestWorker worker([](TestWorker&) {});
    worker.Pause();
    worker.Resume();
    worker.RequestStop();
    worker.Join();
    EXPECT_EQ(worker.State(), ThreadIdle);
    EXPECT_FALSE(worker.IsActive());
}

TEST(WorkerThreadTest, PauseHoldsTheBodyAndResumeReleasesIt) {
    Loop loop;
    TestWorker worker(std::ref(loop));
    ASSERT_EQ(worker.Start(), 0);
    EXPECT_EQ(worker.State(), ThreadRunning);
    loop.Step();
    loop.passDone.Acquire();
    worker.Resume();  // not paused: nothing happens
    EXPECT_EQ(worker.State(), ThreadRunning);

    worker.Pause();
    EXPECT_EQ(worker.State(), ThreadPaused);
    loop.Step();
    EXPECT_FALSE(loop.PassedWithin(milliseconds(10)));
    EXPECT_EQ(loop.passes, 1);
    worker.Pause();  // twice: nothing changes
    EXPECT_EQ(worker.State(), ThreadPaused);

    worker.Resume();
    EXPECT_EQ(worker.State(), ThreadRunning);
    loop.passDone.Acquire();
    EXPECT_EQ(loop.passes, 2);

    worker.RequestStop();
    loop.Step();
    worker.Join();
    EXPECT_TRUE(loop.sawStop);
    EXPECT_FALSE(worker.IsActive());
    EXPECT_EQ(worker.State(), ThreadStopRequested);  // kept after the join
}

TEST(WorkerThreadTest, StopRequestReleasesAPausedBody) {
    Loop loop;
    TestWorker worker(std::ref(loop));
    ASSERT_EQ(worker.Start(), 0);
    worker.Pause();
    loop.Step();
    EXPECT_FALSE(loop.PassedWithin(milliseconds(1)));
    worker.RequestStop();
    EXPECT_EQ(worker.State(), ThreadStopRequested);
    worker.Pause();  // a stop request is final for this run
    worker.Resume();
    EXPECT_EQ(worker.State(), ThreadStopRequested);
    worker.Join();
    EXPECT_TRUE(loop.sawStop);
    EXPECT_EQ(loop.passes, 0);
}

TEST(WorkerThreadTest, JoinReleasesAPausedBodyAndTheNextRunStartsOpen) {
    Loop loop;
    TestWorker worker(std::ref(loop));
    ASSERT_EQ(worker.Start(), 0);
    worker.Pause();
    loop.finish = true;
    loop.Step();
    worker.Join();  // must not wait for a body held at its gate
    EXPECT_FALSE(loop.sawStop);
    EXPECT_FALSE(worker.IsActive());
    EXPECT_EQ(worker.State(), ThreadRunning);

    loop.finish = false;
    ASSERT_EQ(worker.Start(), 0);
    loop.Step();
    loop.passDone.Acquire();
    EXPECT_EQ(loop.passes, 1);
    worker.RequestStop();
    loop.Step();
    worker.Join();
    EXPECT_TRUE(loop.sawStop);
}

TEST(WorkerThreadTest, FinishedBodyStaysActiveUntilJoined) {
    ManualResetEvent returned;
    TestWorker worker([&](TestWorker&) { returned.Set(); });
    ASSERT_EQ(worker.Start(), 0);
    returned.Wait();
    EXPECT_TRUE(worker.IsActive());
    EXPECT_EQ(worker.Start(), EBUSY);  // the finished run has not been collected
    worker.Pause();                    // harmless
    EXPECT_EQ(worker.State(), ThreadPaused);
    worker.Join();
    EXPECT_FALSE(worker.IsActive());
    EXPECT_EQ(worker.State(), ThreadRunning);
    worker.Join();
    EXPECT_FALSE(worker.IsActive());
}

TEST(WorkerThreadTest, JoinIsNotDefeatedByPausesFromAnotherThread) {
    Loop loop;
    TestWorker worker(std::ref(loop));
    ASSERT_EQ(worker.Start(), 0);
    std::atomic<bool> done{false};
    std::thread meddler([&] {
        while (!done) {
            worker.Pause();
            worker.Resume();
            worker.Pause();
        }
    });
    loop.finish = true;
    loop.Step();
    worker.Join();
    done = true;
    meddler.join();
    EXPECT_FALSE(worker.IsActive());
}

TEST(WorkerThreadTest, ConcurrentJoinsAllReturn) {
    ManualResetEvent release;
    TestWorker worker([&](TestWorker&) { release.Wait(); });
    ASSERT_EQ(worker.Start(), 0);
    std::thread first([&] { worker.Join(); });
    std::thread second([&] {
        worker.RequestStop();
        worker.Join();
    });
    release.Set();
    first.join();
    second.join();
    EXPECT_FALSE(worker.IsActive());
}

TEST(WorkerThreadTest, DestroyingARunningWorkerWaitsForItsBody) {
    ManualResetEvent started;
    ManualResetEvent release;
    std::atomic<bool> ended{false};
    auto worker = std::make_unique<TestWorker>([&](TestWorker& self) {
        started.Set();
        release.Wait();
        self.lastError = 5;  // touches the object: must still be alive
        ended = true;
    });
    ASSERT_EQ(worker->Start(), 0);
    started.Wait();
    std::thread releaser([&] { release.Set(); });
    worker.reset();
    EXPECT_TRUE(ended);
    releaser.join();
}

TEST(WorkerThreadTest, BodyJoiningItsOwnWorkerDoesNotHang) {
    std::atomic<bool> stillActive{false};
    TestWorker worker([&](TestWorker& self) {
        self.Join();
        stillActive = self.IsActive();
    });
    ASSERT_EQ(worker.Start(), 0);
    worker.Join();
    EXPECT_TRUE(stillActive);
    EXPECT_FALSE(worker.IsActive());
}

}  // namespace
}  // namespace velquist
