#include "platform/display_width.h"

#include <gtest/gtest.h>

#include <string>

namespace velquist {
namespace {

TEST(DisplayWidth, CountsColumnsAsAFixedWidthFontShowsThem) {
    struct Case {
        std::string text;
        int32_t columns;
    };
    const Case cases[] = {
        {"", 0},
        {"readme.txt", 10},
        {"日本語の名前.txt", 16},    // CJK ideographs and hiragana: two each
        {"한국어.txt", 10},          // Hangul syllables
        {"ＡＢＣ", 6},               // fullwidth Latin
        {"ｱｲｳ", 3},                  // halfwidth katakana stay narrow
        {"café", 4},                 // precomposed é
        {"cafe\u0301", 4},           // e and a combining acute accent
        {"か\u3099", 2},             // kana and its combining voiced mark
        {"a\u200Bb", 2},             // zero width space
        {"Ελληνικά Кириллица", 18},  // other scripts: one each
        {"\U0001F600", 2},           // an emoji
        {"\U00020000", 2},           // CJK extension B, four bytes
        // Bytes that are not UTF-8 (CP932 "日本", a lone continuation byte, a truncated
        // sequence, an over-long '/'): one column each.
        {"\x93\xfa\x96\x7b", 4},
        {"a\x80z", 3},
        {"\xe6\x97", 2},
        {"\xc0\xaf", 2},
        {"\xed\xa0\x80", 3},  // a UTF-16 surrogate is not a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayWidth(c.text), c.columns) << c.text;
    }
}

}  // namespace
}  // namespace velquist
