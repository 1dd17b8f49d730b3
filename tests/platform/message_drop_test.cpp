#include "platform/message_target.h"

#include <gtest/gtest.h>

#include <vector>

namespace velquist {
namespace {

TEST(QueueMessageTargetDrop, DropsOnlyTheRangeAndKeepsTheOrderOfTheRest) {
    QueueMessageTarget target;
    target.DropRange(0x8103, 0x8104);
    const uint32_t posted[] = {0x8100, 0x8103, 0x8102, 0x8104, 0x8105, 0x8101};
    intptr_t n = 0;
    for (uint32_t message : posted) target.Post(message, 0, n++);
    std::vector<PostedMessage> taken;
    PostedMessage message;
    while (target.TryTake(&message)) taken.push_back(message);
    EXPECT_EQ(taken, (std::vector<PostedMessage>{
                         {0x8100, 0, 0}, {0x8102, 0, 2}, {0x8105, 0, 4}, {0x8101, 0, 5}}));
}

}  // namespace
}  // namespace velquist
