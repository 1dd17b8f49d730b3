// Reading the checksum files of other tools.
//
// Each line names one file and one digest. The lines are read twice: once to check them and to
// learn the file's algorithms (a GNU file's only from the digest length, and sometimes only
// from the file's name), so that the list's digest layout is built before the second reading
// adds the entries. Nothing is kept between the two but the algorithms, so a long file costs
// its entries and no more. A name may appear on several lines of a BSD file, one per
// algorithm; every name must then carry every algorithm of the file, since a digest the list
// lacks would read as zeros and make its file differ.
//
// GNU and BSD lines whose name holds a '\', a line feed or a carriage return begin with '\' and
// escape those as "\\", "\n" and "\r" (what coreutils writes); names are taken literally
// otherwise, '\' included, exactly as sha256sum -c takes them. SFV files come from Windows as
// often as not, so their '\' separates folders as in our own layouts. A leading "./" (find .
// -exec sha256sum) is dropped, since the folder being checked is the list's "." anyway.
//
// Every line must parse: a malformed line refuses the file with its line number rather than
// leaving a file silently unchecked.

#include "hashlist/sums_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "algo/algorithm_set.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/list_lines.h"
#include "platform/line_reader.h"

namespace velquist {
namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint8_t HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return static_cast<uint8_t>(c - 'A' + 10);
}

size_t HexRun(std::string_view text, size_t from = 0) {
    size_t i = from;
    while (i < text.size() && IsHex(text[i])) ++i;
    return i - from;
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower;
}

// One line as read: the algorithms its digest may be (GNU: all of its length; none for an SFV
// comment) and the digest's hex, a view of the line.
struct SumsLine {
    AlgorithmMask algorithms = 0;
    std::string_view hex;
};

// The path index is sized from the first line's length, within this bound (it grows as
// entries come).
constexpr uint64_t kLargestIndexEstimate = uint64_t{1} << 21;

// A BSD tag: our labels ("SHA256", "RIPEMD160", "CRC16"), also with '-' or '_' ("SHA-256") and
// RIPEMD spelt "RMD" as rhash writes it. 0 when it is none of our algorithms.
AlgorithmMask AlgorithmOfTag(std::string_view tag) {
    std::string bare;
    for (const char c : tag) {
        if (c != '-' && c != '_') bare += Upper(c);
    }
    if (bare.rfind("RMD", 0) == 0) bare = "RIPEMD" + bare.substr(3);
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if (bare == algorithm.label) return algorithm.id;
    }
    return 0;
}

// The GNU shape: optional '\', hex, a blank, then a blank or '*', then the name. Returns the
// position of the name, or 0 when the line has another shape.
size_t GnuNameStart(std::string_view line, size_t* hexStart, size_t* hexLength) {
    const size_t start = !line.empty() && line[0] == '\\' ? 1 : 0;
    const size_t hex = HexRun(line, start);
    const size_t after = start + hex;
    if (hex < 4 || line.size() < after + 3 || line[after] != ' ' ||
        (line[after + 1] != ' ' && line[after + 1] != '*')) {
        return 0;
    }
    *hexStart = start;
    *hexLength = hex;
    return after + 2;
}

// The BSD shape: optional '\', a tag, blanks, "(", the name, ") = ", hex to the end. The name
// ends at the last ") = ", so names holding those characters still read.
bool SplitBsd(std::string_view line, std::string_view* tag, std::string_view* name,
              std::string_view* hex) {
    const size_t start = !line.empty() && line[0] == '\\' ? 1 : 0;
    size_t i = start;
    const auto inTag = [](char c) {
        return (c >= '0' && c <= '9') || (Upper(c) >= 'A' && Upper(c) <= 'Z') || c == '-' ||
               c == '_';
    };
    while (i < line.size() && inTag(line[i])) ++i;
    if (i == start) return false;
    *tag = line.substr(start, i - start);
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '(') return false;
    const size_t close = line.rfind(") = ");
    if (close == std::string_view::npos || close < i + 1) return false;
    *name = line.substr(i + 1, close - i - 1);
    *hex = line.substr(close + 4);
    return !hex->empty() && HexRun(*hex) == hex->size();
}

// The SFV shape: a name, blanks, eight hex digits at the end.
bool SplitSfv(std::string_view line, std::string_view* name, std::string_view* hex) {
    size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ') --end;
    const size_t blank = line.rfind(' ', end == 0 ? 0 : end - 1);
    if (blank == std::string_view::npos || end - blank - 1 != 8) return false;
    *hex = line.substr(blank + 1, 8);
    if (HexRun(*hex) != 8) return false;
    size_t nameEnd = blank;
    while (nameEnd > 0 && line[nameEnd - 1] == ' ') --nameEnd;
    *name = line.substr(0, nameEnd);
    return !name->empty();
}

class SumsParser {
public:
    SumsParser(IndexedEntryList& list, ListLines& lines, SumsKind kind, std::string_view fileName,
               ListReadError* error)
        : list(list), lines(lines), kind(kind), fileName(fileName), error(error) {}

    bool Run();

private:
    bool Fail(int64_t line, std::string text, int errorNumber = EINVAL) {
        if (error != nullptr) {
            error->errorNumber = errorNumber;
            error->line = line;
            error->text = std::move(text);
        }
        errno = errorNumber;
        return false;
    }
    bool ReadLine(std::string_view line, int64_t number, SumsLine* read);
    bool TakeName(std::string_view raw, bool escaped, bool backslashSeparates, int64_t number);
    bool SettleGnuAlgorithm(AlgorithmMask common, size_t hexLength);
    bool AddEntry(std::string_view line, const SumsLine& read);
    bool CheckEveryAlgorithm();

    IndexedEntryList& list;
    ListLines& lines;
    SumsKind kind;
    std::string_view fileName;
    ListReadError* error;
    AlgorithmMask mask = 0;
    std::string name;  // the name of the line being read
    // BSD files only, by entry index: the algorithms the lines gave the entry so far, and the
    // line that named it first.
    std::vector<AlgorithmMask> carried;
    std::vector<int64_t> firstLine;
};

bool SumsParser::TakeName(std::string_view raw, bool escaped, bool backslashSeparates,
                          int64_t number) {
    name.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (escaped && c == '\\') {
            const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
            if (next == '\\') {
                c = '\\';
            } else if (next == 'n') {
                c = '\n';
            } else if (next == 'r') {
                c = '\r';
            } else {
                return Fail(number, "a name holds an escape other than \\\\, \\n or \\r");
            }
            ++i;
        } else if (backslashSeparates && c == '\\') {
            c = '/';
        }
        name += c;
    }
    size_t dotSlashes = 0;
    while (name.compare(dotSlashes, 2, "./") == 0) dotSlashes += 2;
    name.erase(0, dotSlashes);
    if (name.empty()) return Fail(number, "a line has no file name");
    if (name.find('\0') != std::string::npos) return Fail(number, "a name holds a NUL byte");
    return true;
}

bool SumsParser::ReadLine(std::string_view line, int64_t number, SumsLine* read) {
    *read = SumsLine{};
    std::string_view rawName;
    switch (kind) {
        case SumsKind::Gnu: {
            size_t hexStart = 0;
            size_t hexLength = 0;
            const size_t nameStart = GnuNameStart(line, &hexStart, &hexLength);
            if (nameStart == 0) {
                return Fail(number, "the line is not \"<digest>  <name>\" as the lines before it");
            }
            read->hex = line.substr(hexStart, hexLength);
            for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
                if (static_cast<size_t>(2 * algorithm.digestSize) == hexLength) {
                    read->algorithms |= algorithm.id;
                }
            }
            if (read->algorithms == 0) {
                return Fail(number, "a digest of " + std::to_string(hexLength) +
                                        " hex digits is none of our algorithms");
            }
            rawName = line.substr(nameStart);
            if (!TakeName(rawName, hexStart == 1, false, number)) return false;
            break;
        }
        case SumsKind::Bsd: {
            std::string_view tag;
            if (!SplitBsd(line, &tag, &rawName, &read->hex)) {
                return Fail(number, "the line is not \"<ALGORITHM> (<name>) = <digest>\"");
            }
            read->algorithms = AlgorithmOfTag(tag);
            if (read->algorithms == 0) {
                return Fail(number, "the algorithm " + std::string(tag) + " is not one of ours");
            }
            const auto* algorithm = FindAlgorithm(static_cast<AlgorithmId>(read->algorithms));
            if (read->hex.size() != static_cast<size_t>(2 * algorithm->digestSize)) {
                return Fail(number, "the digest has the wrong length for " + std::string(tag));
            }
            if (!TakeName(rawName, line[0] == '\\', false, number)) return false;
            break;
        }
        case SumsKind::Sfv: {
            if (line[0] == ';') return true;
            if (!SplitSfv(line, &rawName, &read->hex)) {
                return Fail(number, "the line is not \"<name> <CRC32>\"");
            }
            read->algorithms = AlgoCrc32;
            if (!TakeName(rawName, false, true, number)) return false;
            break;
        }
        case SumsKind::None:
            return Fail(number, "not a checksum file");
    }
    // Blanks the line reader dropped from an over-long line were padding, never part of a name.
    const auto nameStart = static_cast<size_t>(rawName.data() - line.data());
    if (lines.BlanksDroppedWithin(nameStart, nameStart + rawName.size())) {
        return Fail(number, "a name holds a run of more than 256 blanks, which no file name can");
    }
    return true;
}

bool SumsParser::SettleGnuAlgorithm(AlgorithmMask common, size_t hexLength) {
    if (BitIndexOf(static_cast<AlgorithmId>(common)) >= 0) {
        mask = common;
        return true;
    }
    // Several of ours have this length: the file's name says which ("SHA256SUMS",
    // "photos.md5sums", "list.rmd160").
    const std::string lowerName = Lower(fileName);
    AlgorithmMask named = 0;
    std::string candidates;
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if ((common & algorithm.id) == 0) continue;
        const std::string extension = Lower(std::string_view(algorithm.extension).substr(1));
        if (lowerName.find(extension) != std::string::npos ||
            lowerName.find(Lower(algorithm.label)) != std::string::npos) {
            named |= algorithm.id;
        }
        if (!candidates.empty()) candidates += " or ";
        candidates += algorithm.name;
    }
    if (BitIndexOf(static_cast<AlgorithmId>(named)) < 0) {
        return Fail(0, "a digest of " + std::to_string(hexLength) + " hex digits may be " +
                           candidates +
                           "; name the list after its algorithm (such as .md5 or SHA1SUMS)");
    }
    mask = named;
    return true;
}

bool SumsParser::AddEntry(std::string_view line, const SumsLine& read) {
    // A GNU line's digest is of the file's one algorithm.
    const auto id = static_cast<AlgorithmId>(kind == SumsKind::Gnu ? mask : read.algorithms);
    const int32_t offset = list.layout.OffsetOf(id);
    const auto bytes = static_cast<size_t>(DigestStorageSize(id, false));
    uint8_t digest[64] = {};
    for (size_t i = 0; i < bytes; ++i) {
        digest[i] =
            static_cast<uint8_t>(HexValue(read.hex[2 * i]) << 4 | HexValue(read.hex[2 * i + 1]));
    }
    const int64_t number = lines.Number();
    FileEntry* entry = list.FindExactName(name.c_str());
    if (entry != nullptr) {
        const auto index = static_cast<size_t>(entry->index);
        // Listed twice: harmless when both lines agree, a contradiction otherwise.
        if (kind != SumsKind::Bsd || (carried[index] & id) != 0) {
            if (std::memcmp(entry->digests + offset, digest, bytes) != 0) {
                return Fail(number, "'" + name + "' is listed before with another digest");
            }
            return true;
        }
        carried[index] |= id;
    } else {
        if (list.Count() == 0) {
            list.PresizeIndex(
                std::min(lines.BytesLeft() / (line.size() + 1) + 1, kLargestIndexEstimate));
        }
        errno = 0;
        entry = list.AddEntryByPath(name);
        if (entry == nullptr) {
            return Fail(number, "the list cannot take more entries", errno != 0 ? errno : ENOSPC);
        }
        entry->status = EntryDone;
        if (kind == SumsKind::Bsd) {
            carried.push_back(id);
            firstLine.push_back(number);
        }
    }
    std::memcpy(entry->digests + offset, digest, bytes);
    return true;
}

bool SumsParser::CheckEveryAlgorithm() {
    for (size_t i = 0; i < carried.size(); ++i) {
        if (carried[i] != mask) {
            return Fail(firstLine[i],
                        "'" + std::string(list.EntryAt(static_cast<int32_t>(i))->RelativeName()) +
                            "' lacks the digest of an algorithm that other "
                            "files of the list have");
        }
    }
    return true;
}

bool SumsParser::Run() {
    // The first reading: every line checked, the file's algorithms learnt.
    AlgorithmMask common = kAllAlgorithms;
    size_t firstHexLength = 0;
    bool any = false;
    std::string_view line;
    SumsLine read;
    while (lines.Next(&line)) {
        if (line.empty()) continue;
        if (!ReadLine(line, lines.Number(), &read)) return false;
        if (read.algorithms == 0) continue;  // an SFV comment
        if (!any) firstHexLength = read.hex.size();
        any = true;
        mask |= read.algorithms;
        common &= read.algorithms;
        if (kind == SumsKind::Gnu && common == 0) {
            return Fail(lines.Number(),
                        "the digests have different lengths: one file, one algorithm");
        }
    }
    if (lines.Stopped() != ListLines::Stop::None) return false;
    if (!any) return Fail(0, "the checksum file names no file");
    if (kind == SumsKind::Gnu && !SettleGnuAlgorithm(common, firstHexLength)) return false;

    // The second: the entries.
    list.SetMask(mask);
    list.listFlags = kListNamesSomeFiles;
    if (!lines.Rewind()) return false;
    while (lines.Next(&line)) {
        if (line.empty()) continue;
        if (!ReadLine(line, lines.Number(), &read)) return false;
        if (read.algorithms == 0) continue;
        if (!AddEntry(line, read)) return false;
    }
    if (lines.Stopped() != ListLines::Stop::None) return false;
    return CheckEveryAlgorithm();
}

}  // namespace

SumsKind RecogniseSums(std::string_view data, std::string_view fileName) {
    std::string_view line;
    LineReader reader(data);
    while (reader.Next(&line) && line.empty()) {
    }
    if (line.empty()) return SumsKind::None;
    if (line[0] == ';') return SumsKind::Sfv;
    std::string_view tag;
    std::string_view name;
    std::string_view hex;
    if (SplitBsd(line, &tag, &name, &hex)) return SumsKind::Bsd;
    size_t hexStart = 0;
    size_t hexLength = 0;
    const bool gnu = GnuNameStart(line, &hexStart, &hexLength) != 0;
    const bool sfv = SplitSfv(line, &name, &hex);
    if (gnu && sfv) return Lower(fileName).ends_with(".sfv") ? SumsKind::Sfv : SumsKind::Gnu;
    if (gnu) return SumsKind::Gnu;
    if (sfv) return SumsKind::Sfv;
    return SumsKind::None;
}

bool ParseSums(IndexedEntryList& list, ListLines& lines, SumsKind kind, std::string_view fileName,
               ListReadError* error) {
    return SumsParser(list, lines, kind, fileName, error).Run();
}

}  // namespace velquist
