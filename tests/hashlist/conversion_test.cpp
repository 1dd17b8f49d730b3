#include "hashlist/conversion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "algo/algorithm_set.h"
#include "settings/app_settings.h"
#include "common/scratch_folder.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/list_examples.h"
#include "hashlist/list_reader.h"
#include "hashlist/list_writers.h"

namespace velquist {
namespace {

using testing::kFctByCrc;
using testing::kFormat1;
using testing::kFormat2;
using testing::kWinCrc;
using testing::ReadText;
using testing::Row;
using testing::RowsOf;
using testing::ScratchFolder;

// The rows of a list file, read back with the reader.
std::vector<Row> RowsOfFile(const std::string& path) {
    IndexedEntryList list(2);
    EXPECT_TRUE(list.Prepare());
    ListReadError error;
    EXPECT_TRUE(LoadHashList(list, path, &error)) << path << ": " << error.text;
    return RowsOf(list);
}

// Every file in the folder with its content, by name.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        files[item.path().filename().string()] = ReadText(item.path().string());
    }
    return files;
}

// The worked example in Format 2 is the same two files as the worked examples of the other
// layouts: converting it must reproduce them byte for byte.
TEST(ConversionTest, ReproducesTheWorkedExamplesByteForByte) {
    ScratchFolder folder;
    const std::string source = folder.Write("source.alst", kFormat2);
    AppSettings settings;
    ErrorRecord error;
    ASSERT_TRUE(ConvertHashList(error, settings, folder / "out/list.txt", source, kAllListFormats))
        << error.errorText;

    const auto files = FilesIn(folder / "out");
    EXPECT_EQ(files.size(), 7u);
    EXPECT_EQ(files.at("list.crc32"), kWinCrc);
    EXPECT_EQ(files.at("list.crc32.lft"), kFctByCrc);
    EXPECT_EQ(files.at("list.crc32.lst"), kFormat1);
    EXPECT_EQ(files.at("list.alst"), kFormat2);
    const std::vector<Row> md5 = {
        {"readme.txt", 1234, "1970-01-01 09:00:00", "00112233445566778899AABBCCDDEEFF"},
        {"sub/data.bin", 1048576, "1970-01-01 09:00:00", "FFEEDDCCBBAA99887766554433221100"},
    };
    EXPECT_EQ(RowsOfFile(folder / "out/list.md5"), md5);

    // The output history is the user's own: what was typed goes there, not every list written.
    EXPECT_TRUE(settings.OutComboBox.entries.empty());
}

// Every layout read is written in every layout; what each file holds reads back the same,
// except that rows that went through WinCRC carry the epoch as their time stamp.
TEST(ConversionTest, ConvertsEveryLayoutIntoEveryLayout) {
    const std::vector<Row> stamped = {
        {"readme.txt", 1234, "2004-03-15 09:08:07", "1A2B3C4D"},
        {"sub/data.bin", 1048576, "2004-03-16 23:59:01", "CAFE0001"},
    };
    const std::vector<Row> epoch = {
        {"readme.txt", 1234, "1970-01-01 09:00:00", "1A2B3C4D"},
        {"sub/data.bin", 1048576, "1970-01-01 09:00:00", "CAFE0001"},
    };
    struct Case {
        const char* layout;
        const char* text;
        const std::vector<Row>& rows;
    };
    const Case cases[] = {
        {"WinCRC", kWinCrc, epoch},
        {"FCTbyCRC", kFctByCrc, stamped},
        {"Format 1", kFormat1, stamped},
        {"Format 2", kFormat2, stamped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        ScratchFolder folder;
        const std::string source = folder.Write("in/source", c.text);
        for (const ListFormat format : {kListWinCrc, kListFctByCrc, kListFormat1, kListFormat2}) {
            SCOPED_TRACE(format);
            AppSettings settings;
            ErrorRecord error;
            const std::string out = folder.MakeFolder("out" + std::to_string(format));
            ASSERT_TRUE(ConvertHashList(error, settings, out + "/x.txt", source, format))
                << error.errorText;
            const char* produced = format == kListWinCrc     ? "x.crc32"
                                   : format == kListFctByCrc ? "x.crc32.lft"
                                   : format == kListFormat1  ? "x.crc32.lst"
                                                             : "x.alst";
            const auto files = FilesIn(out);
            // Only the Format 2 example carries MD5 too, which Format 2 keeps in the same file.
            const bool withMd5 = c.text == kFormat2 && format != kListFormat2;
            EXPECT_EQ(files.size(), withMd5 ? 2u : 1u);
            if (c.text == kFormat2 && format == kListFormat2) {
                EXPECT_EQ(files.at(produced), kFormat2);
                continue;
            }
            // A WinCRC file has no stamps either, whatever its source had.
            EXPECT_EQ(RowsOfFile(out + "/" + produced), format == kListWinCrc ? epoch : c.rows);
        }
    }
}

TEST(ConversionTest, WritesDigestsInTheChosenCaseAndCanRewriteItsSource) {
    ScratchFolder folder;
    const std::string lower =
        "Name          CRC32     Bytes\r\n"
        "------------  --------  ---------\r\n"
        "readme.txt    1a2b3c4d      1,234\r\n"
        "sub\\data.bin  cafe0001  1,048,576\r\n"
        "---------------------------------\r\n"
        "Total  2 Files  1,049,810 Bytes\r\n";
    // The produced name is the source itself: it is read whole before it is replaced.
    const std::string source = folder.Write("list.crc32", lower);
    AppSettings settings;
    ErrorRecord error;
    ASSERT_TRUE(ConvertHashList(error, settings, source, source, kListWinCrc)) << error.errorText;
    EXPECT_EQ(ReadText(source), kWinCrc);
    EXPECT_EQ(testing::CountItems(folder.path), 1u);

    settings.DisplaySmallLetter = 1;
    ASSERT_TRUE(ConvertHashList(error, settings, source, source, kListWinCrc)) << error.errorText;
    std::string expected = kWinCrc;
    for (const char* digest : {"1A2B3C4D", "CAFE0001"}) {
        const size_t at = expected.find(digest);
        for (size_t i = at; i < at + 8; ++i)
            expected[i] = static_cast<char>(std::tolower(expected[i]));
    }
    EXPECT_EQ(ReadText(source), expected);
}

TEST(ConversionTest, AnEmptyListConvertsToEmptyLists) {
    ScratchFolder folder;
    const std::string source =
        folder.Write("empty.md5",
                     "Name   MD5                               Bytes\r\n-----\r\n"
                     "-----------------------------------------------\r\n"
                     "Total  0 Files  0 Bytes\r\n");
    AppSettings settings;
    ErrorRecord error;
    ASSERT_TRUE(ConvertHashList(error, settings, folder / "out/e", source, kAllListFormats))
        << error.errorText;
    for (const char* name : {"e.md5", "e.md5.lft", "e.md5.lst", "e.alst"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(RowsOfFile(folder / (std::string("out/") + name)).empty());
    }
    EXPECT_NE(ReadText(folder / "out/e.md5.lst").find("\r\nTotal  0 Files  0 Bytes\r\n"),
              std::string::npos);
}

TEST(ConversionTest, ReportsWhatFailed) {
    ScratchFolder folder;
    AppSettings settings;
    ErrorRecord error;
    ListReadError readError;

    // A source that cannot be read: nothing is written and the writers' record is left alone.
    EXPECT_FALSE(ConvertHashList(error, settings, folder / "out/x", folder / "missing.alst",
                                 kAllListFormats, &readError));
    EXPECT_EQ(readError.errorNumber, ENOENT);
    EXPECT_FALSE(ConvertHashList(error, settings, folder / "out/x",
                                 folder.Write("not-a-list.txt", "hello\r\n"), kAllListFormats,
                                 &readError));
    EXPECT_EQ(readError.errorNumber, EINVAL);
    EXPECT_EQ(error.lastError, 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));

    // A destination below a file cannot be made: the writer says which file and why.
    const std::string source = folder.Write("source.alst", kFormat2);
    folder.Write("blocker", "");
    EXPECT_FALSE(ConvertHashList(error, settings, folder / "blocker/x.txt", source, kListFormat2));
    EXPECT_EQ(error.lastError, static_cast<uint32_t>(ENOTDIR));
    EXPECT_EQ(error.errorText.rfind(folder / "blocker/x.alst", 0), 0u) << error.errorText;
    EXPECT_TRUE(settings.OutComboBox.entries.empty());
}

// Lists the writers produce from awkward entries read back to the same names, sizes, stamps and
// digests, in every layout and for every algorithm at once.
TEST(ConversionTest, WritersAndReaderAgreeOnAwkwardLists) {
    struct Source {
        const char* folder;
        const char* name;
        uint64_t size;
    };
    const std::string longFolder = std::string(300, 'd') + "/";
    const Source sources[] = {
        {"", "a  b.txt", 0},
        {"dir/sub dir/", "x.bin", 12345678901},
        {"日本/", "ファイル 名.txt", 99999},
        {longFolder.c_str(), "y", 1},
    };
    for (const int32_t smallLetters : {0, 1}) {
        SCOPED_TRACE(smallLetters);
        ScratchFolder folder;
        AppSettings settings;
        settings.DisplaySmallLetter = smallLetters;
        IndexedEntryList list(1);
        ASSERT_TRUE(list.Prepare());
        list.SetMask(kAllAlgorithms);
        std::vector<Row> expected;
        std::vector<int32_t> positions;
        uint8_t seed = 1;
        for (const Source& source : sources) {
            LocalTime time;
            time.year = 2001;
            time.month = 2;
            time.day = static_cast<uint16_t>(seed);
            time.hour = 23;
            time.minute = 59;
            time.second = 58;
            FileEntry* entry = list.AddEntry(std::string("/base/") + source.folder, source.name,
                                             time, source.size, 6);
            ASSERT_NE(entry, nullptr);
            for (int32_t i = 0; i < list.layout.total; ++i) entry->digests[i] = seed++;
            entry->status = EntryDone;
            positions.push_back(entry->index);
            expected.push_back(RowsOf(list).back());
        }
        // The expected rows are rendered in upper case, as the reader's own lists render.
        list.layout.displaySmallLetter = &settings.DisplaySmallLetter;
        list.SetSelection(positions);
        ErrorRecord error;
        ASSERT_TRUE(
            WriteHashLists(error, folder / "job.txt", kAllAlgorithms, kAllListFormats, list))
            << error.errorText;

        // Each one-algorithm file holds that algorithm's column of the expected rows; WinCRC
        // rows carry the epoch.
        for (int32_t k = 0; k < kAlgorithmCount; ++k) {
            const AlgorithmDescriptor& algorithm = kAlgorithms[static_cast<size_t>(k)];
            SCOPED_TRACE(algorithm.label);
            std::vector<Row> one;
            for (const Row& row : expected) {
                size_t start = 0;
                for (int32_t skip = 0; skip < k; ++skip) start = row.digests.find('/', start) + 1;
                const std::string digest =
                    row.digests.substr(start, row.digests.find('/', start) - start);
                one.push_back({row.name, row.size, row.time, digest});
            }
            const std::string base = folder / (std::string("job") + algorithm.extension);
            EXPECT_EQ(RowsOfFile(base + ".lft"), one);
            EXPECT_EQ(RowsOfFile(base + ".lst"), one);
            for (Row& row : one) row.time = "1970-01-01 09:00:00";
            EXPECT_EQ(RowsOfFile(base), one);
        }
        EXPECT_EQ(RowsOfFile(folder / "job.alst"), expected);
    }
}

}  // namespace
}  // namespace velquist

namespace velquist {
namespace {

// The worked example in Format 2 into the other tools' files, and those back into each other;
// never into a layout with sizes, which would read as 0 and check as changed.
TEST(ConversionTest, BetweenTheOtherToolsFilesButNeverIntoSizes) {
    ScratchFolder folder;
    AppSettings settings;
    ErrorRecord error;
    const std::string source = folder.Write("example.alst", kFormat2);
    std::vector<std::string> written;
    ASSERT_TRUE(ConvertHashList(error, settings, folder / "out/x", source, kSumsListFormats,
                                nullptr,
                                [&](const std::string& path) { written.push_back(path); }));
    EXPECT_EQ(written, (std::vector<std::string>{folder / "out/x.crc32sums",
                                                 folder / "out/x.md5sums", folder / "out/x.sums",
                                                 folder / "out/x.sfv"}));
    EXPECT_EQ(ReadText(folder / "out/x.md5sums"),
              "00112233445566778899aabbccddeeff  readme.txt\n"
              "ffeeddccbbaa99887766554433221100  sub/data.bin\n");
    EXPECT_EQ(ReadText(folder / "out/x.sums"),
              "CRC32 (readme.txt) = 1a2b3c4d\n"
              "MD5 (readme.txt) = 00112233445566778899aabbccddeeff\n"
              "CRC32 (sub/data.bin) = cafe0001\n"
              "MD5 (sub/data.bin) = ffeeddccbbaa99887766554433221100\n");
    EXPECT_EQ(ReadText(folder / "out/x.sfv"), "readme.txt 1A2B3C4D\nsub/data.bin CAFE0001\n");

    // Names and digests survive every conversion between the three.
    const std::vector<Row> bothAlgorithms = {
        {"readme.txt", 0, "0000-00-00 00:00:00", "1A2B3C4D/00112233445566778899AABBCCDDEEFF"},
        {"sub/data.bin", 0, "0000-00-00 00:00:00", "CAFE0001/FFEEDDCCBBAA99887766554433221100"},
    };
    EXPECT_EQ(RowsOfFile(folder / "out/x.sums"), bothAlgorithms);
    ASSERT_TRUE(ConvertHashList(error, settings, folder / "again/y", folder / "out/x.sums",
                                kListGnu | kListSfv));
    EXPECT_EQ(ReadText(folder / "again/y.md5sums"), ReadText(folder / "out/x.md5sums"));
    EXPECT_EQ(ReadText(folder / "again/y.sfv"), ReadText(folder / "out/x.sfv"));

    // Into any of the four layouts: refused, nothing written.
    for (const ListFormat format : {kListWinCrc, kListFctByCrc, kListFormat1,
                                    kListFormat2 | kListGnu}) {
        SCOPED_TRACE(format);
        error = ErrorRecord{};
        EXPECT_FALSE(ConvertHashList(error, settings, folder / "refused/z", folder / "out/x.sums",
                                     format));
        EXPECT_EQ(error.lastError, static_cast<uint32_t>(EINVAL));
        EXPECT_EQ(error.errorText, folder / "out/x.sums" + "\n" + kNoSizesToConvert);
        EXPECT_FALSE(std::filesystem::exists(folder / "refused"));
    }
}

}  // namespace
}  // namespace velquist
