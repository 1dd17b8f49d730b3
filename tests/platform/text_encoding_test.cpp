#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace velquist {
namespace {

TEST(TextEncoding, TellsUtf8FromEverythingElse) {
    struct Case {
        std::string text;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii\r\n", true},
        {"日本語の名前.txt", true},
        {"\U0010FFFF", true},
        {"\x93\xfa\x96\x7b\x8c\xea", false},  // "日本語" in CP932
        {"\xc0\xaf", false},                  // over-long '/'
        {"\xe0\x80\xaf", false},              // over-long '/' in three bytes
        {"\xed\xa0\x80", false},              // a surrogate
        {"\xf4\x90\x80\x80", false},          // past U+10FFFF
        {"\xe6\x97", false},                  // cut off at the end
        {"a\x80", false},                     // a lone continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.utf8) << c.text;
}

TEST(TextEncoding, DecodesLegacyCodePagesAndSaysWhereItCannot) {
    struct Case {
        std::string text;
        std::string codePage;
        int result;
        std::string decoded;
        size_t badOffset;
    };
    const Case cases[] = {
        // "日本語\表.txt": CP932's 0x5C stays a backslash, also as the second byte of 表.
        {"\x93\xfa\x96\x7b\x8c\xea\\\x95\x5c.txt", "CP932", 0, "日本語\\表.txt", 0},
        {"\xc7\xd1\xb1\xb9\xbe\xee.txt", "CP949", 0, "한국어.txt", 0},
        {"ok\r\n\x82\xa0\xff\x80", "CP932", EILSEQ, "", 6},
        {"cut\x82", "CP932", EILSEQ, "", 3},
        {"x", "NO-SUCH-CODE-PAGE", EINVAL, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoded + " from " + c.codePage);
        std::string out = "stale";
        size_t bad = 0;
        EXPECT_EQ(DecodeToUtf8(c.text, c.codePage, out, &bad), c.result);
        EXPECT_EQ(out, c.decoded);
        EXPECT_EQ(bad, c.badOffset);
    }
    // Longer than one pass of the conversion buffer.
    std::string many;
    std::string expected;
    for (int i = 0; i < 50000; ++i) {
        many += "\x93\xfa";
        expected += "日";
    }
    std::string out;
    EXPECT_EQ(DecodeToUtf8(many, "CP932", out), 0);
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace velquist
