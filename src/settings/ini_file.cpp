#include "settings/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <unordered_map>

#include "platform/file_system.h"

namespace velquist {

namespace {

// A CR that is not part of a line end (a line ending in CR CR LF, a lone CR) is taken for a
// blank, as the writer stores a CR of a value as a blank: read and written, a file then means the
// same, and a section name never hides behind a CR that a save would not keep.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string BlanksForCarriageReturns(std::string_view text) {
    std::string blanked(text);
    for (char& c : blanked) {
        if (c == '\r') c = ' ';
    }
    return blanked;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string FoldCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = AsciiLower(c);
    return folded;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string EncodeValue(std::string_view value) {
    std::string text(value);
    // A line break would end the entry and let the rest of the value pose as further lines.
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    if (IniFile::NeedsQuotes(text)) text = '"' + text + '"';
    return text;
}

}  // namespace

int IniFile::Load(const std::string& path) {
    Clear();
    std::string text;
    if (int error = ReadWholeFile(path, text, kMaxFileSize); error != 0) return error;
    if (text.find('\0') != std::string::npos) return kNotText;
    Parse(text);
    return 0;
}

int IniFile::Save(const std::string& path) const {
    return WriteFileAtomically(path, Serialize());
}

bool IniFile::NeedsQuotes(std::string_view value) {
    // Reading drops blanks around a value and then one pair of double quotes around it, and
    // nothing else: enclosed in one more pair, any value without a line break reads back as it
    // was, inner quotes and all.
    if (value.empty()) return false;
    if (IsBlank(value.front()) || IsBlank(value.back())) return true;
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

void IniFile::Parse(std::string_view text) {
    Clear();
    sections.push_back(Section{});
    // UTF-8 byte order marks: an editor that adds one to a file that had one leaves two, and
    // the second must not turn the first section's header into an ordinary line.
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Every CR before the line feed is part of the line end (an editor that adds a CR to
        // each line of a file that had them leaves CR CR LF), so a saved line keeps none.
        while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        const std::string blanked = BlanksForCarriageReturns(raw);
        std::string_view body = Trim(blanked);
        if (body.starts_with('[')) {
            size_t close = body.find(']');
            Section section;
            section.name = std::string(Trim(body.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            section.header = std::string(raw);
            sections.push_back(std::move(section));
            continue;
        }
        Line line;
        line.text = std::string(raw);
        size_t equals = body.find('=');
        if (equals != std::string_view::npos && !body.starts_with(';') && !body.starts_with('#')) {
            std::string_view key = Trim(body.substr(0, equals));
            std::string_view value = Trim(body.substr(equals + 1));
            if (!key.empty()) {
                line.entry = true;
                line.key = std::string(key);
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                    value = value.substr(1, value.size() - 2);
                    line.quoted = true;
                }
                line.value = std::string(value);
            }
        }
        sections.back().lines.push_back(std::move(line));
    }
}

std::string IniFile::Serialize() const {
    std::string text;
    for (const Section& section : sections) {
        if (!section.header.empty()) text += section.header + '\n';
        for (const Line& line : section.lines) text += line.text + '\n';
    }
    return text;
}

size_t IniFile::SectionIndex(std::string_view name) const {
    size_t index = 0;
    // The lines before the first header form a section without a name that is never looked up.
    while (index < sections.size() &&
           (sections[index].header.empty() || !SameName(sections[index].name, name))) {
        ++index;
    }
    return index;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
    size_t index = SectionIndex(name);
    return index < sections.size() ? &sections[index] : nullptr;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
    size_t index = SectionIndex(name);
    return index < sections.size() ? &sections[index] : nullptr;
}

bool IniFile::Lookup(std::string_view section, std::string_view key, std::string& value,
                     bool* wasQuoted) const {
    if (const Section* found = FindSection(section)) {
        for (const Line& line : found->lines) {
            if (line.entry && SameName(line.key, key)) {
                value = line.value;
                if (wasQuoted != nullptr) *wasQuoted = line.quoted;
                return true;
            }
        }
    }
    return false;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
    std::string value;
    if (!Lookup(section, key, value)) value = std::string(defaultValue);
    return value;
}

int32_t IniFile::GetInt(std::string_view section, std::string_view key,
                        int32_t defaultValue) const {
    std::string value;
    return Lookup(section, key, value) ? ParseLeadingInt(value) : defaultValue;
}

int32_t IniFile::ParseLeadingInt(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Accumulate in 64 bits and stop at the int32 range, so that a long run of digits saturates
    // instead of overflowing.
    int64_t magnitude = 0;
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

IniFile::Line IniFile::MakeEntry(std::string_view key, std::string_view value, bool verbatim) {
    Line line;
    line.entry = true;
    line.key = std::string(key);
    line.value = std::string(value);
    if (verbatim) {
        std::string text(value);
        for (char& c : text) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        line.text = line.key + '=' + text;
    } else {
        line.text = line.key + '=' + EncodeValue(value);
    }
    return line;
}

void IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    Section* target = FindSection(section);
    if (target == nullptr) {
        if (sections.empty()) sections.push_back(Section{});
        // Keep sections apart by a blank line, as people write them by hand.
        Section& last = sections.back();
        bool anything = sections.size() > 1 || !last.lines.empty();
        if (anything &&
            (last.lines.empty() ? !last.header.empty() : !Trim(last.lines.back().text).empty())) {
            last.lines.push_back(Line{});
        }
        Section fresh;
        fresh.name = std::string(section);
        fresh.header = '[' + fresh.name + ']';
        sections.push_back(std::move(fresh));
        target = &sections.back();
    }
    size_t insertAt = 0;
    for (size_t i = 0; i < target->lines.size(); ++i) {
        Line& line = target->lines[i];
        if (!line.entry) continue;
        if (SameName(line.key, key)) {
            line = MakeEntry(line.key, value);  // keeps the key as spelled in the file
            return;
        }
        insertAt = i + 1;
    }
    target->lines.insert(target->lines.begin() + std::ptrdiff_t(insertAt), MakeEntry(key, value));
}

void IniFile::SetStrings(std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& values,
                         const std::function<bool(std::string_view value)>& verbatim) {
    if (values.empty()) return;
    const auto entry = [&](std::string_view key, std::string_view value) {
        return MakeEntry(key, value, verbatim && verbatim(value));
    };
    // SetString finds or creates the section, and settles the first key the usual way.
    SetString(section, values.front().first, values.front().second);
    Section& target = *FindSection(section);
    for (Line& line : target.lines) {
        if (line.entry && SameName(line.key, values.front().first)) {
            line = entry(line.key, values.front().second);
            break;
        }
    }
    std::unordered_map<std::string, size_t> pending;  // folded key -> index in values
    for (size_t i = 1; i < values.size(); ++i) pending.emplace(FoldCase(values[i].first), i);
    size_t insertAt = 0;
    for (size_t i = 0; i < target.lines.size(); ++i) {
        Line& line = target.lines[i];
        if (!line.entry) continue;
        insertAt = i + 1;
        const auto found = pending.find(FoldCase(line.key));
        if (found == pending.end()) continue;
        line = entry(line.key, values[found->second].second);
        pending.erase(found);  // only the first entry of a name counts
    }
    std::vector<Line> fresh;
    for (size_t i = 1; i < values.size(); ++i) {
        if (pending.count(FoldCase(values[i].first)) != 0) {
            fresh.push_back(entry(values[i].first, values[i].second));
        }
    }
    target.lines.insert(target.lines.begin() + std::ptrdiff_t(insertAt),
                        std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
}

void IniFile::SetInt(std::string_view section, std::string_view key, int32_t value) {
    SetString(section, key, std::to_string(value));
}

bool IniFile::RemoveKey(std::string_view section, std::string_view key) {
    Section* target = FindSection(section);
    if (target == nullptr) return false;
    for (auto it = target->lines.begin(); it != target->lines.end(); ++it) {
        if (it->entry && SameName(it->key, key)) {
            target->lines.erase(it);
            return true;
        }
    }
    return false;
}

size_t IniFile::RemoveKeysIf(std::string_view section,
                             const std::function<bool(std::string_view key)>& remove) {
    Section* target = FindSection(section);
    if (target == nullptr) return 0;
    // Erasing entries one by one would move the rest of the section each time, which made a
    // section of many thousand stale keys take minutes.
    return size_t(std::erase_if(target->lines,
                                [&](const Line& line) { return line.entry && remove(line.key); }));
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section)) {
        for (const Line& line : found->lines) {
            if (line.entry) keys.push_back(line.key);
        }
    }
    return keys;
}

}  // namespace velquist
