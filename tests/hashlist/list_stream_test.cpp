// Hash lists read as a stream: lines across the reader's chunks, rows padded far beyond a chunk,
// lists that lost their footer, and rows that name one file twice.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "algo/algorithm_set.h"
#include "common/scratch_folder.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/list_examples.h"
#include "hashlist/list_reader.h"
#include "hashlist/list_writers.h"
#include "platform/line_reader.h"

namespace velquist {
namespace {

using testing::kFctByCrc;
using testing::kFormat1;
using testing::kFormat2;
using testing::kWinCrc;
using testing::ScratchFolder;

constexpr size_t kChunk = LineReader::kChunkBytes;

std::vector<std::string> AllLines(LineReader& reader) {
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(&line)) {
        lines.emplace_back(line);
        EXPECT_EQ(reader.Number(), lines.size());
    }
    EXPECT_EQ(reader.Error(), 0);
    return lines;
}

// Lines that end right before, on and after the edges of the reader's chunks, a CR LF split by
// an edge, a line of several chunks and a last line without its end read from a file exactly as
// from memory, and again after a rewind.
TEST(LineReaderTest, AFileReadsAsTheSameTextInMemoryAcrossChunkEdges) {
    std::string text;
    const auto add = [&](size_t length, const char* end) {
        for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (text.size() + i) % 26);
        text += end;
    };
    add(kChunk - 2, "\n");    // its LF is the chunk's last byte
    add(kChunk - 3, "\r\n");  // its CR LF straddles the next edge
    add(0, "\n");
    add(0, "\r\n");
    add(5 * kChunk / 2, "\r\n");  // longer than a chunk
    add(kChunk, "\n");            // exactly a chunk
    add(17, "\r");                // a lone CR at the very end stays part of the last line
    ScratchFolder folder;
    const std::string path = folder.Write("lines.txt", text);

    LineReader memory(text);
    const std::vector<std::string> expected = AllLines(memory);
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(expected[4].size(), 5 * kChunk / 2);
    EXPECT_EQ(expected[6].size(), 17u);

    LineReader file;
    ASSERT_EQ(file.Open(path), 0);
    EXPECT_EQ(file.Size(), text.size());
    EXPECT_EQ(AllLines(file), expected);
    ASSERT_TRUE(file.Rewind());
    EXPECT_EQ(AllLines(file), expected);

    LineReader folderReader;
    EXPECT_EQ(folderReader.Open(folder.path), EISDIR);
    EXPECT_EQ(folderReader.Open(folder.Fifo("fifo")), EINVAL);
}

// Only a line longer than a chunk loses blanks: each run beyond kKeptBlanks shrinks to that, and
// the reader says where, so that a name never silently loses any.
TEST(LineReaderTest, AnOverlongLineKeepsItsTextButNotItsPadding) {
    const size_t kept = LineReader::kKeptBlanks;
    const std::string text = "a" + std::string(3 * kChunk, ' ') + "b" + std::string(kept, ' ') +
                             "c" + std::string(kept + 1, ' ') + "\r\nnext";
    ScratchFolder folder;
    LineReader reader;
    ASSERT_EQ(reader.Open(folder.Write("padded.txt", text)), 0);
    std::string_view line;
    ASSERT_TRUE(reader.Next(&line));
    EXPECT_EQ(line, "a" + std::string(kept, ' ') + "b" + std::string(kept, ' ') + "c" +
                        std::string(kept, ' '));
    EXPECT_EQ(reader.DroppedAt(), (std::vector<size_t>{1 + kept, line.size()}));
    EXPECT_FALSE(reader.BlanksDroppedWithin(0, 1));                    // "a"
    EXPECT_TRUE(reader.BlanksDroppedWithin(0, kept + 2));              // "a ... b"
    EXPECT_FALSE(reader.BlanksDroppedWithin(kept + 1, 2 * kept + 3));  // "b ... c"
    EXPECT_TRUE(reader.BlanksDroppedWithin(kept + 1, line.size()));    // "b ... c ..."
    ASSERT_TRUE(reader.Next(&line));
    EXPECT_EQ(line, "next");
    EXPECT_TRUE(reader.DroppedAt().empty());
}

// A line without an end is not gathered beyond any row's length, and a cancel stops a long
// list's reading within a chunk.
TEST(LineReaderTest, ALineBeyondAnyRowAndACancelStopTheReading) {
    ScratchFolder folder;
    const std::string endless = folder.Write("endless.txt", "row one\n");
    ASSERT_EQ(truncate(endless.c_str(), off_t{1} << 32), 0);  // sparse: zero bytes, no line end
    LineReader reader;
    ASSERT_EQ(reader.Open(endless), 0);
    std::string_view line;
    ASSERT_TRUE(reader.Next(&line));
    EXPECT_EQ(line, "row one");
    EXPECT_FALSE(reader.Next(&line));
    EXPECT_EQ(reader.Error(), EOVERFLOW);
    EXPECT_LT(reader.Position(), uint64_t{64} << 20) << "read far beyond the limit";

    static int asked = 0;
    asked = 0;
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "line " + std::to_string(i) + "\n";
    LineReader cancelled;
    ASSERT_EQ(cancelled.Open(folder.Write("many.txt", many)), 0);
    cancelled.SetCancelQuery([] { return ++asked > 1; });
    size_t lines = 0;
    while (cancelled.Next(&line)) ++lines;
    EXPECT_EQ(cancelled.Error(), ECANCELED);
    EXPECT_GT(lines, 0u);
    EXPECT_LT(lines, 100000u);
}

// Whatever the writers write, the reader reads: one path longer than the reader's chunk pads
// every row of the padded layouts beyond a chunk, and every layout still reads back from its
// file with every name, size, time and digest.
TEST(ListStreamTest, EveryLayoutReadsBackWithAPathLongerThanAChunk) {
    std::string deep;
    while (deep.size() <= kChunk + 100) deep += "folder-" + std::to_string(deep.size()) + "/";
    deep += "file.bin";
    const std::vector<std::string> names = {"a.txt", deep, "two  blanks/x y.txt",
                                            "日本語/ファイル.txt"};
    IndexedEntryList written(1);
    ASSERT_TRUE(written.Prepare());
    written.SetMask(AlgoCrc32 | AlgoMd5);
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t slash = names[i].rfind('/');
        const size_t split = slash == std::string::npos ? 0 : slash + 1;
        FileEntry* entry = written.AddEntry(
            "/base/" + names[i].substr(0, split), names[i].substr(split),
            testing::Calendar(2024, 5, 17, 9, 30, static_cast<uint16_t>(i)), 1000 * i + 7, 6);
        ASSERT_NE(entry, nullptr);
        for (int32_t k = 0; k < written.layout.total; ++k) {
            entry->digests[k] = static_cast<uint8_t>(i * 37 + static_cast<size_t>(k));
        }
        entry->status = EntryDone;
    }
    written.SetSelection({0, 1, 2, 3});

    ScratchFolder folder;
    ErrorRecord error;
    std::vector<std::string> files;
    ASSERT_TRUE(WriteHashLists(error, folder / "big.txt", AlgoCrc32 | AlgoMd5,
                               kAllListFormats | kListGnu | kListBsd | kListSfv, written,
                               [&](const std::string& path) { files.push_back(path); }))
        << error.errorText;
    ASSERT_EQ(files.size(), 11u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        IndexedEntryList list(2);
        ASSERT_TRUE(list.Prepare());
        ListReadError readError;
        ASSERT_TRUE(LoadHashList(list, file, &readError))
            << readError.text << " (line " << readError.line << ")";
        ASSERT_EQ(list.Count(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            const FileEntry* entry = list.EntryAt(i);
            const FileEntry* source = written.EntryAt(i);
            EXPECT_EQ(entry->RelativeName(), names[static_cast<size_t>(i)]);
            for (const AlgorithmId id : {AlgoCrc32, AlgoMd5}) {
                if (list.layout.OffsetOf(id) < 0) continue;
                EXPECT_EQ(std::memcmp(entry->digests + list.layout.OffsetOf(id),
                                      source->digests + written.layout.OffsetOf(id),
                                      static_cast<size_t>(DigestStorageSize(id, false))),
                          0)
                    << names[static_cast<size_t>(i)].substr(0, 20);
            }
        }
        // Ours carry sizes and, but for WinCRC, time stamps too.
        for (int32_t i = 0; i < 4; ++i) {
            if ((list.listFlags & 1) != 0) {
                EXPECT_EQ(list.EntryAt(i)->size, written.EntryAt(i)->size);
            }
            if ((list.listFlags & 2) != 0) {
                EXPECT_EQ(list.EntryAt(i)->time, written.EntryAt(i)->time);
            }
        }
    }
}

// The layouts with a footer are refused when the footer is gone or counts other rows than the
// list holds; the one without a footer reads what it has.
TEST(ListStreamTest, AListCutShortIsRefusedAsIncomplete) {
    const auto cut = [](const std::string& text, int keptLines) {
        size_t at = 0;
        for (int i = 0; i < keptLines; ++i) at = text.find('\n', at) + 1;
        return text.substr(0, at);
    };
    const auto recount = [](std::string text) {
        text.replace(text.find("Total  2 Files"), 14, "Total  3 Files");
        return text;
    };
    struct Case {
        std::string text;
        int64_t line;
        const char* says;
    };
    const Case cases[] = {
        {cut(kWinCrc, 3), 3, "ends after 1 row without the rule and Total line"},
        {cut(kFormat1, 5), 5, "ends after 1 row without the rule and Total line"},
        {cut(kFormat2, 5), 5, "ends after 1 row without the rule and Total line"},
        {cut(kFormat2, 4), 4, "ends after 0 rows without the rule and Total line"},
        {cut(kFormat2, 7), 7, "after the rule under its rows, without the Total line"},
        {cut(kWinCrc, 5) + "Tot", 6, "is not followed by its Total line"},
        {recount(kWinCrc), 6, "counts 3 files, but it holds 2 rows"},
        {recount(kFormat2), 8, "counts 3 files, but it holds 2 rows"},
    };
    IndexedEntryList list(2);
    ASSERT_TRUE(list.Prepare());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ListReadError error;
        errno = 0;
        EXPECT_FALSE(ParseHashList(list, c.text, &error));
        EXPECT_EQ(error.errorNumber, EINVAL);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.text.rfind("the list is incomplete: ", 0), 0u) << error.text;
        EXPECT_NE(error.text.find(c.says), std::string::npos) << error.text;
        EXPECT_EQ(list.Count(), 0);
    }
    // FCTbyCRC has no footer: a cut after a row leaves a list of the rows before.
    ListReadError error;
    ASSERT_TRUE(ParseHashList(list, cut(kFctByCrc, 5), &error)) << error.text;
    EXPECT_EQ(list.Count(), 1);
}

// A row repeated as it was adds nothing; rows that disagree in digest, size or time are all
// kept, so that the verifier sees the conflict. Names must be byte-identical to be one name.
TEST(ListStreamTest, RowsOfOneNameAreKeptOnceOnlyWhenTheyAgree) {
    const std::string head =
        "Listing of files CRC32: \r\n\r\nDate       Time     Bytes     CRC32    Name\r\n---\r\n";
    const std::string row = "2004-03-15 09:08:07     1,234 1A2B3C4D readme.txt\r\n";
    const auto footer = [](int rows) {
        return "--------------------\r\nTotal  " + std::to_string(rows) + " Files  0 Bytes\r\n";
    };
    struct Case {
        std::string second;
        int32_t entries;
    };
    const Case cases[] = {
        {row, 1},
        {"2004-03-15 09:08:07     1,234 1A2B3C4E readme.txt\r\n", 2},
        {"2004-03-15 09:08:07     1,235 1A2B3C4D readme.txt\r\n", 2},
        {"2004-03-15 09:08:08     1,234 1A2B3C4D readme.txt\r\n", 2},
        {"2004-03-15 09:08:07     1,234 1A2B3C4E README.txt\r\n", 2},
    };
    IndexedEntryList list(2);
    ASSERT_TRUE(list.Prepare());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        ListReadError error;
        ASSERT_TRUE(ParseHashList(list, head + row + c.second + row + footer(3), &error))
            << error.text;
        EXPECT_EQ(list.Count(), c.entries);
        EXPECT_EQ(list.FindExactName("readme.txt"), list.EntryAt(0));
    }
}

// A byte order mark before the first line is not part of the text, and a list in a legacy code
// page decodes from a file as from memory, also when it is found out only after many rows.
TEST(ListStreamTest, AByteOrderMarkAndALegacyCodePageReadAsBefore) {
    IndexedEntryList list(2);
    ASSERT_TRUE(list.Prepare());
    ListReadError error;
    ASSERT_TRUE(ParseHashList(list, std::string("\xEF\xBB\xBF") + kFormat2, &error)) << error.text;
    EXPECT_EQ(list.Count(), 2);
    ASSERT_TRUE(ParseHashList(list,
                              "\xEF\xBB\xBF"
                              "00112233445566778899aabbccddeeff  a.txt\n",
                              &error, "list.md5"))
        << error.text;
    EXPECT_STREQ(list.EntryAt(0)->RelativeName(), "a.txt");

    // CP932 for 日本語.txt, after enough ASCII rows to fill several chunks.
    std::string text = "Name           CRC32     Bytes\r\n-------------  --------  -----\r\n";
    const int asciiRows = static_cast<int>(3 * kChunk / 40);
    for (int i = 0; i < asciiRows; ++i) {
        char row[64];
        std::snprintf(row, sizeof row, "f%011d.txt  %08X      1\r\n", i, i);
        text += row;
    }
    text += "\x93\xfa\x96\x7b\x8c\xea.txt     0000ABCD      1\r\n";
    text += "-----\r\nTotal  " + std::to_string(asciiRows + 1) + " Files  0 Bytes\r\n";
    ScratchFolder folder;
    ASSERT_TRUE(LoadHashList(list, folder.Write("legacy.crc32", text), &error))
        << error.text << " (line " << error.line << ")";
    EXPECT_EQ(list.Count(), asciiRows + 1);
    EXPECT_STREQ(list.EntryAt(asciiRows)->RelativeName(), "日本語.txt");
}

}  // namespace
}  // namespace velquist
