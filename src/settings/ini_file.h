#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velquist {

// A settings file of sections and key=value lines, edited in place so that whatever this program
// does not know (other sections, other keys, comments, blank lines) survives a save unchanged.
//
// Reading: section and key names compare ignoring ASCII case and the first occurrence wins;
// blanks (and CRs that end no line) around names and values are dropped, a CR inside a value
// reads as a blank, and a value enclosed in double quotes loses that pair. Numbers are the
// leading digits of the value (with an optional sign), 0 when there are none. Lines that are
// neither a [section] nor key=value are kept and otherwise ignored. Byte order marks at the
// start are no part of the text.
//
// Writing: changed entries are rewritten as key=value; new keys go after the last entry of their
// section, new sections at the end. A value is written as it is, except that a line break cannot
// be stored (it becomes a blank) and a value that reading would change (NeedsQuotes) is enclosed
// in double quotes, so that what is read back is what was written.
class IniFile {
  public:
    // Load results besides 0 and errno values: the file holds NUL bytes, so it is no text file.
    static constexpr int kNotText = -1;
    // Larger files are refused rather than read into memory.
    static constexpr uint64_t kMaxFileSize = 16u << 20;

    // Replaces the content with the file's. On any failure the object is left empty; a missing
    // file gives ENOENT.
    int Load(const std::string& path);
    // Writes the content atomically. Returns 0 or an errno value.
    int Save(const std::string& path) const;

    void Parse(std::string_view text);
    std::string Serialize() const;
    void Clear() { sections.clear(); }

    // Finds a value. wasQuoted, when given, tells whether the stored text was enclosed in double
    // quotes that were removed.
    bool Lookup(std::string_view section, std::string_view key, std::string& value,
                bool* wasQuoted = nullptr) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;
    int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;

    void SetString(std::string_view section, std::string_view key, std::string_view value);
    void SetInt(std::string_view section, std::string_view key, int32_t value);
    // SetString for many keys of one section in a single pass over it (keys differ from each
    // other ignoring case); new keys keep their order here. A value for which verbatim says
    // true is written exactly as it is, never enclosed in quotes: for a caller whose own reading
    // undoes what the reading rules do to it.
    void SetStrings(std::string_view section,
                    const std::vector<std::pair<std::string, std::string>>& values,
                    const std::function<bool(std::string_view value)>& verbatim = {});
    // Returns whether the key was there.
    bool RemoveKey(std::string_view section, std::string_view key);
    // Removes every entry of the section whose key (as spelled in the file) remove accepts, in
    // one pass however many there are; returns how many went.
    size_t RemoveKeysIf(std::string_view section,
                        const std::function<bool(std::string_view key)>& remove);
    // The keys of a section in file order, as spelled in the file.
    std::vector<std::string> Keys(std::string_view section) const;

    // The leading-digits rule on its own.
    static int32_t ParseLeadingInt(std::string_view text);
    // Whether a value is written enclosed in double quotes: it has blanks at an end, or it is
    // itself enclosed in double quotes, either of which reading would take away.
    static bool NeedsQuotes(std::string_view value);

  private:
    struct Line {
        std::string text;   // the line as read, or as rebuilt after a change
        std::string key;    // entries only
        std::string value;  // entries only, quotes removed
        bool entry = false;
        bool quoted = false;
    };
    struct Section {
        std::string name;
        std::string header;  // empty for the lines before the first section
        std::vector<Line> lines;
    };

    // Index of the first section of that name, or the count of sections when there is none.
    size_t SectionIndex(std::string_view name) const;
    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;
    static Line MakeEntry(std::string_view key, std::string_view value, bool verbatim = false);

    std::vector<Section> sections;
};

}  // namespace velquist
