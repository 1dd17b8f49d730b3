#include "app/message_text.h"

#include <gtest/gtest.h>

#include "app/progress_text.h"
#include "hashlist/verifier.h"

namespace velquist {
namespace {

class MessageTextTest : public ::testing::Test {
protected:
    void TearDown() override { SetEnglishMessages(false); }
};

// Each line is looked up on its own, so an error box's text (path, message, error number,
// the system's text) keeps its path and system text and changes only the program's words.
TEST_F(MessageTextTest, EnglishFormsLineByLine) {
    struct Case {
        std::string original;
        std::string english;
    };
    const Case cases[] = {
        {"/tmp/a b.txt\n上記のファイルをOpenできませんでした\n\nエラー番号 : 13\nPermission denied",
         "/tmp/a b.txt\nCould not open the file above\n\nError number: 13\nPermission denied"},
        {kDigestDiffersMessage, "The hash differs"},
        {kConflictingRowsMessage,
         "The hash list has differing lines for this name, so a match is uncertain"},
        {"ハッシュが違います ", "ハッシュが違います "},  // not a message: left alone
        {"", ""},
        {"\n", "\n"},
    };
    for (const Case& c : cases) {
        SetEnglishMessages(false);
        EXPECT_EQ(Said(c.original), c.original);
        SetEnglishMessages(true);
        EXPECT_EQ(Said(c.original), c.english);
    }
    EXPECT_EQ(FoundText(1234, 5678901), "1,234 files   5,678,901 bytes");
    SetEnglishMessages(false);
    EXPECT_EQ(FoundText(1234, 5678901), "1,234 파일   5,678,901 바이트");
}

}  // namespace
}  // namespace velquist
