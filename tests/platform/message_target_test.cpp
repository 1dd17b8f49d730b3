#include "platform/message_target.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace velquist {
namespace {

using namespace std::chrono_literals;

TEST(QueueMessageTarget, KeepsEachPostingThreadsOrder) {
    QueueMessageTarget target;
    constexpr int kThreads = 2;
    constexpr intptr_t kPerThread = 20000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&target, t] {
            for (intptr_t i = 0; i < kPerThread; ++i) {
                target.Post(0x8100 + static_cast<uint32_t>(t), static_cast<uintptr_t>(t), i);
            }
        });
    }
    // Taken while the posters still run, so taking and posting really interleave.
    intptr_t next[kThreads] = {};
    for (intptr_t received = 0; received < kThreads * kPerThread; ++received) {
        PostedMessage message;
        ASSERT_TRUE(target.Wait(10s, &message)) << "lost after " << received;
        ASSERT_LT(message.wParam, static_cast<uintptr_t>(kThreads));
        const int t = static_cast<int>(message.wParam);
        EXPECT_EQ(message.message, 0x8100u + static_cast<uint32_t>(t));
        ASSERT_EQ(message.lParam, next[t]) << "thread " << t << " out of order";
        ++next[t];
    }
    for (std::thread& poster : posters) poster.join();
    PostedMessage extra;
    EXPECT_FALSE(target.TryTake(&extra));
}

TEST(QueueMessageTarget, TakesInOrderAndReportsAnEmptyQueue) {
    QueueMessageTarget target;
    PostedMessage message;
    EXPECT_FALSE(target.TryTake(&message));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(target.Wait(30ms, &message));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

    target.Post(1, UINTPTR_MAX, -1);
    target.Post(2, 0, INTPTR_MIN);
    EXPECT_EQ(target.Pending(), 2u);
    ASSERT_TRUE(target.TryTake(&message));
    EXPECT_EQ(message, (PostedMessage{1, UINTPTR_MAX, -1}));
    ASSERT_TRUE(target.Wait(0ms, &message));
    EXPECT_EQ(message, (PostedMessage{2, 0, INTPTR_MIN}));
    EXPECT_EQ(target.Pending(), 0u);
}

TEST(QueueMessageTarget, AWaitingReceiverWakesOnAPost) {
    // The unlimited timeout must not overflow into "already expired".
    for (auto timeout : {std::chrono::milliseconds(60s), std::chrono::milliseconds::max()}) {
        QueueMessageTarget target;
        std::thread poster([&target] {
            std::this_thread::sleep_for(20ms);
            target.Post(7, 8, 9);
        });
        PostedMessage message;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(target.Wait(timeout, &message));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        EXPECT_EQ(message, (PostedMessage{7, 8, 9}));
        poster.join();
    }
    QueueMessageTarget target;
    std::thread poster([&target] { target.Post(3, 0, 0); });
    PostedMessage message;
    target.Take(&message);
    EXPECT_EQ(message.message, 3u);
    poster.join();
}

}  // namespace
}  // namespace velquist
