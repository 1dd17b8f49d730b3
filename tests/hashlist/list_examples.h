#pragma once

// Shared by the reader and conversion tests: the worked examples of the four layouts, byte for
// byte as the writers produce them, and a comparable form of a list's rows.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "engine/indexed_entry_list.h"

namespace velquist::testing {

// One row as read back: everything a verification or a writer takes from an entry.
struct Row {
    std::string name;
    uint64_t size;
    std::string time;     // "YYYY-MM-DD hh:mm:ss"
    std::string digests;  // the hex of every algorithm of the list, in bit order, "/" between

    friend bool operator==(const Row&, const Row&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.name << ", " << row.size << ", " << row.time << ", " << row.digests
               << "}";
}

inline std::vector<Row> RowsOf(IndexedEntryList& list) {
    std::vector<Row> rows;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const FileEntry* entry = list.EntryAt(i);
        EXPECT_EQ(entry->status, EntryDone);
        char time[64];
        std::snprintf(time, sizeof(time), "%04u-%02u-%02u %02u:%02u:%02u", entry->time.year,
                      entry->time.month, entry->time.day, entry->time.hour, entry->time.minute,
                      entry->time.second);
        std::string digests;
        for (int32_t k = 0; k < list.layout.count; ++k) {
            char hex[129];
            list.layout.RenderDigestHex(entry->digests, hex, list.layout.ids[k]);
            if (k > 0) digests += "/";
            digests += hex;
        }
        rows.push_back({entry->RelativeName(), entry->size, time, digests});
    }
    return rows;
}

// The worked examples of the four layouts, byte for byte as the writers produce them.
inline constexpr char kWinCrc[] =
    "Name          CRC32     Bytes\r\n"
    "------------  --------  ---------\r\n"
    "readme.txt    1A2B3C4D      1,234\r\n"
    "sub\\data.bin  CAFE0001  1,048,576\r\n"
    "---------------------------------\r\n"
    "Total  2 Files  1,049,810 Bytes\r\n";
inline constexpr char kFctByCrc[] =
    "Listing of files CRC32: \r\n"
    "\r\n"
    "Date       Time          Bytes    CRC32 Name\r\n"
    "---------- -------- ---------- -------- -----------------------------------\r\n"
    "2004-03-15 09:08:07       1234 1A2B3C4D readme.txt\r\n"
    "2004-03-16 23:59:01    1048576 CAFE0001 sub\\data.bin\r\n";
inline constexpr char kFormat1[] =
    "Listing of files CRC32: \r\n"
    "\r\n"
    "Date       Time     Bytes     CRC32    Name\r\n"
    "---------- -------- --------- -------- ------------\r\n"
    "2004-03-15 09:08:07     1,234 1A2B3C4D readme.txt\r\n"
    "2004-03-16 23:59:01 1,048,576 CAFE0001 sub\\data.bin\r\n"
    "---------------------------------------------------\r\n"
    "Total  2 Files  1,049,810 Bytes\r\n";
inline constexpr char kFormat2[] =
    "Listing of files CRC32/MD5: \r\n"
    "\r\n"
    "Date       Time     Bytes     Name         CRC32    MD5\r\n"
    "---------- -------- --------- ------------ -------- --------------------------------\r\n"
    "2004-03-15 09:08:07     1,234 readme.txt   1A2B3C4D 00112233445566778899AABBCCDDEEFF\r\n"
    "2004-03-16 23:59:01 1,048,576 sub\\data.bin CAFE0001 FFEEDDCCBBAA99887766554433221100\r\n"
    "--------------------------------------------------------------------------------"
    "----\r\n"
    "Total  2 Files  1,049,810 Bytes\r\n";

}  // namespace velquist::testing
