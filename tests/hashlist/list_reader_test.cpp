#include "hashlist/list_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/list_examples.h"

namespace velquist {
namespace {

using testing::kFctByCrc;
using testing::kFormat1;
using testing::kFormat2;
using testing::kWinCrc;
using testing::Row;
using testing::RowsOf;
using testing::ScratchFolder;

// The rule and Total line that close every layout but FCTbyCRC.
std::string Footer(int rows) {
    return "--------------------\r\nTotal  " + std::to_string(rows) + " Files  0 Bytes\r\n";
}

class ListReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(list.Prepare()); }

    bool Parse(std::string_view text) {
        error = ListReadError{};
        return ParseHashList(list, text, &error);
    }

    IndexedEntryList list{2};
    ListReadError error;
};

TEST_F(ListReaderTest, ReadsTheFourLayoutsBack) {
    const std::vector<Row> listed = {
        {"readme.txt", 1234, "2004-03-15 09:08:07", "1A2B3C4D"},
        {"sub/data.bin", 1048576, "2004-03-16 23:59:01", "CAFE0001"},
    };
    // WinCRC has no time stamps: its rows carry the epoch in local time (TZ is Asia/Tokyo).
    const std::vector<Row> epoch = {
        {"readme.txt", 1234, "1970-01-01 09:00:00", "1A2B3C4D"},
        {"sub/data.bin", 1048576, "1970-01-01 09:00:00", "CAFE0001"},
    };
    const std::vector<Row> both = {
        {"readme.txt", 1234, "2004-03-15 09:08:07", "1A2B3C4D/00112233445566778899AABBCCDDEEFF"},
        {"sub/data.bin", 1048576, "2004-03-16 23:59:01",
         "CAFE0001/FFEEDDCCBBAA99887766554433221100"},
    };
    struct Case {
        const char* layout;
        const char* text;
        AlgorithmMask mask;
        int32_t flags;
        const std::vector<Row>& rows;
    };
    const Case cases[] = {
        {"WinCRC", kWinCrc, AlgoCrc32, 1, epoch},
        {"FCTbyCRC", kFctByCrc, AlgoCrc32, 3, listed},
        {"Format 1", kFormat1, AlgoCrc32, 3, listed},
        {"Format 2", kFormat2, AlgoCrc32 | AlgoMd5, 3, both},
    };
    // Each as written (CR LF), with bare LF (dos2unix, a git checkout), and with both mixed.
    // everyOther keeps the CR of every second line.
    const auto withLf = [](const std::string& text, bool everyOther) {
        std::string result;
        bool keep = false;
        for (const char c : text) {
            if (c == '\r') {
                if (keep) result += c;
                keep = everyOther && !keep;
                continue;
            }
            result += c;
        }
        return result;
    };
    for (const Case& c : cases) {
        for (const std::string& text : {std::string(c.text), withLf(c.text, false),
                                        withLf(c.text, true)}) {
            SCOPED_TRACE(std::string(c.layout) + ": " + text);
            ASSERT_TRUE(Parse(text)) << error.text << " at line " << error.line;
            EXPECT_EQ(list.Mask(), c.mask);
            EXPECT_EQ(list.listFlags, c.flags);
            EXPECT_EQ(RowsOf(list), c.rows);
            // Names are found by their relative name, case folded.
            EXPECT_EQ(list.FindByName("SUB/Data.bin"), list.EntryAt(1));
        }
    }
}

// What other writers of the same layouts produce, and what our own long names and odd sizes
// look like.
TEST_F(ListReaderTest, ToleratesTheVariationsOfOtherWriters) {
    const std::string longName = std::string(12000, 'n') + ".bin";
    struct Case {
        const char* what;
        std::string text;
        AlgorithmMask mask;
        int32_t flags;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"lower-case header and digests, blank lines among the rows",
         "\r\n\r\nlisting of files md5/sha1: \r\n\r\n"
         "date       time     bytes name md5                              sha1\r\n"
         "-\r\n"
         "\r\n"
         "2004-03-15 09:08:07 7 a.txt 00112233445566778899aabbccddeeff "
         "00112233445566778899aabbccddeeff00112233\r\n"
         "\r\n" +
             Footer(1),
         AlgoMd5 | AlgoSha1,
         3,
         {{"a.txt", 7, "2004-03-15 09:08:07",
           "00112233445566778899AABBCCDDEEFF/00112233445566778899AABBCCDDEEFF00112233"}}},
        {"names with blank runs: kept inside, dropped at the end; '/' and '\\' both separate",
         "Listing of files CRC32/MD5: \r\n\r\n"
         "Date       Time     Bytes     Name            CRC32    MD5\r\n"
         "---\r\n"
         "2004-03-15 09:08:07         1 a  b\\c d.txt    00000001 "
         "000000000000000000000000000000FF\r\n"
         "2004-03-15 09:08:07         2 x/y            00000002 "
         "00000000000000000000000000000000\r\n" +
             Footer(2),
         AlgoCrc32 | AlgoMd5,
         3,
         {{"a  b/c d.txt", 1, "2004-03-15 09:08:07", "00000001/000000000000000000000000000000FF"},
          {"x/y", 2, "2004-03-15 09:08:07", "00000002/00000000000000000000000000000000"}}},
        {"a size wider than its field, a name with a trailing blank as the last column",
         "Listing of files CRC: \r\n\r\n"
         "Date       Time          Bytes  CRC Name\r\n"
         "---\r\n"
         "2004-03-15 09:08:07 12345678901 ABCD trail \r\n",
         AlgoCrc16,
         3,
         {{"trail ", 12345678901, "2004-03-15 09:08:07", "ABCD"}}},
        {"columns in another order, without date and time: no time stamps to compare",
         "Listing of files SHA1: \r\n\r\n"
         "SHA1 Name Bytes\r\n"
         "---\r\n"
         "0123456789abcdef0123456789ABCDEF01234567 my file.txt 1,000\r\n" + Footer(1),
         AlgoSha1,
         1,
         {{"my file.txt", 1000, "0000-00-00 00:00:00",
           "0123456789ABCDEF0123456789ABCDEF01234567"}}},
        {"the date is read from its own column wherever it stands",
         "Listing of files CRC32: \r\n\r\n"
         "Bytes Time Date CRC32 Name\r\n"
         "---\r\n"
         "5 01:02:03 1999-12-31 0000000F f.txt\r\n" + Footer(1),
         AlgoCrc32,
         3,
         {{"f.txt", 5, "1999-12-31 01:02:03", "0000000F"}}},
        {"the algorithm line stops at a label it does not know",
         "Listing of files CRC32/RMD160/MD5: \r\n\r\n"
         "Date       Time     Bytes     Name CRC32\r\n"
         "---\r\n" +
             Footer(0),
         AlgoCrc32,
         3,
         {}},
        {"a name longer than any line buffer",
         "Listing of files CRC32: \r\n\r\nDate Time Bytes CRC32 Name\r\n---\r\n"
         "2004-03-15 09:08:07 3 00000003 " +
             longName + "\r\n" + Footer(1),
         AlgoCrc32,
         3,
         {{longName, 3, "2004-03-15 09:08:07", "00000003"}}},
        // 日本語.txt is 13 bytes and 10 columns: padded by bytes (older lists) or by columns.
        {"WinCRC: names padded by bytes or by display columns",
         "Name           CRC   Bytes\r\n"
         "-------------  ----  ------\r\n"
         "日本語.txt     0001       1\r\n"
         "日本語2.txt  0002       2\r\n"
         "ascii-name-13  0003       3\r\n" +
             Footer(3),
         AlgoCrc16,
         1,
         {{"日本語.txt", 1, "1970-01-01 09:00:00", "0001"},
          {"日本語2.txt", 2, "1970-01-01 09:00:00", "0002"},
          {"ascii-name-13", 3, "1970-01-01 09:00:00", "0003"}}},
        {"Format 2: names padded by bytes or by display columns",
         "Listing of files CRC: \r\n\r\n"
         "Date       Time     Bytes  Name          CRC\r\n"
         "---------- -------- ------ ------------- ----\r\n"
         "2004-03-15 09:08:07      1 日本語.txt    0001\r\n"
         "2004-03-15 09:08:07      2 日本語2.txt 0002\r\n" +
             Footer(2),
         AlgoCrc16,
         3,
         {{"日本語.txt", 1, "2004-03-15 09:08:07", "0001"},
          {"日本語2.txt", 2, "2004-03-15 09:08:07", "0002"}}},
        {"WinCRC: header and rule only is an empty list",
         "Name   CRC32     Bytes\r\n-----  --------  ------\r\n" + Footer(0),
         AlgoCrc32,
         1,
         {}},
        {"WinCRC: names with blanks, leading blanks kept, last line without CR LF",
         "Name  sha256  Bytes\r\n\r\n----\r\n"
         "  two  words  " + std::string(62, '0') + "0F  12\r\n"
         "a ----b  " + std::string(62, '0') + "0e  3\r\n"
         "--------------------\r\nTotal  2 Files  15 Bytes",
         AlgoSha256,
         1,
         {{"  two  words", 12, "1970-01-01 09:00:00", std::string(62, '0') + "0F"},
          {"a ----b", 3, "1970-01-01 09:00:00", std::string(62, '0') + "0E"}}},
        {"WinCRC: a rule drawn per column ends the rows too",
         "Name  CRC  Bytes\r\n----\r\n"
         "a  FFFF  1\r\n"
         " ------  ----  ---\r\n"
         "Total  1 Files  1 Bytes\r\n"
         "never  read\r\n",
         AlgoCrc16,
         1,
         {{"a", 1, "1970-01-01 09:00:00", "FFFF"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Parse(c.text)) << error.text << " at line " << error.line;
        EXPECT_EQ(list.Mask(), c.mask);
        EXPECT_EQ(list.listFlags, c.flags);
        EXPECT_EQ(RowsOf(list), c.rows);
    }
}

TEST_F(ListReaderTest, RefusesDamagedListsWhole) {
    const std::string listing =
        "Listing of files CRC32: \r\n\r\nDate       Time     Bytes     CRC32    Name\r\n---\r\n"
        "2004-03-15 09:08:07     1,234 1A2B3C4D readme.txt\r\n";
    struct Case {
        std::string text;
        int errorNumber;
        int32_t line;
        const char* what;
    };
    const Case cases[] = {
        {"", ENODATA, 0, "empty file"},
        {"\r\n\r\n", EINVAL, 0, "only empty lines"},
        {"Files  CRC32  Bytes\r\n---\r\n", EINVAL, 1, "neither header"},
        {"Name  CRC32  Bytes\n-----\na  1A2B3C4D\n", EINVAL, 3, "a short row with LF ends"},
        {"Listing of files : \r\n\r\nDate Time Bytes Name\r\n---\r\n", EINVAL, 1, "no algorithm"},
        {"Listing of files CRC32: \r\n\r\n", EINVAL, 2, "no column header"},
        {"Listing of files CRC32: \r\n\r\nDate Time Bytes CRC32 Name\r\n", EINVAL, 3, "no rule"},
        {"Listing of files CRC32: \r\n\r\nDate Time Size CRC32 Name\r\n---\r\n", EINVAL, 3,
         "unknown column"},
        {"Listing of files CRC32: \r\n\r\n Date Time Bytes CRC32 Name\r\n---\r\n", EINVAL, 3,
         "header with a leading blank"},
        {"Listing of files CRC32: \r\n\r\nDate Time CRC32 Name\r\n---\r\n", EINVAL, 3, "no Bytes"},
        {"Listing of files CRC32: \r\n\r\nDate Time Bytes CRC32\r\n---\r\n", EINVAL, 3, "no Name"},
        {"Listing of files CRC32: \r\n\r\nDate Bytes Bytes CRC32 Name\r\n---\r\n", EINVAL, 3,
         "a column twice"},
        {"Listing of files CRC32: \r\n\r\nDate Bytes CRC32 Name MD5\r\n---\r\n", EINVAL, 3,
         "a digest column the algorithm line does not name"},
        {"Listing of files CRC32/MD5: \r\n\r\nDate Bytes CRC32 Name\r\n---\r\n", EINVAL, 3,
         "an algorithm without its column"},
        {listing + "2004-03-15 09:08:07\r\n", EINVAL, 6, "a row of 19 characters"},
        {listing + "2004-03-15 09:08:07     1,234 1A2B3C4D\r\n", EINVAL, 6, "too few fields"},
        {listing + "0000-03-15 09:08:07     1,234 1A2B3C4D x\r\n", EINVAL, 6, "year 0"},
        {listing + "2004-70000-1 09:08:07   1,234 1A2B3C4D x\r\n", EINVAL, 6, "month overflows"},
        {listing + "2004-03-15 09:08:07 18446744073709551616 1A2B3C4D x\r\n", EINVAL, 6,
         "size overflows"},
        {listing + std::string("2004-03-15 09:08:07 1 1A2B3C4D a\0b", 34) + "\r\n", EINVAL, 6,
         "a NUL byte in a name"},
        {"Name\r\n---\r\n", EINVAL, 1, "WinCRC without algorithm"},
        {"Name  MD6  Bytes\r\n---\r\n", EINVAL, 1, "WinCRC with an unknown algorithm"},
        {"Name  MD5  Bytes\r\n\r\n", EINVAL, 2, "WinCRC without rule"},
        {"Name  MD5  Bytes\r\n---\r\nfile.txt  00\r\n", EINVAL, 3, "WinCRC row of two fields"},
        {"Name  MD5  Bytes\r\n---\r\n  00  1\r\n", EINVAL, 3, "WinCRC row without a name"},
        // A digest is exactly its algorithm's width in hex digits, or the row is damaged.
        {listing + "2004-03-15 09:08:07     1,234 1A2B3C4O x\r\n", EINVAL, 6, "a letter O"},
        {listing + "2004-03-15 09:08:07     1,234 1A2B3C4DEE x\r\n", EINVAL, 6,
         "digits after a digest"},
        {listing + "2004-03-15 09:08:07     1,234 1A2B3C x\r\n", EINVAL, 6, "a digest cut short"},
        {"Name  MD5  Bytes\r\n---\r\nf  D41D8CD98F00B204E9800998ECF8427  0\r\n", EINVAL, 3,
         "WinCRC digest one digit short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good load first: a failed one must leave nothing of it behind.
        ASSERT_TRUE(Parse(kFormat2));
        errno = 0;
        EXPECT_FALSE(Parse(c.text));
        EXPECT_EQ(errno, c.errorNumber);
        EXPECT_EQ(error.errorNumber, c.errorNumber);
        EXPECT_EQ(error.line, c.line) << error.text;
        EXPECT_FALSE(error.text.empty());
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Mask(), 0);
        EXPECT_EQ(list.listFlags, 0);
        EXPECT_EQ(list.FindByName("readme.txt"), nullptr);
    }
}

// The footer rule ends the rows, the Total line after it closes the list, and anything after
// that is never read.
TEST_F(ListReaderTest, RowsEndAtTheFooterRule) {
    const std::string rows =
        "Listing of files CRC32: \r\n\r\nDate       Time     Bytes     CRC32    Name\r\n---\r\n"
        "2004-03-15 09:08:07     1,234 1A2B3C4D readme.txt\r\n";
    for (const char* footer :
         {"--------------------\r\n", "          - -------- ---------- x\r\n"}) {
        SCOPED_TRACE(footer);
        ASSERT_TRUE(Parse(rows + footer + "\r\nTotal  1 Files  1,234 Bytes\r\ngarbage\r\n"))
            << error.text;
        EXPECT_EQ(list.Count(), 1);
    }
}

TEST_F(ListReaderTest, LoadsFromAFileAndKeepsItsPath) {
    ScratchFolder folder;
    const std::string path = folder.Write("list.crc32.lst", kFormat1);
    ASSERT_TRUE(LoadHashList(list, path, &error)) << error.text;
    EXPECT_EQ(list.sourcePath, path);
    EXPECT_EQ(list.Count(), 2);

    // A failed load forgets the earlier list and its path, and says why.
    errno = 0;
    EXPECT_FALSE(LoadHashList(list, folder / "missing.lst", &error));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(error.errorNumber, ENOENT);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.sourcePath.empty());
    EXPECT_FALSE(LoadHashList(list, folder.path, &error));
    EXPECT_EQ(error.errorNumber, EISDIR);
}

// The list's capacity is the one limit on what is read (a file's size or a line's length is none,
// see list_stream_test.cpp).
TEST_F(ListReaderTest, RefusesRowsBeyondTheListsCapacity) {
    // A list that is full refuses the row it cannot hold.
    IndexedEntryList small(2, 1);
    ASSERT_TRUE(small.Prepare());
    EXPECT_FALSE(ParseHashList(small, kWinCrc, &error));
    EXPECT_EQ(error.errorNumber, ENOSPC);
    EXPECT_EQ(error.line, 4);
    EXPECT_EQ(small.Count(), 0);
}

}  // namespace
}  // namespace velquist
