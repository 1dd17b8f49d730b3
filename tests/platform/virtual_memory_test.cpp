#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace velquist {
namespace {

TEST(VirtualMemoryTest, CommitDecommitAndRecommit) {
    const size_t page = PageSize();
    ASSERT_GE(page, 4096u);
    void* base = nullptr;
    ASSERT_EQ(ReserveAddressSpace(4 * page, &base), 0);
    ASSERT_NE(base, nullptr);
    auto* bytes = static_cast<uint8_t*>(base);

    // A size that is not a whole page commits the page it ends in.
    ASSERT_EQ(CommitMemory(base, page + 1), 0);
    std::memset(bytes, 0xA5, 2 * page);

    // Decommitted memory comes back zero-filled; what stayed committed keeps its bytes.
    ASSERT_EQ(DecommitMemory(bytes + page, page), 0);
    ASSERT_EQ(CommitMemory(base, 2 * page), 0);
    EXPECT_EQ(bytes[0], 0xA5);
    EXPECT_EQ(bytes[page - 1], 0xA5);
    EXPECT_EQ(bytes[page], 0);
    EXPECT_EQ(bytes[2 * page - 1], 0);

    EXPECT_EQ(ReleaseAddressSpace(base, 4 * page), 0);
}

TEST(VirtualMemoryTest, FailuresReturnErrno) {
    void* base = reinterpret_cast<void*>(1);
    EXPECT_EQ(ReserveAddressSpace(0, &base), EINVAL);
    EXPECT_EQ(base, nullptr);

    const size_t page = PageSize();
    ASSERT_EQ(ReserveAddressSpace(2 * page, &base), 0);
    EXPECT_EQ(CommitMemory(static_cast<uint8_t*>(base) + 1, page), EINVAL);
    EXPECT_EQ(DecommitMemory(static_cast<uint8_t*>(base) + 1, page), EINVAL);
    EXPECT_EQ(ReleaseAddressSpace(base, 2 * page), 0);
}

TEST(VirtualMemoryDeathTest, UncommittedMemoryFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t page = PageSize();
    void* base = nullptr;
    ASSERT_EQ(ReserveAddressSpace(2 * page, &base), 0);
    ASSERT_EQ(CommitMemory(base, 2 * page), 0);
    ASSERT_EQ(DecommitMemory(static_cast<uint8_t*>(base) + page, page), 0);
    volatile uint8_t* bytes = static_cast<uint8_t*>(base);
    bytes[0] = 1;  // still committed
    EXPECT_DEATH(bytes[page] = 1, "");
    ReleaseAddressSpace(base, 2 * page);
}

}  // namespace
}  // namespace velquist
