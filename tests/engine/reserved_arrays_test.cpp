#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/reserved_buffer.h"
#include "engine/reserved_pointer_array.h"
#include "platform/virtual_memory.h"

namespace velquist {
namespace {

constexpr size_t kMiB = 0x100000;

struct Element {
    int32_t id = 0;
    int32_t position = -1;
};

int32_t nextId = 0;
int32_t createdCount = 0;
std::vector<int32_t> destroyedIds;

void* CreateElement() {
    ++createdCount;
    return new Element{nextId++, -1};
}
void DestroyElement(void* element) {
    destroyedIds.push_back(static_cast<Element*>(element)->id);
    delete static_cast<Element*>(element);
}
void RenumberElement(void* element, int32_t position) {
    static_cast<Element*>(element)->position = position;
}
constexpr ReservedPointerArray::ElementOperations kOperations{&CreateElement, &DestroyElement,
                                                              &RenumberElement};

size_t PagesFor(size_t bytes) {
    const size_t page = PageSize();
    return (bytes / page + 1) * page;
}

class ReservedPointerArrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nextId = 0;
        createdCount = 0;
        destroyedIds.clear();
    }
    // Ids of the elements in array order.
    static std::vector<int32_t> Ids(const ReservedPointerArray& array) {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < array.Count(); ++i) ids.push_back(array.As<Element>(i)->id);
        return ids;
    }
    static void Fill(ReservedPointerArray& array, int32_t n) {
        for (int32_t i = 0; i < n; ++i) ASSERT_NE(array.NewElement(), nullptr);
    }
};

TEST_F(ReservedPointerArrayTest, CommitsInStepsOfOneHundredThousandSlots) {
    ReservedPointerArray array(kOperations);
    ASSERT_TRUE(array.Reserve(0x1000000));
    EXPECT_EQ(array.Reserved(), PagesFor(0x1000000 * sizeof(void*)));
    EXPECT_EQ(array.Committed(), 0u);

    const size_t step = 100000 * sizeof(void*);
    std::vector<size_t> commitSizes;
    for (int32_t i = 0; i < 100001; ++i) {
        ASSERT_NE(array.NewElement(), nullptr);
        if (commitSizes.empty() || commitSizes.back() != array.Committed()) {
            commitSizes.push_back(array.Committed());
        }
    }
    // The first push commits room for 100,000 pointers; the 100,001st commits once more.
    EXPECT_EQ(commitSizes, (std::vector<size_t>{step, 2 * step}));
    EXPECT_EQ(array.As<Element>(100000)->id, 100000);
    EXPECT_EQ(array.At(100001), nullptr);
    EXPECT_EQ(array.At(-1), nullptr);
}

TEST_F(ReservedPointerArrayTest, RefusesToGrowPastItsReservation) {
    ReservedPointerArray array(kOperations);
    ASSERT_TRUE(array.Reserve(1000));
    ASSERT_EQ(array.Reserved(), PagesFor(1000 * sizeof(void*)));
    const auto capacity = static_cast<int32_t>(array.Capacity());
    ASSERT_GE(capacity, 1000);
    Fill(array, capacity);
    EXPECT_EQ(array.Committed(), array.Reserved());  // the last step stops at the end

    errno = 0;
    EXPECT_EQ(array.NewElement(), nullptr);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(createdCount, capacity);  // nothing was made only to be lost
    Element outsider;
    EXPECT_FALSE(array.Push(&outsider));
    EXPECT_EQ(array.Count(), capacity);
    for (int32_t i = 0; i < capacity; ++i) ASSERT_EQ(array.As<Element>(i)->id, i);

    array.Trim();  // a full array keeps exactly its reservation committed
    EXPECT_EQ(array.Committed(), array.Reserved());
    const int32_t last = capacity - 1;
    EXPECT_EQ(array.RemoveAt(&last, 1), 1);
    EXPECT_NE(array.NewElement(), nullptr);

    ReservedPointerArray unreserved(kOperations);
    EXPECT_FALSE(unreserved.Push(&outsider));
    EXPECT_EQ(unreserved.NewElement(), nullptr);
}

TEST_F(ReservedPointerArrayTest, RemoveAtTakesPositionsInTheOrderGiven) {
    struct Case {
        std::vector<int32_t> positions;
        std::vector<int32_t> remaining;
        std::vector<int32_t> destroyed;
    };
    const Case cases[] = {
        {{5, 2}, {0, 1, 3, 4, 6, 7}, {5, 2}}, {{-1, 7, 3, -1}, {0, 1, 2, 4, 5, 6}, {7, 3}},
        {{8, 0}, {1, 2, 3, 4, 5, 6, 7}, {0}},  // 8 is past the end
        {{2, 5}, {0, 1, 3, 4, 5, 7}, {2, 6}},  // ascending: 5 is taken after the move
        {{7, 7}, {0, 1, 2, 3, 4, 5, 6}, {7}},  // the second 7 is past the end by its turn
        {{}, {0, 1, 2, 3, 4, 5, 6, 7}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        ReservedPointerArray array(kOperations);
        ASSERT_TRUE(array.Reserve(100));
        Fill(array, 8);
        const auto n = static_cast<int32_t>(c.positions.size());
        EXPECT_EQ(array.RemoveAt(c.positions.data(), n), static_cast<int32_t>(c.destroyed.size()));
        EXPECT_EQ(Ids(array), c.remaining);
        EXPECT_EQ(destroyedIds, c.destroyed);
        EXPECT_EQ(array.At(array.Count()), nullptr);
    }
}

TEST_F(ReservedPointerArrayTest, RemoveOneRenumberedTellsElementsTheirNewPositions) {
    ReservedPointerArray array(kOperations);
    ASSERT_TRUE(array.Reserve(100));
    Fill(array, 5);
    EXPECT_TRUE(array.RemoveOneRenumbered(1));
    EXPECT_FALSE(array.RemoveOneRenumbered(4));
    EXPECT_EQ(Ids(array), (std::vector<int32_t>{0, 2, 3, 4}));
    for (int32_t i = 1; i < array.Count(); ++i) EXPECT_EQ(array.As<Element>(i)->position, i);
    EXPECT_EQ(destroyedIds, (std::vector<int32_t>{1}));
}

TEST_F(ReservedPointerArrayTest, TrimClearReserveAndReleaseOwnTheElements) {
    ReservedPointerArray array(kOperations);
    ASSERT_TRUE(array.Reserve(0x100000));
    const size_t reserved = array.Reserved();
    Fill(array, 10);
    array.Trim();
    EXPECT_EQ(array.Committed(), PageSize());
    Fill(array, 1000);  // grows again after a trim
    EXPECT_EQ(array.Count(), 1010);

    array.Clear();
    EXPECT_EQ(destroyedIds.size(), 1010u);
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Committed(), 0u);
    EXPECT_EQ(array.Reserved(), reserved);
    Fill(array, 3);
    array.Trim();  // with elements: keeps them
    EXPECT_EQ(array.Count(), 3);

    ASSERT_TRUE(array.Reserve(10));  // a new reservation destroys what was there
    EXPECT_EQ(destroyedIds.size(), 1013u);
    Fill(array, 2);
    array.Release();
    EXPECT_EQ(destroyedIds.size(), 1015u);
    EXPECT_EQ(array.Reserved(), 0u);
    EXPECT_EQ(array.NewElement(), nullptr);

    {
        ReservedPointerArray scoped(kOperations);
        ASSERT_TRUE(scoped.Reserve(10));
        Fill(scoped, 4);
    }
    EXPECT_EQ(destroyedIds.size(), 1019u);
    EXPECT_EQ(createdCount, 1019);
}

TEST(ReservedBufferTest, AllocateRoundsAlignsAndCommitsInMebibytes) {
    ReservedBuffer buffer;
    uint8_t* base = buffer.Reserve(0x400000);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(buffer.Reserved(), PagesFor(0x400000));
    EXPECT_EQ(buffer.Allocate(0), nullptr);
    EXPECT_EQ(buffer.Committed(), 0u);

    EXPECT_EQ(buffer.Allocate(1), base);
    EXPECT_EQ(buffer.Used(), sizeof(void*));
    EXPECT_EQ(buffer.Committed(), kMiB);
    ASSERT_TRUE(buffer.Append("abc", 3));
    // After an unaligned append the next block still starts on a pointer boundary.
    void* block = buffer.Allocate(sizeof(void*));
    EXPECT_EQ(block, base + 2 * sizeof(void*));
    *static_cast<void**>(block) = block;
    EXPECT_EQ(buffer.Used(), 3 * sizeof(void*));

    EXPECT_NE(buffer.Allocate(kMiB), nullptr);  // passes the committed end: one more step
    EXPECT_EQ(buffer.Committed(), 3 * sizeof(void*) + kMiB);
    EXPECT_EQ(std::memcmp(base + sizeof(void*), "abc", 3), 0);
}

TEST(ReservedBufferTest, AppendCommitsInMebibytes) {
    ReservedBuffer buffer;
    ASSERT_NE(buffer.Reserve(0x2000000), nullptr);
    EXPECT_TRUE(buffer.Append("x", 0));
    EXPECT_EQ(buffer.Committed(), 0u);

    std::vector<uint8_t> chunk(kMiB - 10, 'a');
    ASSERT_TRUE(buffer.Append("0123456789", 10));
    EXPECT_EQ(buffer.Committed(), kMiB);
    ASSERT_TRUE(buffer.Append(chunk.data(), chunk.size()));  // exactly fills the first step
    EXPECT_EQ(buffer.Committed(), kMiB);
    ASSERT_TRUE(buffer.Append("b", 1));
    EXPECT_EQ(buffer.Committed(), 2 * kMiB);

    std::vector<uint8_t> large(kMiB + kMiB / 2, 'c');  // a piece larger than one step
    ASSERT_TRUE(buffer.Append(large.data(), large.size()));
    EXPECT_EQ(buffer.Committed(), kMiB + 1 + 2 * kMiB);
    EXPECT_EQ(buffer.Used(), kMiB + 1 + large.size());
    EXPECT_EQ(std::memcmp(buffer.Base(), "0123456789", 10), 0);
    EXPECT_EQ(buffer.Base()[kMiB], 'b');
}

TEST(ReservedBufferTest, RefusesToGrowPastItsReservation) {
    ReservedBuffer buffer;
    ASSERT_NE(buffer.Reserve(10000), nullptr);
    const size_t reserved = buffer.Reserved();
    ASSERT_EQ(reserved, PagesFor(10000));

    std::vector<uint8_t> head(reserved - 100, 'h');
    ASSERT_TRUE(buffer.Append(head.data(), head.size()));
    EXPECT_EQ(buffer.Committed(), reserved);  // the step stops at the reservation's end

    std::vector<uint8_t> tail(101, 't');
    errno = 0;
    EXPECT_FALSE(buffer.Append(tail.data(), tail.size()));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(buffer.Used(), head.size());
    EXPECT_EQ(buffer.Allocate(104), nullptr);
    EXPECT_EQ(buffer.Used(), head.size());

    ASSERT_TRUE(buffer.Append(tail.data(), 100));  // exactly to the end
    EXPECT_EQ(buffer.Used(), reserved);
    EXPECT_FALSE(buffer.Append("z", 1));
    EXPECT_EQ(buffer.Allocate(1), nullptr);
    EXPECT_EQ(buffer.Base()[0], 'h');
    EXPECT_EQ(buffer.Base()[reserved - 100], 't');
    EXPECT_EQ(buffer.Base()[reserved - 1], 't');

    ReservedBuffer unreserved;
    EXPECT_FALSE(unreserved.Append("z", 1));
    EXPECT_EQ(unreserved.Allocate(1), nullptr);
}

TEST(ReservedBufferTest, TrimAndDecommitGiveMemoryBack) {
    ReservedBuffer buffer;
    ASSERT_NE(buffer.Reserve(0x2000000), nullptr);
    std::vector<uint8_t> data(5000, 'd');
    ASSERT_TRUE(buffer.Append(data.data(), data.size()));
    buffer.Trim();
    EXPECT_EQ(buffer.Committed(), PagesFor(5000));
    EXPECT_EQ(buffer.Base()[4999], 'd');
    ASSERT_TRUE(buffer.Append(data.data(), data.size()));  // grows again after a trim
    EXPECT_EQ(buffer.Base()[9999], 'd');

    buffer.DecommitAll();
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_EQ(buffer.Committed(), 0u);
    ASSERT_TRUE(buffer.Append("e", 1));
    EXPECT_EQ(buffer.Base()[0], 'e');
    EXPECT_EQ(buffer.Base()[1], 0);  // fresh pages

    buffer.Release();
    EXPECT_EQ(buffer.Base(), nullptr);
    EXPECT_EQ(buffer.Reserved(), 0u);
}

}  // namespace
}  // namespace velquist
