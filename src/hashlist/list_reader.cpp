// Reading hash lists back.
//
// Our own layouts come in two families, told apart by their first non-empty line; a text that
// starts as neither is tried as another tool's checksum file (sums_reader.h). The three
// "Listing of files" layouts name their algorithms on that line and describe their own columns
// in a header line below it; which of the three a file uses is never decided, the column header
// drives the parse, so other writers' column sets and orders read as well. The WinCRC layout
// starts with "Name" and one algorithm label and has fixed columns: name, digest, size.
//
// Rows are cut into tokens at runs of blanks. Names may hold blanks themselves, so tokens are
// matched to columns from both ends: the columns before the name take the first tokens, the
// columns after it the last ones, and the name is everything in between. Columns are found by
// tokens, never by position, so a size that overflowed its field width still reads.
//
// The rows end at the footer rule. Our WinCRC layout and the two "Listing" layouts with a
// thousands-grouped size column always close with that rule and a "Total  N Files  B Bytes"
// line, so a list that ends without them, or whose N is not the number of its rows, was cut
// short (a copy that stopped, a full disk) and is refused as incomplete: its missing rows would
// otherwise go unnoticed and the check would pass. The one layout without a footer is told
// apart by its column header, where "Time" is followed by ten blanks rather than five (its size
// column is ten wide); its rows simply run to the end of the file. What follows the Total line
// is never read.
//
// A list is read as a stream of lines (list_lines.h), never whole: rows are padded to the
// longest name, so one long path among many files makes a list of gigabytes, and what a row
// costs once read is its entry, never its padding.
//
// A name listed twice is kept once when both rows say the same; rows that disagree are both
// kept, and the verifier calls their file undecided rather than let either row decide it.
//
// Everything the text holds is untrusted: every field is read within its own token and its own
// line, numbers that overflow and columns that contradict the algorithm line refuse the file,
// and any structural fault refuses the whole file rather than yielding part of it.

#include "hashlist/list_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "algo/algorithm_set.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/list_lines.h"
#include "hashlist/list_writers.h"
#include "hashlist/sums_reader.h"
#include "platform/file_info.h"
#include "platform/line_reader.h"
#include "platform/path_helpers.h"
#include "platform/text_encoding.h"
#include "settings/app_settings.h"

namespace velquist {
namespace {

// Fills in *error (when given) and errno; always false, for the callers' return.
bool Report(ListReadError* error, int errorNumber, int64_t line, std::string text) {
    if (error != nullptr) {
        error->errorNumber = errorNumber;
        error->line = line;
        error->text = std::move(text);
    }
    errno = errorNumber;
    return false;
}

constexpr std::string_view kListingPrefix = "Listing of files ";
constexpr std::string_view kWinCrcPrefix = "Name";
// Rows of the "Listing" layouts start with a 20-character date and time; anything shorter is
// damage, not a row.
constexpr size_t kShortestListingRow = 20;

// The blanks after "Time" in the column header of the layout without a footer; the others have
// five.
constexpr size_t kFooterlessTimeGap = 10;
// The path index is sized from the first row's length; a hostile file of short lines must not
// make it reserve more than this up front (it grows as rows come).
constexpr uint64_t kLargestIndexEstimate = uint64_t{1} << 21;

// listFlags: what the rows offer for verification.
constexpr int32_t kRowsCarrySizes = 1;
constexpr int32_t kRowsCarryTimes = 2;

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (UpperAscii(text[i]) != UpperAscii(prefix[i])) return false;
    }
    return true;
}

bool IsAllDashes(std::string_view text) {
    return !text.empty() && text.find_first_not_of('-') == std::string_view::npos;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The text from position on, or nothing when the text is shorter.
std::string_view From(std::string_view text, size_t position) {
    return position < text.size() ? text.substr(position) : std::string_view();
}

// ParseAlgorithmName reads a NUL-terminated text; a field of the list is neither terminated nor
// followed by readable memory, so the few characters a name can span are copied first.
int32_t MatchAlgorithm(std::string_view text, int32_t* matched) {
    char head[16] = {};
    text.copy(head, sizeof(head) - 1);
    return ParseAlgorithmName(head, matched);
}

// Decimal digits from the start of text, commas skipped wherever they stand, up to the first
// other character: "1,234,567" is 1234567 and an empty field 0. False when the value does not
// fit 64 bits.
bool ParseDecimal(std::string_view text, uint64_t* value) {
    uint64_t result = 0;
    for (const char c : text) {
        if (c == ',') continue;
        if (c < '0' || c > '9') break;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (result > (UINT64_MAX - digit) / 10) return false;
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}

// A calendar field; false when it does not fit the 16 bits of a time stamp field.
bool ParseTimeField(std::string_view text, uint16_t* field) {
    uint64_t value = 0;
    if (!ParseDecimal(text, &value) || value > UINT16_MAX) return false;
    *field = static_cast<uint16_t>(value);
    return true;
}

// Digits' values, -1 for every other byte: digests are most of a row's text.
constexpr auto kHexValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c) values[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        values[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
        values[static_cast<size_t>(c - 'A' + 'a')] = static_cast<int8_t>(c - 'A' + 10);
    }
    return values;
}();

int HexValue(char c) {
    return kHexValues[static_cast<unsigned char>(c)];
}

// Decodes a digest field into the bytes of its slot. The field must be exactly the digest's
// width in hex digits: a letter O for a zero, a digest cut short by a truncated list or one with
// more digits after it would otherwise read as another digest, and a wrong digest that happens
// to match is a false "unchanged".
bool ReadDigest(std::string_view field, uint8_t* slot, size_t bytes) {
    if (field.size() != 2 * bytes) return false;
    for (size_t i = 0; i < bytes; ++i) {
        const int high = HexValue(field[2 * i]);
        const int low = HexValue(field[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        slot[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

constexpr const char* kBadDigest = "a digest is not the algorithm's number of hex digits";

// One field of a row, as a range of its line.
struct Token {
    size_t start;
    size_t end;
};

bool EightBlanksAt(std::string_view line, size_t at) {
    uint64_t word;
    std::memcpy(&word, line.data() + at, sizeof word);
    return word == 0x2020202020202020u;
}

// Cuts a line at blanks: a run of blanks is one separator, a line that begins with a blank has
// an empty first token, and trailing blanks make no token.
void SplitTokens(std::string_view line, std::vector<Token>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        tokens.push_back({start, i});
        // Padding runs as long as the longest name of the list: skipped eight blanks at a time.
        while (line.size() - i >= 8 && EightBlanksAt(line, i)) i += 8;
        while (i < line.size() && line[i] == ' ') ++i;
    }
}

std::string_view TextOf(std::string_view line, const Token& token) {
    return line.substr(token.start, token.end - token.start);
}

enum class ColumnKind { Size, Date, Time, Name, Digest };

struct Column {
    ColumnKind kind;
    AlgorithmId id;  // Digest columns only
};

// Parses the lines of one list into a list whose lock the caller holds.
class Parser {
public:
    Parser(IndexedEntryList& list, ListLines& lines, std::string_view fileName,
           const NameLookup& lookup, ListReadError* error)
        : list(list), lines(lines), fileName(fileName), lookup(lookup), error(error) {}

    bool Run();

private:
    bool Fail(int errorNumber, int64_t line, std::string text);
    bool ParseListing(std::string_view header);
    bool ParseWinCrc(std::string_view header);
    bool ReadColumns(std::string_view line, int64_t lineNumber, AlgorithmMask mask);
    int32_t ReadListingRow(std::string_view line);
    // The end of the rows: the footer rule was read (atRule), or the file ended.
    bool EndRows(bool atRule);
    bool AddRow(std::string_view line, size_t nameStart, size_t nameEnd, uint64_t bytes,
                const LocalTime& time);
    void StartRows(AlgorithmMask mask, int32_t flags);

    IndexedEntryList& list;
    ListLines& lines;
    std::string_view fileName;
    const NameLookup& lookup;
    ListReadError* error;
    std::vector<Column> columns;
    size_t sizeColumn = 0;
    size_t nameColumn = 0;
    bool footerless = false;
    std::vector<Token> tokens;
    std::string name;
    // The digests of the row being read, laid out as in an entry.
    std::vector<uint8_t> staged;
    uint64_t rows = 0;
};

bool Parser::Fail(int errorNumber, int64_t line, std::string text) {
    return Report(error, errorNumber, line, std::move(text));
}

bool Parser::Run() {
    std::string_view first;
    // Until the first line says which layout this is, it may be another tool's list, whose
    // names are bytes.
    lines.AcceptAnyBytes();
    if (!lines.NextNonEmpty(&first)) {
        if (lines.Number() == 0) return Fail(ENODATA, 0, "the file is empty");
        return Fail(EINVAL, 0, "the file holds only empty lines");
    }
    // Our own layouts: a name that is not UTF-8 is looked up one by one where the files are
    // known to be; without such a place, the whole list is read in the list code page.
    const auto ours = [&] { return !lookup.folders.empty() || lines.RequireUtf8(first); };
    if (StartsWithNoCase(first, kListingPrefix)) return ours() && ParseListing(first);
    const bool winCrc = StartsWithNoCase(first, kWinCrcPrefix);
    if (winCrc && (first.size() == kWinCrcPrefix.size() || first[kWinCrcPrefix.size()] == ' ')) {
        return ours() && ParseWinCrc(first);
    }
    // Other tools' checksum files, recognised by what their lines look like ("Names.txt
    // 1A2B3C4D" is an SFV line, not a WinCRC header). A first line that is none of them may
    // be a comment or rubbish before the lines, which the tools skip too.
    SumsKind sums = RecogniseSums(first, fileName);
    if (sums == SumsKind::None && winCrc) return ours() && ParseWinCrc(first);
    if (sums == SumsKind::None) sums = SumsKind::Lines;
    if (!lines.Rewind()) return false;
    lines.AcceptAnyBytes();
    return ParseSums(list, lines, sums, fileName, lookup, error);
}

void Parser::StartRows(AlgorithmMask mask, int32_t flags) {
    list.SetMask(mask);
    list.listFlags = flags;
    staged.assign(static_cast<size_t>(list.layout.total), 0);
}

bool Parser::ParseListing(std::string_view header) {
    // The algorithm labels, normally "CRC32/MD5: "; whatever is not a label ends them.
    AlgorithmMask mask = 0;
    size_t position = kListingPrefix.size();
    while (position < header.size()) {
        if (header[position] == ' ' || header[position] == '/') {
            ++position;
            continue;
        }
        int32_t matched = 0;
        const int32_t id = MatchAlgorithm(header.substr(position), &matched);
        if (id < 0) break;
        mask |= id;
        position += static_cast<size_t>(matched);
    }
    if (mask == 0) return Fail(EINVAL, lines.Number(), "the header names no algorithm");

    std::string_view line;
    if (!lines.NextNonEmpty(&line)) {
        return Fail(EINVAL, lines.Number(), "the column header line is missing");
    }
    if (!ReadColumns(line, lines.Number(), mask)) return false;
    // The rule under the column header; its widths mean nothing to the reader.
    if (!lines.Next(&line)) {
        return Fail(EINVAL, lines.Number(), "the rule under the column header is missing");
    }

    bool dated = false;
    bool timed = false;
    for (const Column& column : columns) {
        dated |= column.kind == ColumnKind::Date;
        timed |= column.kind == ColumnKind::Time;
    }
    // Without both columns every row's stamp would be zeros, and comparing those with the
    // files' stamps would call every file uncertain.
    StartRows(mask, kRowsCarrySizes | (dated && timed ? kRowsCarryTimes : 0));

    while (lines.Next(&line)) {
        if (line.empty()) continue;
        if (line.size() < kShortestListingRow) {
            return Fail(EINVAL, lines.Number(), "a row is shorter than 20 characters");
        }
        if (IsAllDashes(line)) return EndRows(true);
        const int32_t result = ReadListingRow(line);
        if (result < 0) return false;
        if (result == 0) return EndRows(true);
    }
    return EndRows(false);
}

bool Parser::ReadColumns(std::string_view line, int64_t lineNumber, AlgorithmMask mask) {
    columns.clear();
    footerless = false;
    SplitTokens(line, tokens);
    AlgorithmMask digestColumns = 0;
    bool seen[4] = {};
    for (size_t t = 0; t < tokens.size(); ++t) {
        const Token& token = tokens[t];
        const std::string_view text = TextOf(line, token);
        Column column{ColumnKind::Digest, AlgoCrc16};
        const char first = UpperAscii(text.empty() ? '\0' : text[0]);
        std::string_view expected;
        switch (first) {
            case 'B':
                // BLAKE2b and BLAKE3 columns begin with the same letter.
                if (StartsWithNoCase(text, "BLAKE")) break;
                column.kind = ColumnKind::Size;
                expected = "Bytes";
                break;
            case 'D':
                column.kind = ColumnKind::Date;
                expected = "Date";
                break;
            case 'N':
                column.kind = ColumnKind::Name;
                expected = "Name";
                break;
            case 'T':
                column.kind = ColumnKind::Time;
                expected = "Time";
                break;
            default:
                break;
        }
        if (column.kind == ColumnKind::Digest) {
            int32_t matched = 0;
            const int32_t id = MatchAlgorithm(text, &matched);
            if (id < 0) return Fail(EINVAL, lineNumber, "a column header is not understood");
            if ((digestColumns & id) != 0) {
                return Fail(EINVAL, lineNumber, "a digest column is named twice");
            }
            // Digests can only be kept for the algorithms the list is laid out for.
            if ((mask & id) == 0) {
                return Fail(EINVAL, lineNumber,
                            "a digest column's algorithm is not on the Listing of files line");
            }
            digestColumns |= id;
            column.id = static_cast<AlgorithmId>(id);
        } else {
            if (!StartsWithNoCase(text, expected)) {
                return Fail(EINVAL, lineNumber, "a column header is not understood");
            }
            bool& named = seen[static_cast<int>(column.kind)];
            if (named) return Fail(EINVAL, lineNumber, "a column is named twice");
            named = true;
            if (column.kind == ColumnKind::Size) sizeColumn = columns.size();
            if (column.kind == ColumnKind::Name) nameColumn = columns.size();
            if (column.kind == ColumnKind::Time && t + 1 < tokens.size()) {
                footerless = tokens[t + 1].start - token.end == kFooterlessTimeGap;
            }
        }
        columns.push_back(column);
    }
    if (!seen[static_cast<int>(ColumnKind::Size)]) {
        return Fail(EINVAL, lineNumber, "the column header has no Bytes column");
    }
    if (!seen[static_cast<int>(ColumnKind::Name)]) {
        return Fail(EINVAL, lineNumber, "the column header has no Name column");
    }
    // An algorithm without a column would be verified against digests of zeros.
    if (digestColumns != (mask & kAllAlgorithms)) {
        return Fail(EINVAL, lineNumber, "an algorithm on the Listing of files line has no column");
    }
    return true;
}

// Returns 1 for a row read, 0 for the footer rule, -1 for a failure.
int32_t Parser::ReadListingRow(std::string_view line) {
    const int64_t lineNumber = lines.Number();
    SplitTokens(line, tokens);
    const size_t have = tokens.size();
    const size_t want = columns.size();
    // Columns before the name take the first tokens, columns after it the last ones.
    auto tokenOf = [&](size_t column) -> const Token* {
        if (column <= nameColumn) return column < have ? &tokens[column] : nullptr;
        return have >= want ? &tokens[have - (want - column)] : nullptr;
    };
    const Token* size = tokenOf(sizeColumn);
    if (size != nullptr && size->end > size->start && line[size->start] == '-') return 0;
    if (have < want) {
        Fail(EINVAL, lineNumber, "a row has fewer fields than the header has columns");
        return -1;
    }

    const size_t nameStart = tokens[nameColumn].start;
    size_t nameEnd = line.size();  // the last column: the rest of the line, blanks and all
    if (nameColumn + 1 < want) {
        nameEnd =
            nameStart +
            TrimTrailingBlanks(line.substr(nameStart, tokenOf(nameColumn + 1)->start - nameStart))
                .size();
    }

    uint64_t bytes = 0;
    LocalTime time;
    for (size_t i = 0; i < want; ++i) {
        const std::string_view field = TextOf(line, *tokenOf(i));
        bool ok = true;
        switch (columns[i].kind) {
            case ColumnKind::Size:
                if (!ParseDecimal(field, &bytes)) {
                    Fail(EINVAL, lineNumber, "a size does not fit 64 bits");
                    return -1;
                }
                break;
            case ColumnKind::Date:
                ok = ParseTimeField(field, &time.year) &&
                     ParseTimeField(From(field, 5), &time.month) &&
                     ParseTimeField(From(field, 8), &time.day) && time.year != 0;
                break;
            case ColumnKind::Time:
                ok = ParseTimeField(field, &time.hour) &&
                     ParseTimeField(From(field, 3), &time.minute) &&
                     ParseTimeField(From(field, 6), &time.second);
                break;
            case ColumnKind::Digest: {
                const AlgorithmId id = columns[i].id;
                if (!ReadDigest(field, staged.data() + list.layout.OffsetOf(id),
                                static_cast<size_t>(DigestStorageSize(id, false)))) {
                    Fail(EINVAL, lineNumber, kBadDigest);
                    return -1;
                }
                break;
            }
            default:
                break;
        }
        if (!ok) {
            Fail(EINVAL, lineNumber, "a row's date or time is not valid");
            return -1;
        }
    }
    return AddRow(line, nameStart, nameEnd, bytes, time) ? 1 : -1;
}

bool Parser::ParseWinCrc(std::string_view header) {
    const size_t label = header.find_first_not_of(' ', kWinCrcPrefix.size());
    int32_t matched = 0;
    const int32_t id =
        label == std::string_view::npos ? -1 : MatchAlgorithm(header.substr(label), &matched);
    if (id < 0) return Fail(EINVAL, lines.Number(), "the header names no algorithm");

    std::string_view line;
    if (!lines.NextNonEmpty(&line)) {
        return Fail(EINVAL, lines.Number(), "the rule under the header is missing");
    }
    footerless = false;
    StartRows(id, kRowsCarrySizes);

    // The layout has no time stamps; its rows carry the epoch as the local clock shows it.
    LocalTime epoch;
    if (ToLocalTime(0, &epoch) != 0) epoch = LocalTime{};
    const auto algorithm = static_cast<AlgorithmId>(id);
    uint8_t* const digest = staged.data() + list.layout.OffsetOf(algorithm);
    const auto digestBytes = static_cast<size_t>(DigestStorageSize(algorithm, false));

    while (lines.Next(&line)) {
        if (line.empty()) continue;
        if (IsAllDashes(line)) return EndRows(true);
        SplitTokens(line, tokens);
        const size_t have = tokens.size();
        // A rule drawn per column. Only a first field of dashes (or none) counts, so that a
        // file whose name holds " ----" is not taken for the end of the list.
        if (have >= 2 && StartsWithNoCase(TextOf(line, tokens[1]), "----") &&
            (tokens[0].end == tokens[0].start || IsAllDashes(TextOf(line, tokens[0])))) {
            return EndRows(true);
        }
        if (have < 3) {
            return Fail(EINVAL, lines.Number(), "a row has fewer than three fields");
        }
        const Token& digestToken = tokens[have - 2];
        uint64_t bytes = 0;
        if (!ParseDecimal(TextOf(line, tokens[have - 1]), &bytes)) {
            return Fail(EINVAL, lines.Number(), "a size does not fit 64 bits");
        }
        if (!ReadDigest(TextOf(line, digestToken), digest, digestBytes)) {
            return Fail(EINVAL, lines.Number(), kBadDigest);
        }
        // Leading blanks stay part of the name: the layout starts every row with its name.
        const size_t nameEnd = TrimTrailingBlanks(line.substr(0, digestToken.start)).size();
        if (!AddRow(line, 0, nameEnd, bytes, epoch)) return false;
    }
    return EndRows(false);
}

std::string CountOf(uint64_t n, const char* one, const char* many) {
    char digits[kGroupedDigitsSize];
    const size_t length = GroupThousands(n, digits);
    return std::string(digits, length) + " " + (n == 1 ? one : many);
}

bool Parser::EndRows(bool atRule) {
    if (footerless) return true;
    if (!atRule) {
        return Fail(EINVAL, lines.Number(),
                    "the list is incomplete: it ends after " + CountOf(rows, "row", "rows") +
                        " without the rule and Total line that close it");
    }
    std::string_view line;
    if (!lines.NextNonEmpty(&line)) {
        return Fail(EINVAL, lines.Number(),
                    "the list is incomplete: it ends after the rule under its rows, without "
                    "the Total line");
    }
    // "Total  N Files  B Bytes"; only the file count matters to completeness.
    SplitTokens(line, tokens);
    uint64_t listed = 0;
    const bool totals = tokens.size() >= 3 && TextOf(line, tokens[0]).size() == 5 &&
                        StartsWithNoCase(TextOf(line, tokens[0]), "Total") &&
                        StartsWithNoCase(TextOf(line, tokens[2]), "File");
    const std::string_view count = totals ? TextOf(line, tokens[1]) : std::string_view();
    if (!totals || count.empty() ||
        count.find_first_not_of("0123456789,") != std::string_view::npos ||
        !ParseDecimal(count, &listed)) {
        return Fail(EINVAL, lines.Number(),
                    "the list is incomplete: the rule under its rows is not followed by its "
                    "Total line");
    }
    if (listed != rows) {
        return Fail(EINVAL, lines.Number(),
                    "the list is incomplete: its Total line counts " +
                        CountOf(listed, "file", "files") + ", but it holds " +
                        CountOf(rows, "row", "rows"));
    }
    return true;
}

bool Parser::AddRow(std::string_view line, size_t nameStart, size_t nameEnd, uint64_t bytes,
                    const LocalTime& time) {
    ++rows;
    const std::string_view rowName = line.substr(nameStart, nameEnd - nameStart);
    if (rowName.empty()) return Fail(EINVAL, lines.Number(), "a row has no name");
    if (lines.BlanksDroppedWithin(nameStart, nameEnd)) {
        return Fail(EINVAL, lines.Number(),
                    "a name holds a run of more than 256 blanks, which no file name can");
    }
    // Names become NUL-terminated keys of the path index.
    if (rowName.find('\0') != std::string_view::npos) {
        return Fail(EINVAL, lines.Number(), "a name holds a NUL byte");
    }
    // Lists keep '\' between folder levels so that they read the same everywhere. A name from
    // a list written on Windows is decoded first: a '\' may be the second byte of one of its
    // characters.
    name.assign(rowName);
    LookUpForeignName(name, lookup, true);
    std::replace(name.begin(), name.end(), '\\', '/');

    if (list.Count() == 0) {
        // Rows are padded alike, so the first one tells roughly how many the rest of the file
        // holds.
        list.PresizeIndex(
            std::min(lines.BytesLeft() / (line.size() + 1) + 1, kLargestIndexEstimate));
    }
    // A row repeated as it was adds nothing; one that disagrees is kept beside the first, so
    // that the verifier sees the conflict (see verifier.h).
    if (const FileEntry* same = list.FindExactName(name.c_str())) {
        if (same->size == bytes && same->time == time && same->digests != nullptr &&
            std::memcmp(same->digests, staged.data(), staged.size()) == 0) {
            return true;
        }
    }
    errno = 0;
    FileEntry* entry = list.AddEntryByPath(name);
    if (entry == nullptr) {
        return Fail(errno != 0 ? errno : ENOSPC, lines.Number(),
                    "the list cannot take more entries");
    }
    entry->size = bytes;
    entry->time = time;
    if (!staged.empty() && entry->digests != nullptr) {
        std::memcpy(entry->digests, staged.data(), staged.size());
    }
    entry->status = EntryDone;
    return true;
}

// Leaves the list as a failed load must: empty, without algorithms, flags or source.
void Forget(IndexedEntryList& list) {
    list.Clear();
    list.SetMask(0);
    list.listFlags = 0;
    list.candidateAlgorithms = 0;
    list.uncomputedCandidates.clear();
    list.decidedAlgorithm = 0;
    list.sourcePath.clear();
}

bool FailWith(IndexedEntryList& list, ListReadError* error, int errorNumber, int64_t line,
              std::string text) {
    Forget(list);
    return Report(error, errorNumber, line, std::move(text));
}

bool FailReading(IndexedEntryList& list, ListReadError* error, const LineReader& reader) {
    switch (reader.Error()) {
        case EOVERFLOW:
            return FailWith(list, error, EINVAL, static_cast<int64_t>(reader.Number()) + 1,
                            "the line is longer than any row of a hash list");
        case ECANCELED:
            return FailWith(list, error, ECANCELED, 0, "the reading was cancelled");
        default:
            return FailWith(list, error, reader.Error(), 0, "the file could not be read");
    }
}

// Reads the list from its lines, into a list whose lock the caller holds. A list that is not
// UTF-8 was written on Windows in a legacy code page: its names are decoded from the
// ListCodePage setting (CP932 without settings), so they match the names on disk. A name that
// does not decode would match nothing, so it refuses the list, naming its line.
bool ReadLocked(IndexedEntryList& list, LineReader& reader, std::string_view fileName,
                const std::vector<std::string>& namesFolders, ListReadError* error) {
    Forget(list);
    NameLookup lookup;
    for (std::string folder : namesFolders) {
        if (folder.empty()) continue;
        if (folder.back() != '/') folder += '/';
        lookup.folders.push_back(std::move(folder));
    }
    lookup.codePage = list.settings != nullptr ? list.settings->ListCodePage : "CP932";
    ListLines::Stop stop;
    {
        ListLines lines(reader);
        const bool ok = Parser(list, lines, fileName, lookup, error).Run();
        stop = lines.Stopped();
        if (stop == ListLines::Stop::None) {
            if (ok) return true;
            const int errorNumber = errno;
            Forget(list);
            errno = errorNumber;
            return false;
        }
    }
    if (stop == ListLines::Stop::ReadFailed) return FailReading(list, error, reader);
    // What the reading as UTF-8 said about the list no longer holds.
    Forget(list);
    if (error != nullptr) *error = ListReadError{};
    const std::string codePage =
        list.settings != nullptr ? list.settings->ListCodePage : std::string("CP932");
    LegacyDecoder decoder(codePage);
    if (!decoder.Known()) {
        return FailWith(list, error, EINVAL, 0,
                        "the list is not UTF-8, and the code page " + codePage +
                            " (setting ListCodePage) is not known");
    }
    if (!reader.Rewind()) return FailReading(list, error, reader);
    ListLines lines(reader, decoder);
    const bool ok = Parser(list, lines, fileName, lookup, error).Run();
    switch (lines.Stopped()) {
        case ListLines::Stop::NotDecodable:
            return FailWith(list, error, EILSEQ, lines.Number(),
                            "the list is neither UTF-8 nor " + codePage + " text");
        case ListLines::Stop::ReadFailed:
            return FailReading(list, error, reader);
        default:
            break;
    }
    if (ok) return true;
    const int errorNumber = errno;
    Forget(list);
    errno = errorNumber;
    return false;
}

}  // namespace

bool ParseHashList(IndexedEntryList& list, std::string_view data, ListReadError* error,
                   std::string_view fileName) {
    std::lock_guard guard(list.lock);
    LineReader reader(data);
    return ReadLocked(list, reader, fileName, {}, error);
}

bool LoadHashList(IndexedEntryList& list, const std::string& path, ListReadError* error,
                  const std::vector<std::string>& namesFolders,
                  LineReader::CancelQuery cancelled) {
    LineReader reader;
    reader.SetCancelQuery(cancelled);
    const int openError = reader.Open(path);
    std::lock_guard guard(list.lock);
    if (openError != 0) return FailWith(list, error, openError, 0, "the file could not be read");
    std::vector<std::string> folders = namesFolders;
    if (folders.empty()) folders.push_back(GetFolder(path).empty() ? "./" : GetFolder(path));
    if (!ReadLocked(list, reader, GetFileName(path), folders, error)) return false;
    list.sourcePath = path;
    return true;
}

}  // namespace velquist
