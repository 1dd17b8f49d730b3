// Reading the checksum files of other tools.
//
// The tools that check these lists check each line on its own and skip what they do not
// understand, so a published list may carry '#' comments, the armour of a PGP signature, a
// different algorithm on each line (cksum) or a line of rubbish, and still be checked. This
// reader does the same: a line it does not understand is skipped and its number reported, so
// that the caller can warn about it, and no file ever gets a verdict from such a line. Only a
// list of which nothing at all can be checked is refused.
//
// Which algorithm made a digest is said by the line's tag when it has one, else by the list's
// file name ("SHA256SUMS", "B2SUMS", "image.xxh128"), else by the digest's length. A length
// may fit several algorithms (64 digits: SHA-256, RIPEMD-256, BLAKE3, SHA3-256): then the ones
// computed here are all tried, and the first file that matches under one decides the list
// (see IndexedEntryList::candidateAlgorithms). A tag or name that says an algorithm not
// computed here leaves its files undecided, or refuses the list when nothing else is in it.
//
// The lines are read twice: once to learn what the list holds, so that its digest layout is
// built before the second reading adds the entries. Nothing is kept between the two but a few
// masks and lengths, so a long file costs its entries and no more.
//
// Tagged and untagged lines whose name holds a '\', a line feed or a carriage return begin
// with '\' and escape those as "\\", "\n" and "\r" (what coreutils writes); names are taken
// literally otherwise, '\' included, exactly as sha256sum -c takes them. SFV files come from
// Windows as often as not, so their '\' separates folders as in our own layouts. A leading
// "./" (find . -exec sha256sum) is dropped, since names are looked up from the list's folder.
//
// Names are bytes, as file names on Linux are: a name that is not UTF-8 is decoded from the
// list code page only when its bytes name no file (see NameLookup), one name at a time, so one
// Latin-1 name never changes how the others are read.

#include "hashlist/sums_reader.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "algo/algorithm_set.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/list_algorithms.h"
#include "hashlist/list_lines.h"
#include "platform/line_reader.h"
#include "platform/text_encoding.h"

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

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[text.size() - suffix.size() + i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != suffix[i]) return false;
    }
    return true;
}

// The path index is sized from the first line's length, within this bound (it grows as
// entries come).
constexpr uint64_t kLargestIndexEstimate = uint64_t{1} << 21;

// The tagged shape: a tag, blanks, "(", the name, ")", an optional blank, "= ", hex to the
// end ("SHA256 (a) = …", and "SHA2-256(a)= …" as openssl dgst writes it). The name ends at the
// ")" just before the digest, so names holding ") = " still read.
bool SplitTagged(std::string_view line, std::string_view* tag, std::string_view* name,
                 std::string_view* hex) {
    size_t i = 0;
    const auto inTag = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               c == '-' || c == '_';
    };
    while (i < line.size() && inTag(line[i])) ++i;
    if (i == 0) return false;
    *tag = line.substr(0, i);
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '(') return false;
    size_t hexStart = line.size();
    while (hexStart > 0 && IsHex(line[hexStart - 1])) --hexStart;
    if (hexStart == line.size() || hexStart < 2 || line[hexStart - 1] != ' ' ||
        line[hexStart - 2] != '=') {
        return false;
    }
    size_t close = hexStart - 2;
    if (close > 0 && line[close - 1] == ' ') --close;
    if (close == 0 || line[close - 1] != ')' || close - 1 < i + 1) return false;
    *name = line.substr(i + 1, close - 1 - (i + 1));
    *hex = line.substr(hexStart);
    return true;
}

constexpr size_t kShortestOneBlankDigest = 8;

// The untagged shape: hex, a blank, then a blank or '*', then the name; or hex, one blank and a
// name that starts with neither (md5 -r). Returns the position of the name, or 0.
size_t UntaggedNameStart(std::string_view line, size_t* hexLength) {
    const size_t hex = HexRun(line);
    if (hex < 4 || line.size() < hex + 2 || line[hex] != ' ') return 0;
    *hexLength = hex;
    if (line[hex + 1] == ' ' || line[hex + 1] == '*') return line.size() > hex + 2 ? hex + 2 : 0;
    // One blank alone is taken only after a digest of some length, so that a line of prose
    // ("face the music") is not read as a CRC-16 of "the music".
    return hex >= kShortestOneBlankDigest ? hex + 1 : 0;
}

// The SFV shape: a name, blanks or tabs, eight hex digits at the end.
bool SplitSfv(std::string_view line, std::string_view* name, std::string_view* hex) {
    size_t end = line.size();
    while (end > 0 && IsBlank(line[end - 1])) --end;
    size_t blank = end;
    while (blank > 0 && !IsBlank(line[blank - 1])) --blank;
    if (blank == 0 || end - blank != 8) return false;
    *hex = line.substr(blank, 8);
    if (HexRun(*hex) != 8) return false;
    size_t nameEnd = blank - 1;
    while (nameEnd > 0 && IsBlank(line[nameEnd - 1])) --nameEnd;
    *name = line.substr(0, nameEnd);
    return !name->empty();
}

// The armour of a PGP clear-signed list: the header block before the text, and the signature
// after it. Inside the text, lines that began with '-' are escaped as "- ".
class Armour {
public:
    // Whether the line is armour; takes a dash escape off a line of the text.
    bool Skip(std::string_view* line) {
        switch (state) {
            case State::Header:
                if (line->empty()) state = State::Text;
                return true;
            case State::Signature:
                if (*line == "-----END PGP SIGNATURE-----") state = State::Text;
                return true;
            default:
                break;
        }
        if (*line == "-----BEGIN PGP SIGNED MESSAGE-----") {
            state = State::Header;
            return true;
        }
        if (*line == "-----BEGIN PGP SIGNATURE-----") {
            state = State::Signature;
            return true;
        }
        if (state == State::Text && line->starts_with("- ")) line->remove_prefix(2);
        return false;
    }
    void Reset() { state = State::Outside; }

private:
    enum class State { Outside, Header, Text, Signature };
    State state = State::Outside;
};

// One line as understood.
enum class LineKind { Empty, Comment, Armour, Row, NotUnderstood };

struct SumsLine {
    LineKind kind = LineKind::Empty;
    const ListedAlgorithm* tagged = nullptr;  // the tag's algorithm; null for untagged digests
    std::string_view hex;
    std::string_view rawName;
    bool escaped = false;
};

class SumsParser {
public:
    SumsParser(IndexedEntryList& list, ListLines& lines, SumsKind kind, std::string_view fileName,
               const NameLookup& lookup, ListReadError* error)
        : list(list), lines(lines), kind(kind), fileName(fileName), lookup(lookup), error(error) {}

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
    void ReadLine(std::string_view line, SumsLine* read);
    // Whether an untagged digest of this many digits may be any algorithm's, so that a line
    // of another length never decides the length of the list's lines.
    bool AnyAlgorithmWrites(size_t hexDigits) const {
        const DigestCandidates candidates = CandidatesFor(hexDigits, named);
        return candidates.computable != 0 || !candidates.uncomputed.empty();
    }
    bool TakeName(std::string_view raw, bool escaped, bool backslashSeparates);
    void LookUpForeignName();
    bool Decide();
    bool AddEntry(std::string_view line, const SumsLine& read);

    IndexedEntryList& list;
    ListLines& lines;
    SumsKind kind;
    std::string_view fileName;
    const NameLookup& lookup;
    ListReadError* error;
    Armour armour;
    AlgorithmMask named = AlgorithmsNamedByFileName(fileName);
    int64_t firstSkipped = 0;
    std::string name;  // the name of the line being read
    // What the first reading learnt.
    size_t untaggedLength = 0;  // digits of the first untagged digest; others are not understood
    bool anyUntagged = false;
    AlgorithmMask taggedComputable = 0;
    AlgorithmMask taggedUncomputed = 0;
    // What the untagged digests are read as.
    DigestCandidates untagged;
    AlgorithmMask untaggedRow = 0;
    int32_t blake2bBytes = 0;  // the BLAKE2b digest length of the list, once a line shows it
};

bool SumsParser::TakeName(std::string_view raw, bool escaped, bool backslashSeparates) {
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
                return false;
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
    return !name.empty() && name.find('\0') == std::string::npos;
}

void SumsParser::LookUpForeignName() {
    velquist::LookUpForeignName(name, lookup, kind == SumsKind::Sfv);
}

void SumsParser::ReadLine(std::string_view line, SumsLine* read) {
    *read = SumsLine{};
    const char* const lineStart = line.data();
    if (armour.Skip(&line)) {
        read->kind = LineKind::Armour;
        return;
    }
    // Blanks before a line are indentation; an SFV line begins with its name, blanks and all.
    if (kind != SumsKind::Sfv) {
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    }
    if (line.empty()) return;
    read->kind = LineKind::NotUnderstood;
    if (line[0] == '#' || (kind == SumsKind::Sfv && line[0] == ';')) {
        read->kind = LineKind::Comment;
        return;
    }
    if (kind == SumsKind::Sfv) {
        if (!SplitSfv(line, &read->rawName, &read->hex)) return;
        read->tagged = &kListedAlgorithms[static_cast<size_t>(BitIndexOf(AlgoCrc32))];
    } else {
        read->escaped = line[0] == '\\';
        if (read->escaped) line.remove_prefix(1);
        std::string_view tag;
        if (SplitTagged(line, &tag, &read->rawName, &read->hex)) {
            int32_t bytes = 0;
            read->tagged = AlgorithmOfListTag(tag, &bytes);
            if (read->tagged == nullptr || read->hex.size() != 2 * static_cast<size_t>(bytes)) {
                return;
            }
            // A check computes one BLAKE2b length; the lines of another are not understood.
            if (read->tagged->id == AlgoBlake2b) {
                if (blake2bBytes == 0) blake2bBytes = bytes;
                if (bytes != blake2bBytes) return;
            }
        } else {
            size_t hexLength = 0;
            const size_t nameStart = UntaggedNameStart(line, &hexLength);
            if (nameStart == 0 || (anyUntagged ? hexLength != untaggedLength
                                               : !AnyAlgorithmWrites(hexLength))) {
                return;
            }
            read->hex = line.substr(0, hexLength);
            read->rawName = line.substr(nameStart);
        }
    }
    if (!TakeName(read->rawName, read->escaped, kind == SumsKind::Sfv)) return;
    // Blanks the line reader dropped from an over-long line were padding, never part of a name.
    const auto nameStart = static_cast<size_t>(read->rawName.data() - lineStart);
    if (lines.BlanksDroppedWithin(nameStart, nameStart + read->rawName.size())) return;
    read->kind = LineKind::Row;
}

bool SumsParser::Decide() {
    AlgorithmMask mask = taggedComputable;
    if (anyUntagged) {
        untagged = CandidatesFor(untaggedLength, named);
        if ((untagged.computable & AlgoBlake2b) != 0) {
            const auto bytes = static_cast<int32_t>(untaggedLength / 2);
            if (blake2bBytes == 0) blake2bBytes = bytes;
            if (bytes != blake2bBytes) untagged.computable &= ~AlgoBlake2b;
        }
        mask |= untagged.computable;
        if (untagged.computable == 0) {
            // Digests of a length no algorithm has are not understood (untaggedRow 0).
            untaggedRow = untagged.uncomputed.empty() ? 0 : kRowNotComputed;
        } else if (std::popcount(static_cast<uint32_t>(untagged.computable)) > 1 ||
                   !untagged.uncomputed.empty()) {
            untaggedRow = untagged.computable | kRowCandidates;
            list.candidateAlgorithms = untagged.computable;
            list.uncomputedCandidates = untagged.uncomputed;
        } else {
            untaggedRow = untagged.computable;
        }
    }
    if (mask != 0) {
        list.SetMask(mask, blake2bBytes != 0 ? blake2bBytes : DigestLayout::kFullBlake2bBytes);
        list.listFlags = kListNamesSomeFiles;
        return true;
    }
    // Nothing in the list can be checked here.
    if (anyUntagged && untagged.named) {
        return Fail(0, "the list's name says " + untagged.uncomputed +
                           ", which Velquist does not compute");
    }
    if (anyUntagged && !untagged.uncomputed.empty()) {
        return Fail(0, "a digest of " + std::to_string(untaggedLength) + " hex digits is " +
                           untagged.uncomputed + ", which Velquist does not compute");
    }
    if (anyUntagged) {
        return Fail(0, "a digest of " + std::to_string(untaggedLength) +
                           " hex digits is none of the algorithms Velquist knows");
    }
    if (taggedUncomputed != 0) {
        return Fail(0, "the list's digests are " + AlgorithmNames(taggedUncomputed) +
                           ", which Velquist does not compute");
    }
    return Fail(firstSkipped, "no line of the list is a checksum line");
}

bool SumsParser::AddEntry(std::string_view line, const SumsLine& read) {
    LookUpForeignName();
    AlgorithmMask row = untaggedRow;
    if (read.tagged != nullptr) row = read.tagged->computable ? read.tagged->id : kRowNotComputed;
    // The digest goes into the slot of each algorithm it may be of.
    const AlgorithmMask slots = row & kAllAlgorithms;
    uint8_t digest[64] = {};
    const size_t bytes = read.hex.size() / 2;
    for (size_t i = 0; i < bytes && i < sizeof digest; ++i) {
        digest[i] =
            static_cast<uint8_t>(HexValue(read.hex[2 * i]) << 4 | HexValue(read.hex[2 * i + 1]));
    }
    const auto sameDigest = [&](const FileEntry* entry, AlgorithmMask shared) {
        for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
            if ((shared & algorithm.id) != 0 &&
                std::memcmp(entry->digests + list.layout.OffsetOf(algorithm.id), digest, bytes) !=
                    0) {
                return false;
            }
        }
        return true;
    };
    FileEntry* entry = list.FindExactName(name.c_str());
    if (entry != nullptr) {
        const AlgorithmMask carried = entry->rowAlgorithms;
        const AlgorithmMask shared = carried & slots;
        const bool candidates = ((carried | row) & kRowCandidates) != 0;
        if (shared != 0 && sameDigest(entry, shared)) {
            // Lines that agree: a line repeated, or a tagged line and an untagged one of the
            // same digest, where the tag says which algorithm it is.
            if ((carried & kRowCandidates) != 0 && (row & kRowCandidates) == 0) {
                entry->rowAlgorithms = row;
            } else if (!candidates) {
                entry->rowAlgorithms |= row;
            }
            return true;
        }
        if (shared == 0 && (carried & row) == row) return true;  // a line never computed, again
        if (shared == 0) {
            // Another algorithm's line of the same file (cksum, rhash --bsd).
            entry->rowAlgorithms |= row;
            for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
                if ((slots & algorithm.id) != 0) {
                    std::memcpy(entry->digests + list.layout.OffsetOf(algorithm.id), digest,
                                bytes);
                }
            }
            return true;
        }
        // Lines that disagree are both kept, and their file is undecided (see verifier.h).
    }
    if (list.Count() == 0) {
        list.PresizeIndex(std::min(lines.BytesLeft() / (line.size() + 1) + 1, kLargestIndexEstimate));
    }
    errno = 0;
    entry = list.AddEntryByPath(name);
    if (entry == nullptr) {
        return Fail(lines.Number(), "the list cannot take more entries",
                    errno != 0 ? errno : ENOSPC);
    }
    entry->status = EntryDone;
    entry->rowAlgorithms = row;
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if ((slots & algorithm.id) != 0) {
            std::memcpy(entry->digests + list.layout.OffsetOf(algorithm.id), digest, bytes);
        }
    }
    return true;
}

bool SumsParser::Run() {
    // The first reading: what the list holds.
    std::string_view line;
    SumsLine read;
    armour.Reset();
    while (lines.Next(&line)) {
        ReadLine(line, &read);
        if (read.kind == LineKind::NotUnderstood && firstSkipped == 0) firstSkipped = lines.Number();
        if (read.kind != LineKind::Row) continue;
        if (read.tagged != nullptr) {
            (read.tagged->computable ? taggedComputable : taggedUncomputed) |= read.tagged->id;
        } else if (!anyUntagged) {
            anyUntagged = true;
            untaggedLength = read.hex.size();
        }
    }
    if (lines.Stopped() != ListLines::Stop::None) return false;
    if (!Decide()) return false;

    // The second: the entries, and what was skipped.
    if (!lines.Rewind()) return false;
    armour.Reset();
    while (lines.Next(&line)) {
        ReadLine(line, &read);
        if (read.kind == LineKind::Row && read.tagged == nullptr && untaggedRow == 0) {
            read.kind = LineKind::NotUnderstood;
        }
        switch (read.kind) {
            case LineKind::Row:
                if (!AddEntry(line, read)) return false;
                break;
            case LineKind::Armour:
                if (error != nullptr) ++error->armourLines;
                break;
            case LineKind::NotUnderstood:
                if (error != nullptr) error->skippedLines.push_back(lines.Number());
                break;
            default:
                break;
        }
    }
    return lines.Stopped() == ListLines::Stop::None;
}

}  // namespace

void LookUpForeignName(std::string& name, const NameLookup& lookup, bool backslashSeparates) {
    if (lookup.folders.empty() || name.empty() || IsValidUtf8(name)) return;
    std::string bytes = name;
    if (backslashSeparates) std::replace(bytes.begin(), bytes.end(), '\\', '/');
    for (const std::string& folder : lookup.folders) {
        const std::string path = bytes[0] == '/' ? bytes : folder + bytes;
        if (access(path.c_str(), F_OK) == 0 || errno != ENOENT) return;
    }
    std::string decoded;
    if (DecodeToUtf8(name, lookup.codePage, decoded) == 0) name = std::move(decoded);
}

SumsKind RecogniseSums(std::string_view data, std::string_view fileName) {
    std::string_view line;
    LineReader reader(data);
    Armour armour;
    while (reader.Next(&line)) {
        if (armour.Skip(&line)) continue;
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        if (!line.empty() && line[0] != '#') break;
    }
    if (line.empty() || line[0] == '#') return SumsKind::None;
    if (line[0] == ';') return SumsKind::Sfv;
    std::string_view tag;
    std::string_view name;
    std::string_view hex;
    const std::string_view bare = line[0] == '\\' ? line.substr(1) : line;
    if (SplitTagged(bare, &tag, &name, &hex)) return SumsKind::Lines;
    size_t hexLength = 0;
    const bool untagged = UntaggedNameStart(bare, &hexLength) != 0;
    const bool sfv = SplitSfv(line, &name, &hex);
    if (untagged && sfv) return EndsWithNoCase(fileName, ".sfv") ? SumsKind::Sfv : SumsKind::Lines;
    if (untagged) return SumsKind::Lines;
    if (sfv) return SumsKind::Sfv;
    return SumsKind::None;
}

bool ParseSums(IndexedEntryList& list, ListLines& lines, SumsKind kind, std::string_view fileName,
               const NameLookup& lookup, ListReadError* error) {
    return SumsParser(list, lines, kind, fileName, lookup, error).Run();
}

}  // namespace velquist
