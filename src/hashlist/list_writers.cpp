#include "hashlist/list_writers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "algo/algorithm_set.h"
#include "engine/entry_list.h"
#include "engine/indexed_entry_list.h"
#include "platform/display_width.h"
#include "platform/path_helpers.h"
#include "hashlist/clipboard.h"
#include "hashlist/output_sink.h"

namespace velquist {
namespace {

constexpr const char* kOpenFailed = "上記のファイルをOpenできませんでした";
constexpr const char* kWriteFailed = "上記のファイルをWrite中にエラーが発生しました";
constexpr const char* kSfvNeedsCrc32 = "SFV lists carry CRC-32 only: select CRC-32";
constexpr const char* kCopyFailed = "ハッシュリストをクリップボードにコピーできませんでした";

constexpr int32_t kMinNameWidth = 5;
constexpr int32_t kMinSizeWidth = 6;

// One algorithm's column: its labels and the width of its hex digest.
struct Column {
    AlgorithmId id;
    std::string_view label;  // the short label inside lists: "CRC" for CRC-16
    int32_t width;
};

Column ColumnOf(AlgorithmId id) {
    const AlgorithmDescriptor* algorithm = FindAlgorithm(id);
    return {id, algorithm->listLabel, 2 * algorithm->digestSize};
}

std::vector<Column> ColumnsOf(AlgorithmMask mask) {
    std::vector<Column> columns;
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if ((mask & algorithm.id) != 0) columns.push_back(ColumnOf(algorithm.id));
    }
    return columns;
}

// One line of a list, built in place and handed to the sink whole. The buffer is kept from row
// to row, so a list of a million rows allocates a few times at most, and pieces are copied in
// without the zero-filling and checks of a growing std::string.
class Line {
public:
    Line() : buffer(new char[1024]), capacity(1024) {}

    void Clear() { size = 0; }
    const char* Data() const { return buffer.get(); }
    size_t Size() const { return size; }

    void Add(std::string_view piece) {
        std::memcpy(Room(piece.size()), piece.data(), piece.size());
        size += piece.size();
    }
    void Add(char c) {
        *Room(1) = c;
        ++size;
    }
    void Repeat(char c, int64_t n) {
        if (n <= 0) return;
        std::memset(Room(static_cast<size_t>(n)), c, static_cast<size_t>(n));
        size += static_cast<size_t>(n);
    }
    void End() { Add(std::string_view("\r\n", 2)); }
    void PadTo(std::string_view piece, int64_t width) {
        Add(piece);
        Repeat(' ', width - static_cast<int64_t>(piece.size()));
    }
    void AlignRight(std::string_view piece, int64_t width) {
        Repeat(' ', width - static_cast<int64_t>(piece.size()));
        Add(piece);
    }
    void PaddedLabel(const Column& column) { PadTo(column.label, column.width); }

    // Entries hold '/' between folder levels; lists have always used '\\'. Padding counts
    // display columns, not bytes, so the columns after a CJK or accented name stay in line.
    void Name(const FileEntry& entry, int64_t width) {
        const auto length = static_cast<size_t>(entry.RelativeNameLength());
        char* start = Room(length);
        std::memcpy(start, entry.RelativeName(), length);
        std::replace(start, start + length, '/', '\\');
        size += length;
        if (width > 0) {
            Repeat(' ', width - DisplayWidth(std::string_view(start, length)));
        }
    }

    // "2004-03-15 09:08:07 ", the trailing blank included. A year past 9999 simply takes more
    // digits.
    void DateTime(const LocalTime& time) {
        Number(time.year, 4);
        Add('-');
        Number(time.month, 2);
        Add('-');
        Number(time.day, 2);
        Add(' ');
        Number(time.hour, 2);
        Add(':');
        Number(time.minute, 2);
        Add(':');
        Number(time.second, 2);
        Add(' ');
    }

    // Other tools' checksum files: '/' between folder levels as entries hold them, and a name
    // holding a '\', a line feed or a CR escaped as coreutils does (the line then starts with
    // a '\', which EscapeMark adds).
    static bool NeedsEscape(std::string_view name) {
        return name.find_first_of("\\\n\r") != std::string_view::npos;
    }
    void EscapeMark(const FileEntry& entry) {
        if (NeedsEscape(RelativeNameOf(entry))) Add('\\');
    }
    void EscapedName(const FileEntry& entry) {
        const std::string_view name = RelativeNameOf(entry);
        if (!NeedsEscape(name)) return Add(name);
        for (const char c : name) {
            if (c == '\\') {
                Add("\\\\");
            } else if (c == '\n') {
                Add("\\n");
            } else if (c == '\r') {
                Add("\\r");
            } else {
                Add(c);
            }
        }
    }

    // Rendered straight into the line: digests are most of a row's text. With lower, in lower
    // case whatever the list's layout says, as the other tools write them.
    void Digest(const FileEntry& entry, const Column& column, bool lower = false) {
        char* start = Room(static_cast<size_t>(column.width) + 1);  // the renderer adds a NUL
        int32_t digits = 0;
        if (entry.digests != nullptr && entry.digestLayout != nullptr) {
            digits = entry.digestLayout->RenderDigestHex(entry.digests, start, column.id);
        }
        if (lower) {
            for (int32_t i = 0; i < digits; ++i) {
                if (start[i] >= 'A' && start[i] <= 'F') start[i] = static_cast<char>(start[i] + 32);
            }
        }
        size += static_cast<size_t>(digits);
        // An algorithm the entry has no digest for keeps its column, blank. The other tools'
        // lines have no columns, and a shorter BLAKE2b digest must not be padded.
        if (!lower) Repeat(' ', column.width - digits);
    }

    void Grouped(uint64_t value, int64_t width) {
        char digits[kGroupedDigitsSize];
        AlignRight(std::string_view(digits, GroupThousands(value, digits)), width);
    }
    void Plain(uint64_t value, int64_t width) {
        char digits[24];
        char* end = digits + sizeof digits;
        char* p = end;
        do {
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        AlignRight(std::string_view(p, static_cast<size_t>(end - p)), width);
    }

private:
    static std::string_view RelativeNameOf(const FileEntry& entry) {
        return {entry.RelativeName(), static_cast<size_t>(entry.RelativeNameLength())};
    }

    // Makes room for n more characters and returns where they go.
    char* Room(size_t n) {
        if (capacity - size < n) {
            const size_t grown = std::max(2 * capacity, size + n);
            std::unique_ptr<char[]> larger(new char[grown]);
            std::memcpy(larger.get(), buffer.get(), size);
            buffer = std::move(larger);
            capacity = grown;
        }
        return buffer.get() + size;
    }

    void Number(unsigned value, int width) {
        char digits[8];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = n; i < width; ++i) Add('0');
        while (n > 0) Add(digits[--n]);
    }

    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    size_t capacity = 0;
};

// What sets the four layouts apart. The writer around it opens the sink, sends header and rule
// in one piece, one piece per row, the footer in one piece, and flushes.
class Layout {
public:
    virtual ~Layout() = default;
    virtual void Header(Line& line) const = 0;
    virtual void Row(Line& line, const FileEntry& entry) const = 0;
    // Lists with a footer end with a rule and the totals of the rows written.
    virtual bool HasFooter() const { return true; }
    // A name with a line feed would split its row and make the whole list unreadable, for us
    // and for every other reader, so layouts without escapes leave such a file out (the job
    // names it to the user; see WhyListsCannotCarry).
    virtual bool Carries(const FileEntry& entry) const {
        return std::memchr(entry.RelativeName(), '\n',
                           static_cast<size_t>(entry.RelativeNameLength())) == nullptr;
    }
    virtual int64_t FooterWidth() const = 0;

protected:
    Layout(int32_t nameWidth, int32_t sizeWidth) : nameWidth(nameWidth), sizeWidth(sizeWidth) {}

    static void Title(Line& line, const std::vector<Column>& columns) {
        line.Add("Listing of files ");
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) line.Add('/');
            line.Add(columns[i].label);
        }
        line.Add(": ");
        line.End();
        line.End();
    }

    const int32_t nameWidth;  // N
    const int32_t sizeWidth;  // S
};

class WinCrcLayout final : public Layout {
public:
    WinCrcLayout(int32_t n, int32_t s, Column column) : Layout(n, s), column(column) {}
    void Header(Line& line) const override {
        line.PadTo("Name", nameWidth);
        line.Add("  ");
        line.PaddedLabel(column);
        line.Add("  Bytes");
        line.End();
        line.Repeat('-', nameWidth);
        line.Add("  ");
        line.Repeat('-', column.width);
        line.Add("  ");
        line.Repeat('-', sizeWidth);
        line.End();
    }
    void Row(Line& line, const FileEntry& entry) const override {
        line.Name(entry, nameWidth);
        line.Add("  ");
        line.Digest(entry, column);
        line.Add("  ");
        line.Grouped(entry.size.load(std::memory_order_relaxed), sizeWidth);
        line.End();
    }
    int64_t FooterWidth() const override {
        return int64_t{nameWidth} + column.width + sizeWidth + 4;
    }

private:
    Column column;
};

class LftLayout final : public Layout {
public:
    LftLayout(int32_t n, int32_t s, Column column) : Layout(n, s), column(column) {}
    void Header(Line& line) const override {
        Title(line, {column});
        // The label ends exactly above the end of the digest column.
        line.Add("Date       Time          Bytes  ");
        line.Repeat(' ', column.width - 1 - static_cast<int64_t>(column.label.size()));
        line.Add(column.label);
        line.Add(" Name");
        line.End();
        line.Add("---------- -------- ---------- ");
        line.Repeat('-', column.width);
        line.Add(' ');
        line.Repeat('-', 35);
        line.End();
    }
    void Row(Line& line, const FileEntry& entry) const override {
        line.DateTime(entry.time);
        line.Plain(entry.size.load(std::memory_order_relaxed), 10);
        line.Add(' ');
        line.Digest(entry, column);
        line.Add(' ');
        line.Name(entry, 0);
        line.End();
    }
    bool HasFooter() const override { return false; }
    int64_t FooterWidth() const override { return 0; }

private:
    Column column;
};

class LstLayout final : public Layout {
public:
    LstLayout(int32_t n, int32_t s, Column column) : Layout(n, s), column(column) {}
    void Header(Line& line) const override {
        Title(line, {column});
        line.Add("Date       Time     Bytes ");
        line.Repeat(' ', sizeWidth - 5);
        line.PaddedLabel(column);
        line.Add(" Name");
        line.End();
        line.Add("---------- -------- ");
        line.Repeat('-', sizeWidth);
        line.Add(' ');
        line.Repeat('-', column.width);
        line.Add(' ');
        line.Repeat('-', nameWidth);
        line.End();
    }
    void Row(Line& line, const FileEntry& entry) const override {
        line.DateTime(entry.time);
        line.Grouped(entry.size.load(std::memory_order_relaxed), sizeWidth);
        line.Add(' ');
        line.Digest(entry, column);
        line.Add(' ');
        line.Name(entry, 0);
        line.End();
    }
    int64_t FooterWidth() const override {
        return int64_t{sizeWidth} + column.width + nameWidth + 22;
    }

private:
    Column column;
};

class AlstLayout final : public Layout {
public:
    AlstLayout(int32_t n, int32_t s, std::vector<Column> columns)
        : Layout(n, s), columns(std::move(columns)) {}
    void Header(Line& line) const override {
        Title(line, columns);
        line.Add("Date       Time     Bytes ");
        line.Repeat(' ', sizeWidth - 5);
        if (columns.empty()) {
            line.Add("Name");
        } else {
            line.PadTo("Name", nameWidth);
            line.Add(' ');
        }
        // The last label stands alone, so the line carries no trailing blanks.
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i + 1 < columns.size()) {
                line.PaddedLabel(columns[i]);
                line.Add(' ');
            } else {
                line.Add(columns[i].label);
            }
        }
        line.End();
        line.Add("---------- -------- ");
        line.Repeat('-', sizeWidth);
        line.Add(' ');
        line.Repeat('-', nameWidth);
        for (const Column& column : columns) {
            line.Add(' ');
            line.Repeat('-', column.width);
        }
        line.End();
    }
    void Row(Line& line, const FileEntry& entry) const override {
        line.DateTime(entry.time);
        line.Grouped(entry.size.load(std::memory_order_relaxed), sizeWidth);
        line.Add(' ');
        line.Name(entry, columns.empty() ? 0 : nameWidth);
        for (const Column& column : columns) {
            line.Add(' ');
            line.Digest(entry, column);
        }
        line.End();
    }
    int64_t FooterWidth() const override {
        int64_t width = int64_t{sizeWidth} + nameWidth + 21;
        for (const Column& column : columns) width += column.width + 1;
        return width;
    }

private:
    std::vector<Column> columns;
};

// The checksum files of the usual Linux tools: lines end with LF alone, no header, no footer,
// no column widths.
class SumsLayout : public Layout {
public:
    SumsLayout() : Layout(0, 0) {}
    void Header(Line&) const override {}
    bool HasFooter() const override { return false; }
    int64_t FooterWidth() const override { return 0; }
};

// "<hex>  <name>" as sha256sum and its siblings write it.
class GnuLayout final : public SumsLayout {
public:
    explicit GnuLayout(Column column) : column(column) {}
    bool Carries(const FileEntry&) const override { return true; }
    void Row(Line& line, const FileEntry& entry) const override {
        line.EscapeMark(entry);
        line.Digest(entry, column, true);
        line.Add("  ");
        line.EscapedName(entry);
        line.Add('\n');
    }

private:
    Column column;
};

// "<TAG> (<name>) = <hex>" as sha256sum --tag writes it, a line per algorithm for each file.
class BsdLayout final : public SumsLayout {
public:
    explicit BsdLayout(std::vector<Column> columns) : columns(std::move(columns)) {}
    bool Carries(const FileEntry&) const override { return true; }
    void Row(Line& line, const FileEntry& entry) const override {
        for (const Column& column : columns) {
            line.EscapeMark(entry);
            // The tags other tools know: "CRC16" rather than our lists' bare "CRC", and
            // "BLAKE2b-256" for a digest shorter than BLAKE2b's own.
            line.Add(FindAlgorithm(column.id)->label);
            if (entry.digestLayout != nullptr && column.id == AlgoBlake2b &&
                entry.digestLayout->blake2bBytes != DigestLayout::kFullBlake2bBytes) {
                line.Add('-');
                line.Add(std::to_string(8 * entry.digestLayout->blake2bBytes));
            }
            line.Add(" (");
            line.EscapedName(entry);
            line.Add(") = ");
            line.Digest(entry, column, true);
            line.Add('\n');
        }
    }

private:
    std::vector<Column> columns;
};

// "<name> <CRC32>" of the SFV files; the layout has no escapes.
class SfvLayout final : public SumsLayout {
public:
    void Row(Line& line, const FileEntry& entry) const override {
        line.Add(std::string_view(entry.RelativeName(),
                                  static_cast<size_t>(entry.RelativeNameLength())));
        line.Add(' ');
        line.Digest(entry, ColumnOf(AlgoCrc32));
        line.Add('\n');
    }
};

int32_t NameWidth(const EntryList& list) {
    return std::max(list.LongestName(), kMinNameWidth);
}

int32_t SizeWidth(const EntryList& list) {
    char digits[kGroupedDigitsSize];
    return std::max(static_cast<int32_t>(GroupThousands(list.LargestSize(), digits)),
                    kMinSizeWidth);
}

bool Report(ErrorRecord& error, const OutputSink& sink, const std::string& path, const char* what) {
    error.lastError = static_cast<uint32_t>(sink.Error());
    error.errorText = path;
    error.errorText += '\n';
    error.errorText += what;
    return false;
}

bool Cancelled(ErrorRecord& error, const std::string& path) {
    error.lastError = ECANCELED;
    error.errorText = path;
    error.errorText += '\n';
    error.errorText += kWriteFailed;
    return false;
}

// With a batch, a file's text is only made ready: the batch puts it in place (see FileBatch).
bool WriteList(ErrorRecord& error, const std::string& path, EntryList& list, bool toClipboard,
               const Layout& layout, FileBatch* batch = nullptr,
               const WriteCancelQuery* cancelled = nullptr) {
    FileSink file = batch != nullptr ? FileSink(*batch) : FileSink();
    ClipboardSink clipboard;
    OutputSink& sink = toClipboard ? static_cast<OutputSink&>(clipboard) : file;
    const std::string shownPath = toClipboard ? std::string() : path;
    if (!sink.Open(path)) return Report(error, sink, shownPath, kOpenFailed);

    Line line;
    layout.Header(line);
    if (!sink.Write(line.Data(), line.Size())) {
        return Report(error, sink, shownPath, kWriteFailed);
    }
    uint64_t rows = 0;
    uint64_t bytes = 0;
    // A slow disk can take seconds per write, so a cancel is looked for every few rows.
    constexpr uint64_t kRowsBetweenCancelChecks = 1024;
    uint64_t sinceCheck = 0;
    for (const FileEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
        if (!layout.Carries(*entry)) continue;
        if (cancelled != nullptr && ++sinceCheck == kRowsBetweenCancelChecks) {
            sinceCheck = 0;
            if ((*cancelled)()) return Cancelled(error, shownPath);
        }
        line.Clear();
        layout.Row(line, *entry);
        if (!sink.Write(line.Data(), line.Size())) {
            return Report(error, sink, shownPath, kWriteFailed);
        }
        ++rows;
        bytes += entry->size.load(std::memory_order_relaxed);
    }
    if (layout.HasFooter()) {
        line.Clear();
        line.Repeat('-', layout.FooterWidth());
        line.End();
        line.Add("Total  ");
        line.Grouped(rows, 0);
        line.Add(" Files  ");
        line.Grouped(bytes, 0);
        line.Add(" Bytes");
        line.End();
        if (!sink.Write(line.Data(), line.Size())) {
            return Report(error, sink, shownPath, kWriteFailed);
        }
    }
    if (!sink.Flush()) return Report(error, sink, shownPath, kWriteFailed);
    return true;
}

// A one-algorithm layout asked for something that is not one algorithm: nothing is written.
bool IsSingleAlgorithm(ErrorRecord& error, const std::string& path, AlgorithmId id,
                       bool toClipboard) {
    if (FindAlgorithm(id) != nullptr) return true;
    error.lastError = EINVAL;
    error.errorText = toClipboard ? std::string() : path;
    error.errorText += '\n';
    error.errorText += kOpenFailed;
    return false;
}

// The one-algorithm list name: the output path with the algorithm's extension. Standard output
// keeps its name, so the single list of such a job goes there.
std::string ListNameFor(const std::string& outputPath, std::string_view extension) {
    if (outputPath == FileSink::kStandardOutputPath) return outputPath;
    std::string name = outputPath;
    ReplaceExtension(name, extension);
    return name;
}

}  // namespace

size_t GroupThousands(uint64_t value, char* text) {
    char reversed[kGroupedDigitsSize];
    size_t n = 0;
    int inGroup = 0;
    do {
        if (inGroup == 3) {
            reversed[n++] = ',';
            inGroup = 0;
        }
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++inGroup;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i) text[i] = reversed[n - 1 - i];
    text[n] = '\0';
    return n;
}

const char* WhyListsCannotCarry(std::string_view relativeName, ListFormat formats) {
    // GNU and BSD lists escape what they must.
    if ((formats & (kAllListFormats | kListSfv)) == 0 || relativeName.empty()) return nullptr;
    // A CR alone is carried: only the CR right before a line feed belongs to the line end.
    if (relativeName.find('\n') != std::string_view::npos) {
        return "it holds a line break, which would split its row: it is left out";
    }
    if (relativeName.find('\\') != std::string_view::npos) return "it holds a '\\'";
    // Where the name is the last column of a row (FCTbyCRC, Format 1) its trailing blanks are
    // kept; where a row starts with it (WinCRC) its leading blanks are.
    if (relativeName.front() == ' ' &&
        (formats & (kListFctByCrc | kListFormat1 | kListFormat2)) != 0) {
        return "it begins with a blank";
    }
    if (relativeName.back() == ' ' && (formats & (kListWinCrc | kListFormat2 | kListSfv)) != 0) {
        return "it ends with a blank";
    }
    if (relativeName.front() == ';' && (formats & kListSfv) != 0) {
        return "it begins with ';', which SFV files take for a comment";
    }
    return nullptr;
}

void ForEachNameListsCannotCarry(
    EntryList& list, ListFormat formats,
    const std::function<void(const std::string& relativeName, const char* why)>& report) {
    for (const FileEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
        const std::string_view name(entry->RelativeName(),
                                    static_cast<size_t>(entry->RelativeNameLength()));
        if (const char* why = WhyListsCannotCarry(name, formats)) report(std::string(name), why);
    }
    list.EndWalk();
}

bool WriteWinCrcList(ErrorRecord& error, const std::string& path, AlgorithmId id, EntryList& list,
                     bool toClipboard) {
    if (!IsSingleAlgorithm(error, path, id, toClipboard)) return false;
    const WinCrcLayout layout(NameWidth(list), SizeWidth(list), ColumnOf(id));
    return WriteList(error, path, list, toClipboard, layout);
}

bool WriteLftList(ErrorRecord& error, const std::string& path, AlgorithmId id, EntryList& list,
                  bool toClipboard) {
    if (!IsSingleAlgorithm(error, path, id, toClipboard)) return false;
    const LftLayout layout(NameWidth(list), SizeWidth(list), ColumnOf(id));
    return WriteList(error, path, list, toClipboard, layout);
}

bool WriteLstList(ErrorRecord& error, const std::string& path, AlgorithmId id, EntryList& list,
                  bool toClipboard) {
    if (!IsSingleAlgorithm(error, path, id, toClipboard)) return false;
    const LstLayout layout(NameWidth(list), SizeWidth(list), ColumnOf(id));
    return WriteList(error, path, list, toClipboard, layout);
}

bool WriteAlstList(ErrorRecord& error, const std::string& path, AlgorithmMask mask, EntryList& list,
                   bool toClipboard) {
    const AlstLayout layout(NameWidth(list), SizeWidth(list), ColumnsOf(mask));
    return WriteList(error, path, list, toClipboard, layout);
}

std::vector<std::string> HashListFileNames(const std::string& outputPath, AlgorithmMask mask,
                                           ListFormat formats) {
    std::vector<std::string> names;
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if ((mask & algorithm.id) == 0) continue;
        const std::string name = ListNameFor(outputPath, algorithm.extension);
        if ((formats & kListWinCrc) != 0) names.push_back(name);
        if ((formats & kListFctByCrc) != 0) names.push_back(name + ".lft");
        if ((formats & kListFormat1) != 0) names.push_back(name + ".lst");
    }
    if ((formats & kListFormat2) != 0) names.push_back(ListNameFor(outputPath, ".alst"));
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if ((formats & kListGnu) == 0) break;
        if ((mask & algorithm.id) != 0) {
            names.push_back(ListNameFor(outputPath, std::string(algorithm.extension) + "sums"));
        }
    }
    if ((formats & kListBsd) != 0) names.push_back(ListNameFor(outputPath, ".sums"));
    if ((formats & kListSfv) != 0) names.push_back(ListNameFor(outputPath, ".sfv"));
    return names;
}

bool WriteHashLists(ErrorRecord& error, const std::string& outputPath, AlgorithmMask mask,
                    ListFormat formats, EntryList& list, const ListWrittenCallback& written,
                    const WriteCancelQuery& cancelled) {
    error.lastError = 0;
    // A list without an algorithm's digests would only show blank columns for it.
    mask &= list.Mask() & kAllAlgorithms;
    // Checked before anything is written: an SFV file carries CRC-32 and nothing else.
    if ((formats & kListSfv) != 0 && (mask & AlgoCrc32) == 0) {
        error.lastError = EINVAL;
        error.errorText = ListNameFor(outputPath, ".sfv") + "\n" + kSfvNeedsCrc32;
        list.EndWalk();
        return false;
    }
    // The lists of a job describe one input: a set where some files are new and others still
    // show an earlier input would contradict itself, so all of them wait in the batch until the
    // last is complete.
    FileBatch batch;
    std::vector<std::string> paths;
    bool ok = true;
    const auto write = [&](const std::string& path, const Layout& layout) {
        if (!ok) return;
        if (cancelled && cancelled()) {
            ok = Cancelled(error, path);
            return;
        }
        ok = WriteList(error, path, list, false, layout, &batch, cancelled ? &cancelled : nullptr);
        if (ok) paths.push_back(path);
    };
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if ((mask & algorithm.id) == 0) continue;
        const std::string name = ListNameFor(outputPath, algorithm.extension);
        const auto pathOf = [&](const char* suffix) {
            return name == FileSink::kStandardOutputPath ? name : name + suffix;
        };
        const Column column = ColumnOf(algorithm.id);
        if ((formats & kListWinCrc) != 0) {
            write(pathOf(""), WinCrcLayout(NameWidth(list), SizeWidth(list), column));
        }
        if ((formats & kListFctByCrc) != 0) {
            write(pathOf(".lft"), LftLayout(NameWidth(list), SizeWidth(list), column));
        }
        if ((formats & kListFormat1) != 0) {
            write(pathOf(".lst"), LstLayout(NameWidth(list), SizeWidth(list), column));
        }
    }
    if ((formats & kListFormat2) != 0) {
        write(ListNameFor(outputPath, ".alst"),
              AlstLayout(NameWidth(list), SizeWidth(list), ColumnsOf(mask)));
    }
    // The other tools' files never take a name of the four layouts: ".md5sums" beside ".md5".
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if ((formats & kListGnu) == 0) break;
        if ((mask & algorithm.id) == 0) continue;
        // xxhsum writes XXH3 tagged even without --tag, and reads an untagged digest of 16
        // digits as XXH64: its lists take the tagged form, which every tool reads.
        const std::string name = ListNameFor(outputPath, std::string(algorithm.extension) + "sums");
        if (algorithm.id == AlgoXxh3_64) {
            write(name, BsdLayout({ColumnOf(algorithm.id)}));
        } else {
            write(name, GnuLayout(ColumnOf(algorithm.id)));
        }
    }
    if ((formats & kListBsd) != 0) {
        write(ListNameFor(outputPath, ".sums"), BsdLayout(ColumnsOf(mask)));
    }
    if ((formats & kListSfv) != 0) write(ListNameFor(outputPath, ".sfv"), SfvLayout());
    list.EndWalk();
    if (!ok) return false;  // the batch takes its files and folders away

    // The last moment a cancel can keep every old list as it was.
    if (cancelled && cancelled()) return Cancelled(error, paths.empty() ? outputPath : paths.back());
    std::string failedPath;
    if (const int commitError = batch.Commit(failedPath); commitError != 0) {
        error.lastError = static_cast<uint32_t>(commitError);
        error.errorText = failedPath + "\n" + kWriteFailed;
        return false;
    }
    if (written) {
        for (const std::string& path : paths) written(path);
    }
    return true;
}

bool CopyHashListToClipboard(ErrorRecord& error, IndexedEntryList& list,
                             std::vector<int32_t> positions, ListFormat format, AlgorithmId id) {
    const AlgorithmMask mask = list.Mask() & kAllAlgorithms;
    const bool singleAlgorithm =
        format == kListWinCrc || format == kListFctByCrc || format == kListFormat1;
    if (singleAlgorithm ? (FindAlgorithm(id) == nullptr || (mask & id) == 0)
                        : (format != kListFormat2 || mask == 0)) {
        return false;
    }
    // Rows that were never hashed, or failed, hold no digests; a list must not show made-up
    // ones. The done entries' digests do not change while they are being written.
    positions.erase(std::remove_if(positions.begin(), positions.end(),
                                   [&](int32_t position) {
                                       const FileEntry* entry = list.EntryAt(position);
                                       return entry == nullptr || entry->status != EntryDone;
                                   }),
                    positions.end());
    list.SetSelection(std::move(positions));
    const std::string noPath;
    bool ok = false;
    switch (format) {
        case kListWinCrc:
            ok = WriteWinCrcList(error, noPath, id, list, true);
            break;
        case kListFctByCrc:
            ok = WriteLftList(error, noPath, id, list, true);
            break;
        case kListFormat1:
            ok = WriteLstList(error, noPath, id, list, true);
            break;
        default:
            ok = WriteAlstList(error, noPath, mask, list, true);
            break;
    }
    list.EndWalk();
    // The copy commands have nowhere else to show a failure, such as a text beyond the
    // clipboard limit.
    if (!ok) ShowSystemErrorBox(kCopyFailed, error.lastError);
    return ok;
}

}  // namespace velquist
