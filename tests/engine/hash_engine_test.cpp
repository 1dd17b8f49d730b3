#include "engine/hash_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "common/scratch_folder.h"
#include "engine/app_messages.h"
#include "platform/message_target.h"

namespace velquist {
namespace {

using testing::ReadText;
using testing::ScratchFolder;

// Pumps the queue until the given message arrives; false on a time-out.
bool WaitFor(QueueMessageTarget& target, uint32_t wanted) {
    PostedMessage message;
    while (target.Wait(std::chrono::seconds(60), &message)) {
        if (message.message == wanted) return true;
    }
    return false;
}

TEST(HashEngine, BatchJobWritesTheLists) {
    ScratchFolder scratch;
    scratch.Write("tree/a.txt", "abc");
    scratch.Write("tree/sub/b.txt", "");
    AppSettings settings;
    settings.SetAlgorithmsFromMask(AlgoCrc32 | AlgoMd5);
    settings.SetListFormats(kListWinCrc);
    settings.Subfolder = 1;
    settings.inputPaths = {scratch / "tree"};
    settings.outputPath = scratch / "out/list.txt";
    QueueMessageTarget target;
    HashEngine engine;
    engine.SetOwner(settings);
    engine.SetMessageTarget(&target);
    ASSERT_TRUE(engine.PrepareBatchList());
    ASSERT_EQ(engine.StartBatch(), 0);
    ASSERT_TRUE(WaitFor(target, WM_APP_HASH_DONE));
    engine.JoinHashing();
    EXPECT_FALSE(engine.HasError()) << engine.LastErrorText();
    ASSERT_EQ(engine.WrittenLists().size(), 2u);
    EXPECT_EQ(engine.WrittenLists()[1], scratch / "out/list.md5");
    EXPECT_NE(ReadText(scratch / "out/list.md5").find("900150983CD24FB0D6963F7D28E17F72"),
              std::string::npos);
    EXPECT_EQ(settings.OutComboBox.entries.front(), scratch / "out/list.md5");
    EXPECT_EQ(engine.JobFraction(), 65536u);
    engine.ClearAll();
    engine.ReleaseBatchList();
}

}  // namespace
}  // namespace velquist
