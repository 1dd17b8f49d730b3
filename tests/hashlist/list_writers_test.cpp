#include "hashlist/list_writers.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "algo/algorithm_set.h"
#include "algo/hash_algorithm.h"
#include "common/scratch_folder.h"
#include "engine/batch_entry_list.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/clipboard_double.h"
#include "hashlist/list_reader.h"

namespace velquist {
namespace {

using testing::ClipboardDouble;
using testing::Calendar;
using testing::ReadText;
using testing::ScratchFolder;

// Lists are written with CR LF; the expected texts below are easier to read with "\n".
std::string Crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct Row {
    std::string_view relative;  // with '/' between folder levels, as entries hold it
    uint64_t size;
    LocalTime time;
    std::vector<std::pair<AlgorithmId, const char*>> digests;  // hex
};

// Adds rows below the base folder "/base/", as the enumeration would.
void AddRows(EntryList& list, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const size_t slash = row.relative.rfind('/');
        const std::string folder = "/base/" + std::string(slash == std::string_view::npos
                                                              ? std::string_view()
                                                              : row.relative.substr(0, slash + 1));
        const std::string_view name =
            slash == std::string_view::npos ? row.relative : row.relative.substr(slash + 1);
        FileEntry* entry = list.AddEntry(folder, name, row.time, row.size, 6);
        ASSERT_NE(entry, nullptr);
        std::memset(entry->digests, 0, size_t(list.layout.total));
        for (const auto& [id, hex] : row.digests) {
            if (list.layout.OffsetOf(id) < 0) continue;  // the list does not carry it
            uint8_t bytes[1024];
            const uint32_t length = ParseHexBytes(hex, bytes);
            ASSERT_EQ(int32_t(length), DigestStorageSize(id, false)) << hex;
            std::memcpy(entry->digests + list.layout.OffsetOf(id), bytes, length);
        }
    }
}

// A batch job's list in its output order.
class JobList {
public:
    JobList(AlgorithmMask mask, const std::vector<Row>& rows) {
        EXPECT_TRUE(list.Prepare());
        list.SetMask(mask);
        list.layout.displaySmallLetter = &smallLetter;
        AddRows(list, rows);
        list.Sort();
    }
    BatchEntryList list;
    int32_t smallLetter = 0;
};

// The example of two files with CRC-32 and MD5 and its four lists, as other programs read them.
const std::vector<Row> kExampleRows = {
    {"readme.txt",
     1234,
     Calendar(2004, 3, 15, 9, 8, 7),
     {{AlgoCrc32, "1A2B3C4D"}, {AlgoMd5, "00112233445566778899AABBCCDDEEFF"}}},
    {"sub/data.bin",
     1048576,
     Calendar(2004, 3, 16, 23, 59, 1),
     {{AlgoCrc32, "CAFE0001"}, {AlgoMd5, "FFEEDDCCBBAA99887766554433221100"}}},
};

const std::string kExampleWinCrc = Crlf(
    "Name          CRC32     Bytes\n"
    "------------  --------  ---------\n"
    "readme.txt    1A2B3C4D      1,234\n"
    "sub\\data.bin  CAFE0001  1,048,576\n"
    "---------------------------------\n"
    "Total  2 Files  1,049,810 Bytes\n");

// The title line ends with a blank after the colon.
const std::string kExampleLft = Crlf(
    "Listing of files CRC32: \n"
    "\n"
    "Date       Time          Bytes    CRC32 Name\n"
    "---------- -------- ---------- -------- -----------------------------------\n"
    "2004-03-15 09:08:07       1234 1A2B3C4D readme.txt\n"
    "2004-03-16 23:59:01    1048576 CAFE0001 sub\\data.bin\n");

const std::string kExampleLst = Crlf(
    "Listing of files CRC32: \n"
    "\n"
    "Date       Time     Bytes     CRC32    Name\n"
    "---------- -------- --------- -------- ------------\n"
    "2004-03-15 09:08:07     1,234 1A2B3C4D readme.txt\n"
    "2004-03-16 23:59:01 1,048,576 CAFE0001 sub\\data.bin\n"
    "---------------------------------------------------\n"
    "Total  2 Files  1,049,810 Bytes\n");

const std::string kExampleAlst = Crlf(
    "Listing of files CRC32/MD5: \n"
    "\n"
    "Date       Time     Bytes     Name         CRC32    MD5\n"
    "---------- -------- --------- ------------ -------- --------------------------------\n"
    "2004-03-15 09:08:07     1,234 readme.txt   1A2B3C4D 00112233445566778899AABBCCDDEEFF\n"
    "2004-03-16 23:59:01 1,048,576 sub\\data.bin CAFE0001 FFEEDDCCBBAA99887766554433221100\n"
    "-----------------------------------------------------------------------------------"
    "-\n"
    "Total  2 Files  1,049,810 Bytes\n");

TEST(WriteHashLists, WritesTheExampleJobInOrderByteForByte) {
    ScratchFolder scratch;
    JobList job(AlgoCrc32 | AlgoMd5, kExampleRows);
    const std::string out = scratch / "out/";
    std::vector<std::string> written;
    ErrorRecord error;
    error.lastError = 99;  // from an earlier job
    ASSERT_TRUE(WriteHashLists(error, out + "list.txt", AlgoCrc32 | AlgoMd5, kAllListFormats,
                               job.list,
                               [&](const std::string& path) { written.push_back(path); }));
    EXPECT_EQ(error.lastError, 0u);
    EXPECT_EQ(written, (std::vector<std::string>{out + "list.crc32", out + "list.crc32.lft",
                                                 out + "list.crc32.lst", out + "list.md5",
                                                 out + "list.md5.lft", out + "list.md5.lst",
                                                 out + "list.alst"}));
    EXPECT_EQ(testing::CountItems(out), 7u) << "and nothing else";
    EXPECT_EQ(ReadText(out + "list.crc32"), kExampleWinCrc);
    EXPECT_EQ(ReadText(out + "list.crc32.lft"), kExampleLft);
    EXPECT_EQ(ReadText(out + "list.crc32.lst"), kExampleLst);
    EXPECT_EQ(ReadText(out + "list.alst"), kExampleAlst);
    EXPECT_NE(ReadText(out + "list.md5")
                  .find("readme.txt    00112233445566778899AABBCCDDEEFF"
                        "      1,234\r\n"),
              std::string::npos);
}

// Lower-cased digests change nothing else: labels keep their case.
TEST(WriteHashLists, LowerCaseDigestsInEveryLayout) {
    ClipboardDouble clipboard;
    JobList job(AlgoCrc32 | AlgoMd5, kExampleRows);
    job.smallLetter = 1;
    ErrorRecord error;
    ASSERT_TRUE(WriteWinCrcList(error, "", AlgoCrc32, job.list, true));
    ASSERT_TRUE(WriteLftList(error, "", AlgoCrc32, job.list, true));
    ASSERT_TRUE(WriteLstList(error, "", AlgoCrc32, job.list, true));
    ASSERT_TRUE(WriteAlstList(error, "", AlgoCrc32 | AlgoMd5, job.list, true));
    std::vector<std::string> expected = {kExampleWinCrc, kExampleLft, kExampleLst, kExampleAlst};
    for (std::string& text : expected) {
        for (const char* digest : {"1A2B3C4D", "CAFE0001", "00112233445566778899AABBCCDDEEFF",
                                   "FFEEDDCCBBAA99887766554433221100"}) {
            std::string lower = digest;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            for (size_t at = text.find(digest); at != std::string::npos; at = text.find(digest)) {
                text.replace(at, lower.size(), lower);
            }
        }
    }
    EXPECT_EQ(clipboard.texts, expected);
}

TEST(WriteHashLists, LayoutEdgeCases) {
    enum Writer { WinCrc, Lft, Lst, Alst };
    struct Case {
        const char* what;
        AlgorithmMask listMask;
        std::vector<Row> rows;
        Writer writer;
        AlgorithmMask algorithms;  // one id, or the mask for Format 2
        std::string expected;
    };
    const std::string sha1 = "0123456789ABCDEF0123456789ABCDEF01234567";
    const std::vector<Case> cases = {
        {"short names widen to 5, small sizes to 6; CRC-16 is labelled CRC",
         AlgoCrc16,
         {{"x/y", 5, {}, {{AlgoCrc16, "BEEF"}}}},
         WinCrc,
         AlgoCrc16,
         Crlf("Name   CRC   Bytes\n"
              "-----  ----  ------\n"
              "x\\y    BEEF       5\n"
              "-------------------\n"
              "Total  1 Files  5 Bytes\n")},
        {"CRC-16 label right after Bytes; an 11-digit size widens its own row only",
         AlgoCrc16,
         {{"small.bin", 1234, Calendar(2004, 3, 15, 9, 8, 7), {{AlgoCrc16, "0A0B"}}},
          {"huge.iso", 12345678901, Calendar(2010, 1, 2, 3, 4, 5), {{AlgoCrc16, "FFFF"}}}},
         Lft,
         AlgoCrc16,
         Crlf("Listing of files CRC: \n"
              "\n"
              "Date       Time          Bytes  CRC Name\n"
              "---------- -------- ---------- ---- -----------------------------------\n"
              "2010-01-02 03:04:05 12345678901 FFFF huge.iso\n"
              "2004-03-15 09:08:07       1234 0A0B small.bin\n")},
        {"Format 1 with a 12,345,678,901-byte file",
         AlgoCrc16,
         {{"huge.iso", 12345678901, Calendar(2010, 1, 2, 3, 4, 5), {{AlgoCrc16, "FFFF"}}}},
         Lst,
         AlgoCrc16,
         Crlf("Listing of files CRC: \n"
              "\n"
              "Date       Time     Bytes          CRC  Name\n"
              "---------- -------- -------------- ---- --------\n"
              "2010-01-02 03:04:05 12,345,678,901 FFFF huge.iso\n"
              "------------------------------------------------\n"
              "Total  1 Files  12,345,678,901 Bytes\n")},
        {"Format 2 with one algorithm ends header and rows with it",
         AlgoSha1,
         {{"a/big.bin", 12345678901, Calendar(2020, 12, 31, 23, 59, 59), {{AlgoSha1, sha1.c_str()}}}},
         Alst,
         AlgoSha1,
         Crlf("Listing of files SHA1: \n"
              "\n"
              "Date       Time     Bytes          Name      SHA1\n"
              "---------- -------- -------------- --------- "
              "----------------------------------------\n"
              "2020-12-31 23:59:59 12,345,678,901 a\\big.bin " +
              sha1 +
              "\n"
              "-------------------------------------------------------------------------------"
              "------\n"
              "Total  1 Files  12,345,678,901 Bytes\n")},
        // 日本語の名前.txt is 22 bytes but 16 columns; "e" with a combining acute accent is 3
        // bytes and one column; halfwidth katakana take one column each.
        {"names padded by display columns, not bytes",
         AlgoCrc16,
         {{"日本語の名前.txt", 1, {}, {{AlgoCrc16, "0001"}}},
          {"cafe\u0301/ｱｲｳ.txt", 2, {}, {{AlgoCrc16, "0002"}}},
          {"plain-ascii-name", 3, {}, {{AlgoCrc16, "0003"}}}},
         WinCrc,
         AlgoCrc16,
         Crlf("Name              CRC   Bytes\n"
              "----------------  ----  ------\n"
              "plain-ascii-name  0003       3\n"
              "日本語の名前.txt  0001       1\n"
              "cafe\u0301\\ｱｲｳ.txt      0002       2\n"
              "------------------------------\n"
              "Total  3 Files  6 Bytes\n")},
        {"Format 2 pads by display columns as well",
         AlgoCrc16,
         {{"日本語の名前.txt", 1, Calendar(2004, 3, 15, 9, 8, 7), {{AlgoCrc16, "0001"}}},
          {"plain-ascii-name", 3, Calendar(2004, 3, 15, 9, 8, 7), {{AlgoCrc16, "0003"}}}},
         Alst,
         AlgoCrc16,
         Crlf("Listing of files CRC: \n"
              "\n"
              "Date       Time     Bytes  Name             CRC\n"
              "---------- -------- ------ ---------------- ----\n"
              "2004-03-15 09:08:07      3 plain-ascii-name 0003\n"
              "2004-03-15 09:08:07      1 日本語の名前.txt 0001\n"
              "------------------------------------------------\n"
              "Total  2 Files  4 Bytes\n")},
        {"empty WinCRC list",
         AlgoCrc32 | AlgoMd5,
         {},
         WinCrc,
         AlgoCrc32,
         Crlf("Name   CRC32     Bytes\n"
              "-----  --------  ------\n"
              "-----------------------\n"
              "Total  0 Files  0 Bytes\n")},
        {"empty FCTbyCRC list",
         AlgoCrc32 | AlgoMd5,
         {},
         Lft,
         AlgoCrc32,
         Crlf("Listing of files CRC32: \n"
              "\n"
              "Date       Time          Bytes    CRC32 Name\n"
              "---------- -------- ---------- -------- -----------------------------------\n")},
        {"empty Format 1 list",
         AlgoCrc32 | AlgoMd5,
         {},
         Lst,
         AlgoMd5,
         Crlf("Listing of files MD5: \n"
              "\n"
              "Date       Time     Bytes  MD5                              Name\n"
              "---------- -------- ------ -------------------------------- -----\n"
              "-----------------------------------------------------------------\n"
              "Total  0 Files  0 Bytes\n")},
        {"empty Format 2 list",
         AlgoCrc32 | AlgoMd5,
         {},
         Alst,
         AlgoCrc32 | AlgoMd5,
         Crlf("Listing of files CRC32/MD5: \n"
              "\n"
              "Date       Time     Bytes  Name  CRC32    MD5\n"
              "---------- -------- ------ ----- -------- --------------------------------\n"
              "--------------------------------------------------------------------------\n"
              "Total  0 Files  0 Bytes\n")},
    };
    ClipboardDouble clipboard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobList job(c.listMask, c.rows);
        ErrorRecord error;
        const auto id = static_cast<AlgorithmId>(c.algorithms);
        bool ok = false;
        switch (c.writer) {
            case WinCrc:
                ok = WriteWinCrcList(error, "", id, job.list, true);
                break;
            case Lft:
                ok = WriteLftList(error, "", id, job.list, true);
                break;
            case Lst:
                ok = WriteLstList(error, "", id, job.list, true);
                break;
            case Alst:
                ok = WriteAlstList(error, "", c.algorithms, job.list, true);
                break;
        }
        ASSERT_TRUE(ok);
        ASSERT_FALSE(clipboard.texts.empty());
        EXPECT_EQ(clipboard.texts.back(), c.expected);
    }
}

TEST(WriteHashLists, NamesTheFilesAfterTheOutputPath) {
    const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
        {"list", {"list.crc", "list.alst"}},
        {"list.txt", {"list.crc", "list.alst"}},
        {"dir.d/", {"dir.d/.crc", "dir.d/.alst"}},
    };
    for (const auto& [output, names] : cases) {
        SCOPED_TRACE(output);
        ScratchFolder scratch;
        JobList job(AlgoCrc16, {});
        std::vector<std::string> written;
        ErrorRecord error;
        ASSERT_TRUE(WriteHashLists(error, scratch / output, AlgoCrc16, kListWinCrc | kListFormat2,
                                   job.list,
                                   [&](const std::string& path) { written.push_back(path); }));
        std::vector<std::string> expected;
        for (std::string_view name : names) expected.push_back(scratch / name);
        EXPECT_EQ(written, expected);
    }
}

// A job leaves the files it is about to write out of its input by these names, so they must be
// exactly the files written, for every choice of layouts.
TEST(WriteHashLists, HashListFileNamesAreTheFilesWritten) {
    ScratchFolder scratch;
    const AlgorithmMask mask = AlgoCrc16 | AlgoCrc32 | AlgoMd5 | AlgoSha256;  // SFV needs CRC-32
    JobList job(mask, {});
    for (ListFormat formats = 1; formats <= kEveryListFormat; ++formats) {
        SCOPED_TRACE(formats);
        std::vector<std::string> written;
        ErrorRecord error;
        ASSERT_TRUE(WriteHashLists(error, scratch / "sums.txt", mask, formats, job.list,
                                   [&](const std::string& path) { written.push_back(path); }));
        EXPECT_EQ(HashListFileNames(scratch / "sums.txt", mask, formats), written);
    }
}

TEST(WriteHashLists, AFailureWritesNoneOfTheListsAndEndsTheWalk) {
    ScratchFolder scratch;
    IndexedEntryList list;
    ASSERT_TRUE(list.Prepare());
    list.SetMask(AlgoCrc32 | AlgoMd5);
    AddRows(list, kExampleRows);
    list.SetSelection({0, 1});
    // A folder where the second file should go.
    const std::string blocked = scratch.MakeFolder("list.crc32.lft");

    std::vector<std::string> written;
    ErrorRecord error;
    EXPECT_FALSE(WriteHashLists(error, scratch / "list.txt", AlgoCrc32 | AlgoMd5,
                                kListWinCrc | kListFctByCrc, list,
                                [&](const std::string& path) { written.push_back(path); }));
    EXPECT_EQ(error.lastError, uint32_t(EISDIR));
    EXPECT_EQ(error.errorText, blocked + "\n上記のファイルをOpenできませんでした");
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(testing::CountItems(scratch.path), 1u)
        << "the CRC-32 list, complete before the failure, was put in place all the same";
    EXPECT_EQ(list.First(), nullptr) << "the selection was dropped";

    // A device is no list: refused before anything is written.
    ErrorRecord writeError;
    JobList job(AlgoCrc32, kExampleRows);
    EXPECT_FALSE(WriteWinCrcList(writeError, "/dev/full", AlgoCrc32, job.list, false));
    EXPECT_EQ(writeError.lastError, uint32_t(kErrorNotRegularFile));
    EXPECT_EQ(writeError.errorText, "/dev/full\n上記のファイルをOpenできませんでした");
}

class CopyToClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(list.Prepare());
        list.SetMask(AlgoCrc32 | AlgoMd5);
        const std::string md5 = "00112233445566778899AABBCCDDEEFF";
        AddRows(list,
                {{"b.txt", 10, {}, {{AlgoCrc32, "11111111"}, {AlgoMd5, md5.c_str()}}},
                 {"sub/longer.txt", 2000, {}, {{AlgoCrc32, "22222222"}, {AlgoMd5, md5.c_str()}}},
                 {"c.txt", 999999999, {}, {}}});
        list.EntryAt(0)->status = EntryDone;
        list.EntryAt(1)->status = EntryDone;
        list.EntryAt(2)->status = EntryFailed;
    }
    ClipboardDouble clipboard;
    IndexedEntryList list;
    ErrorRecord error;
};

TEST_F(CopyToClipboard, CopiesTheHashedRowsOfTheSelection) {
    EXPECT_TRUE(CopyHashListToClipboard(error, list, {0, 1, 2}, kListWinCrc, AlgoCrc32));
    // The widths come from the two rows written: the failed file's size does not widen them.
    const std::string expected = Crlf(
        "Name            CRC32     Bytes\n"
        "--------------  --------  ------\n"
        "b.txt           11111111      10\n"
        "sub\\longer.txt  22222222   2,000\n"
        "--------------------------------\n"
        "Total  2 Files  2,010 Bytes\n");
    ASSERT_EQ(clipboard.texts.size(), 1u);
    EXPECT_EQ(clipboard.texts[0], expected);
    EXPECT_EQ(list.First(), nullptr) << "the selection was ended";

    EXPECT_TRUE(CopyHashListToClipboard(error, list, {1}, kListFormat2, AlgoSha1));
    ASSERT_EQ(clipboard.texts.size(), 2u);
    EXPECT_EQ(clipboard.texts[1].rfind("Listing of files CRC32/MD5: \r\n", 0), 0u)
        << "Format 2 carries all of the list's algorithms";
    EXPECT_TRUE(clipboard.boxes.empty());
}

TEST_F(CopyToClipboard, RefusesWhatTheListCannotShow) {
    EXPECT_FALSE(CopyHashListToClipboard(error, list, {0}, kListWinCrc, AlgoSha1));
    EXPECT_FALSE(CopyHashListToClipboard(error, list, {0}, kListWinCrc | kListFormat1, AlgoMd5));
    EXPECT_TRUE(clipboard.texts.empty());
    EXPECT_TRUE(clipboard.boxes.empty());
}

TEST(CopyHashListToClipboard, ATextBeyondTheClipboardLimitIsReported) {
    ClipboardDouble clipboard;
    IndexedEntryList list;
    ASSERT_TRUE(list.Prepare());
    list.SetMask(kAllAlgorithms);
    // About 650 bytes a row: 60,000 rows pass the 32 MiB limit.
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < 60000; ++i) {
        FileEntry* entry =
            list.AddEntry("/base/", "file" + std::to_string(i), LocalTime{}, uint64_t(i), 6);
        ASSERT_NE(entry, nullptr);
        entry->status = EntryDone;
        positions.push_back(i);
    }
    ErrorRecord error;
    EXPECT_FALSE(CopyHashListToClipboard(error, list, positions, kListFormat2, AlgoCrc16));
    EXPECT_EQ(error.lastError, uint32_t(ENOBUFS));
    EXPECT_TRUE(clipboard.texts.empty());
    ASSERT_EQ(clipboard.boxes.size(), 1u);
    EXPECT_EQ(clipboard.boxes[0].rfind("ハッシュリストをクリップボードにコピーできませんでした\n\n"
                                       "エラー番号 : 105\n",
                                       0),
              0u);
}

}  // namespace
}  // namespace velquist

namespace velquist {
namespace {

// Each name written in each format and read back: the formats that give another name back (or
// none) are exactly those WhyListsCannotCarry names.
TEST(WhyListsCannotCarry, AgreesWithWhatTheReaderGivesBack) {
    const std::string_view names[] = {"plain.txt", "a\\b.txt",   "line\nbreak", "cr\rname\r",
                                      " leading",  "trailing ",  "sub/ inner ", "in  side",
                                      ";semi",     "tab\tname"};
    for (const std::string_view name : names) {
        for (ListFormat format = 1; format <= kListSfv; format <<= 1) {
            SCOPED_TRACE(std::string(name) + " in format " + std::to_string(format));
            ScratchFolder scratch;
            JobList job(AlgoCrc32,
                        {{name, 1, Calendar(2004, 3, 15, 9, 8, 7), {{AlgoCrc32, "0A0B0C0D"}}}});
            std::string path;
            ErrorRecord error;
            ASSERT_TRUE(WriteHashLists(error, scratch / "list", AlgoCrc32, format, job.list,
                                       [&](const std::string& written) { path = written; }));
            IndexedEntryList read(2);
            ASSERT_TRUE(read.Prepare());
            // A checksum file left without rows names no file and is no list at all.
            const bool same = LoadHashList(read, path) && read.Count() == 1 &&
                              read.EntryAt(0)->RelativeName() == std::string(name);
            EXPECT_EQ(WhyListsCannotCarry(name, format) == nullptr, same);
        }
    }
    EXPECT_EQ(WhyListsCannotCarry("a\\b", 0), nullptr) << "no list, nothing lost";
}

}  // namespace
}  // namespace velquist
