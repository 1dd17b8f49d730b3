#include "app/message_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

// The setting wins when it names a language we speak; otherwise (empty, or a value we do not
// know, which earns one warning) only a Japanese or Korean locale keeps the original texts.
TEST_F(MessageTextTest, LanguageBySettingThenLocale) {
    struct Case {
        const char* setting;
        bool localeIsOriginal;
        bool english;
        bool warned;
    };
    const Case cases[] = {
        {"", false, true, false},       {"", true, false, false},
        {"en", true, true, false},      {"EN_gb", true, true, false},
        {"en-US.UTF-8", true, true, false},
        {"ja", false, false, false},    {"ko", false, false, false},
        {"Orig", false, false, false},  {"ja_JP", false, false, false},
        {"fr", false, true, true},      {"fr", true, false, true},
        {"english", false, true, true}, {"original", true, false, true},
        {"jap", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.localeIsOriginal ? " / ja locale" : " / C"));
        std::string warning;
        EXPECT_EQ(ChoosesEnglish(c.setting, c.localeIsOriginal, &warning), c.english);
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
        if (c.warned) {
            EXPECT_NE(warning.find(std::string("Language=") + c.setting), std::string::npos);
        }
    }
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set decides, as in the C library; C and
// POSIX are not the original languages.
TEST_F(MessageTextTest, LocaleOfTheOriginalTexts) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        bool original;
    };
    const Case cases[] = {
        {"", "", "ja_JP.UTF-8", true},       {"", "", "ko_KR.eucKR", true},
        {"", "", "C.UTF-8", false},          {"", "", "", false},
        {"", "", "de_DE.UTF-8", false},      {"C", "", "ja_JP.UTF-8", false},
        {"", "ko_KR.UTF-8", "C", true},      {"", "POSIX", "ja_JP.UTF-8", false},
        {"ja_JP.UTF-8", "C", "C", true},     {"", "", "jam", false},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    for (int i = 0; i < 3; ++i) saved[i] = std::getenv(names[i]) ? std::getenv(names[i]) : "";
    for (const Case& c : cases) {
        const char* values[] = {c.all, c.messages, c.lang};
        for (int i = 0; i < 3; ++i) setenv(names[i], values[i], 1);
        EXPECT_EQ(LocaleIsOriginal(), c.original)
            << c.all << " / " << c.messages << " / " << c.lang;
    }
    for (int i = 0; i < 3; ++i) setenv(names[i], saved[i].c_str(), 1);
}

}  // namespace
}  // namespace velquist
