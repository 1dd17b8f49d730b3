#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

#include "common/scratch_folder.h"

namespace velquist {
namespace {

TEST(IniFile, LooksUpValuesByTheReadingRules) {
    IniFile ini;
    ini.Parse(
        "\xEF\xBB\xBF"
        "orphan=before any section\r\n"
        "[ Window ]\r\n"
        "Top = 12 \r\n"
        "top=second occurrence\n"
        "; Left=commented out\n"
        "# cx=commented out\n"
        "no equals sign here\n"
        "Quoted=\"  padded  \"\n"
        "Inner=\"a\" \"b\"\n"
        "Single='kept'\n"
        "HalfQuote=\"open\n"
        "Equals=a=b=c\n"
        "Empty=\n"
        "[option]\n"
        "Key=option value\n"
        "[Window]\n"
        "Later=in a repeated section\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;  // null when the key must not be found
        bool quoted;
    };
    const Case cases[] = {
        {"window", "TOP", "12", false},      // names ignore case; first occurrence wins
        {"Window", "Left", nullptr, false},  // comments
        {"Window", "cx", nullptr, false},         {"Window", "no equals sign here", nullptr, false},
        {"Window", "Quoted", "  padded  ", true}, {"Window", "Inner", "a\" \"b", true},
        {"Window", "Single", "'kept'", false},    {"Window", "HalfQuote", "\"open", false},
        {"Window", "Equals", "a=b=c", false},     {"Window", "Empty", "", false},
        {"OPTION", "key", "option value", false}, {"Window", "orphan", nullptr, false},
        {"", "orphan", nullptr, false},           {"Missing", "Top", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        std::string value;
        bool quoted = !c.quoted;
        bool found = ini.Lookup(c.section, c.key, value, &quoted);
        ASSERT_EQ(found, c.value != nullptr);
        if (found) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(quoted, c.quoted);
        }
    }
    EXPECT_EQ(ini.GetString("Window", "Missing", "fallback"), "fallback");
}

TEST(IniFile, NumbersAreTheLeadingDigits) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"123", 123},
        {"123abc", 123},
        {"-10000", -10000},
        {"+7", 7},
        {" 42 ", 42},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"0x10", 0},
        {"1.5", 1},
        {"99999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(IniFile::ParseLeadingInt(c.text), c.value) << c.text;

    IniFile ini;
    ini.Parse("[S]\nNumber=\"5\"\nText=five\n");
    EXPECT_EQ(ini.GetInt("S", "Number", -1), 5);
    EXPECT_EQ(ini.GetInt("S", "Text", -1), 0);
    EXPECT_EQ(ini.GetInt("S", "Missing", -1), -1);
}

TEST(IniFile, EditingKeepsEverythingItDoesNotTouch) {
    IniFile ini;
    ini.Parse(
        "; written by hand\n"
        "[Window]\n"
        "TOP = 1\n"
        "Foreign=kept\n"
        "\n"
        "[Plugin]\n"
        "Anything = \"as it was\"\n"
        "; trailing comment\n");
    ini.SetInt("window", "Top", -5);
    ini.SetInt("Window", "Left", 7);
    ini.SetString("Option", "Name", "value");
    ini.SetString("Plugin", "New", "x");
    EXPECT_TRUE(ini.RemoveKey("WINDOW", "foreign"));
    EXPECT_FALSE(ini.RemoveKey("Window", "Foreign"));
    EXPECT_EQ(ini.Serialize(),
              "; written by hand\n"
              "[Window]\n"
              "TOP=-5\n"
              "Left=7\n"
              "\n"
              "[Plugin]\n"
              "Anything = \"as it was\"\n"
              "New=x\n"
              "; trailing comment\n"
              "\n"
              "[Option]\n"
              "Name=value\n");

    IniFile fresh;
    fresh.SetInt("A", "x", 1);
    fresh.SetInt("B", "y", 2);
    EXPECT_EQ(fresh.Serialize(), "[A]\nx=1\n\n[B]\ny=2\n");
}

TEST(IniFile, ValuesSurviveAWriteAndRead) {
    // Every value without a line break reads back exactly, inner and outer quotes included.
    const char* values[] = {"plain",          "  padded  ", "\ttab", "",     "a=b",
                            "日本語のパス",   R"("a b" "c d")", R"( a"b )", R"("en")", R"("")",
                            R"(")",           R"( ")",        R"(a"b)"};
    IniFile written;
    for (size_t i = 0; i < std::size(values); ++i) {
        written.SetString("S", "K" + std::to_string(i), values[i]);
    }
    written.SetString("S", "Broken", "line one\nline two\r\n[Injected]");
    IniFile read;
    read.Parse(written.Serialize());
    for (size_t i = 0; i < std::size(values); ++i) {
        std::string value;
        ASSERT_TRUE(read.Lookup("S", "K" + std::to_string(i), value));
        EXPECT_EQ(value, values[i]);
    }
    // A line break cannot smuggle in a section or key of its own.
    EXPECT_EQ(read.GetString("S", "Broken", ""), "line one line two  [Injected]");
    EXPECT_TRUE(read.Keys("Injected").empty());
}

// A CR that ends no line, and a byte order mark after the first, mean the same when read
// again after a save: neither may hide a section or change a value in between.
TEST(IniFile, StrayCarriageReturnsAndByteOrderMarksReadAsTheSaveWritesThem) {
    IniFile ini;
    ini.Parse(
        "\xEF\xBB\xBF\xEF\xBB\xBF[Window]\n"
        "cx=1\n"
        "[OutComboBox\r\r\n"
        "string1=/hidden\r\r\n"
        "inner=a\rb\n");
    EXPECT_EQ(ini.GetInt("Window", "cx", 0), 1);
    EXPECT_EQ(ini.GetString("OutComboBox", "string1", "missing"), "/hidden");
    EXPECT_EQ(ini.GetString("OutComboBox", "inner", "missing"), "a b");
    ini.SetString("OutComboBox", "inner", ini.GetString("OutComboBox", "inner", ""));
    IniFile again;
    again.Parse(ini.Serialize());
    EXPECT_EQ(again.GetInt("Window", "cx", 0), 1);
    EXPECT_EQ(again.GetString("OutComboBox", "string1", "missing"), "/hidden");
    EXPECT_EQ(again.GetString("OutComboBox", "inner", "missing"), "a b");
    EXPECT_EQ(again.Keys("OutComboBox").size(), 2u);
}

TEST(IniFile, LoadRefusesWhatIsNoTextFile) {
    testing::ScratchFolder scratch;
    IniFile ini;
    ini.SetInt("S", "k", 1);
    EXPECT_EQ(ini.Load(scratch / "missing.ini"), ENOENT);
    EXPECT_EQ(ini.Serialize(), "");

    testing::WriteText(scratch / "binary.ini", std::string("[S]\nk=1\n\0\x01\x02", 11));
    EXPECT_EQ(ini.Load(scratch / "binary.ini"), IniFile::kNotText);
    std::string value;
    EXPECT_FALSE(ini.Lookup("S", "k", value));

    testing::WriteText(scratch / "good.ini", "[S]\nk=1\n");
    EXPECT_EQ(ini.Load(scratch / "good.ini"), 0);
    EXPECT_EQ(ini.GetInt("S", "k", 0), 1);
    ini.SetInt("S", "k", 2);
    EXPECT_EQ(ini.Save(scratch / "good.ini"), 0);
    EXPECT_EQ(testing::ReadText(scratch / "good.ini"), "[S]\nk=2\n");
}

}  // namespace
}  // namespace velquist
