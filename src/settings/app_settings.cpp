#include "settings/app_settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "settings/ini_file.h"
#include "platform/path_helpers.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace velquist {

namespace {

constexpr const char* kWindow = "Window";
constexpr const char* kOption = "Option";
constexpr const char* kInComboBox = "InComboBox";
constexpr const char* kOutComboBox = "OutComboBox";
constexpr const char* kColumnWidth = "ColumnWidth";
constexpr const char* kColumnWidth2 = "ColumnWidth2";

// Which command-line choice, when made, keeps a key from being read. Priority keys are always
// read but brought into range afterwards.
enum class LoadGroup { Always, Algorithms, Formats, Subfolder, Mode, Priority };

// A key is either a number or a text; the other field pointer is null.
struct KeyDescriptor {
    const char* section;
    const char* key;
    int32_t AppSettings::*number;
    std::string AppSettings::*text;
    int32_t defaultNumber;
    const char* defaultText;
    LoadGroup group;
};

constexpr KeyDescriptor Number(const char* section, const char* key, int32_t AppSettings::*field,
                               int32_t defaultValue, LoadGroup group = LoadGroup::Always) {
    return {section, key, field, nullptr, defaultValue, nullptr, group};
}

// Every single-valued key in the order it is written. The defaults here are those of a missing
// key, which differ from the constructed values for the choices the command line can make.
const KeyDescriptor kKeys[] = {
    Number(kWindow, "Top", &AppSettings::Top, -10000),
    Number(kWindow, "Left", &AppSettings::Left, -10000),
    Number(kWindow, "cx", &AppSettings::cx, -10000),
    Number(kWindow, "cy", &AppSettings::cy, -10000),
    Number(kWindow, "Maximized", &AppSettings::Maximized, 0),
    Number(kWindow, "AlwaysOnTop", &AppSettings::AlwaysOnTop, 0),
    Number(kOption, "CalcCRC16", &AppSettings::CalcCRC16, 1, LoadGroup::Algorithms),
    Number(kOption, "CalcCRC32", &AppSettings::CalcCRC32, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcMD5", &AppSettings::CalcMD5, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcSHA1", &AppSettings::CalcSHA1, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcSHA256", &AppSettings::CalcSHA256, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcSHA384", &AppSettings::CalcSHA384, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcSHA512", &AppSettings::CalcSHA512, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcRIPEMD128", &AppSettings::CalcRIPEMD128, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcRIPEMD160", &AppSettings::CalcRIPEMD160, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcRIPEMD256", &AppSettings::CalcRIPEMD256, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcRIPEMD320", &AppSettings::CalcRIPEMD320, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcSHA224", &AppSettings::CalcSHA224, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcSHA3_224", &AppSettings::CalcSHA3_224, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcSHA3_256", &AppSettings::CalcSHA3_256, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcSHA3_384", &AppSettings::CalcSHA3_384, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcSHA3_512", &AppSettings::CalcSHA3_512, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcBLAKE2b", &AppSettings::CalcBLAKE2b, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcBLAKE3", &AppSettings::CalcBLAKE3, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcXXH32", &AppSettings::CalcXXH32, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcXXH64", &AppSettings::CalcXXH64, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcXXH3", &AppSettings::CalcXXH3, 0, LoadGroup::Algorithms),
    Number(kOption, "CalcXXH128", &AppSettings::CalcXXH128, 0, LoadGroup::Algorithms),
    Number(kOption, "WinCRC", &AppSettings::WinCRC, 1, LoadGroup::Formats),
    Number(kOption, "FCTbyCRC", &AppSettings::FCTbyCRC, 0, LoadGroup::Formats),
    Number(kOption, "Extension", &AppSettings::Extension, 0, LoadGroup::Formats),
    Number(kOption, "Extension2", &AppSettings::Extension2, 0, LoadGroup::Formats),
    Number(kOption, "GNU", &AppSettings::GNU, 0, LoadGroup::Formats),
    Number(kOption, "BSD", &AppSettings::BSD, 0, LoadGroup::Formats),
    Number(kOption, "SFV", &AppSettings::SFV, 0, LoadGroup::Formats),
    Number(kOption, "Subfolder", &AppSettings::Subfolder, 0, LoadGroup::Subfolder),
    Number(kOption, "FileAccessNoBuffering", &AppSettings::FileAccessNoBuffering, 0),
    Number(kOption, "HashXor", &AppSettings::HashXor, 0),
    Number(kOption, "OutTxtXor", &AppSettings::OutTxtXor, 0),
    Number(kOption, "DisplayFullPath", &AppSettings::DisplayFullPath, 1),
    Number(kOption, "CalcHashAutoStart", &AppSettings::CalcHashAutoStart, 1),
    Number(kOption, "ListMode", &AppSettings::ListMode, 1, LoadGroup::Mode),
    Number(kOption, "DisplaySmallLetter", &AppSettings::DisplaySmallLetter, 0),
    Number(kOption, "DisplayQuery1", &AppSettings::DisplayQuery1, 1),
    Number(kOption, "ProcessPriorityActive", &AppSettings::ProcessPriorityActive, 2,
           LoadGroup::Priority),
    Number(kOption, "ProcessPriorityNonActive", &AppSettings::ProcessPriorityNonActive, 2,
           LoadGroup::Priority),
    Number(kOption, "ProcessPriorityMinimize", &AppSettings::ProcessPriorityMinimize, 2,
           LoadGroup::Priority),
    Number(kOption, "LV_GridLines", &AppSettings::LV_GridLines, 0),
    {kOption, "LV_FontName", nullptr, &AppSettings::LV_FontName, 0, "MS UI Gothic",
     LoadGroup::Always},
    Number(kOption, "LV_FontPoint", &AppSettings::LV_FontPoint, 90),
    Number(kOption, "KeepGoing", &AppSettings::KeepGoing, 0),
    {kOption, "ListCodePage", nullptr, &AppSettings::ListCodePage, 0, "CP932", LoadGroup::Always},
    Number(kOption, "HashThreads", &AppSettings::HashThreads, 0),
    {kOption, "Language", nullptr, &AppSettings::Language, 0, "", LoadGroup::Always},
};

// In AlgorithmId bit order.
constexpr int32_t AppSettings::*kCalcFields[kAlgorithmCount] = {
    &AppSettings::CalcCRC16,     &AppSettings::CalcCRC32,     &AppSettings::CalcMD5,
    &AppSettings::CalcSHA1,      &AppSettings::CalcSHA256,    &AppSettings::CalcSHA384,
    &AppSettings::CalcSHA512,    &AppSettings::CalcRIPEMD128, &AppSettings::CalcRIPEMD160,
    &AppSettings::CalcRIPEMD256, &AppSettings::CalcRIPEMD320, &AppSettings::CalcSHA224,
    &AppSettings::CalcSHA3_224,  &AppSettings::CalcSHA3_256,  &AppSettings::CalcSHA3_384,
    &AppSettings::CalcSHA3_512,  &AppSettings::CalcBLAKE2b,   &AppSettings::CalcBLAKE3,
    &AppSettings::CalcXXH32,     &AppSettings::CalcXXH64,     &AppSettings::CalcXXH3,
    &AppSettings::CalcXXH128,
};

// In ListFormat bit order.
constexpr int32_t AppSettings::*kFormatFields[] = {
    &AppSettings::WinCRC,
    &AppSettings::FCTbyCRC,
    &AppSettings::Extension,
    &AppSettings::Extension2,
    &AppSettings::GNU,
    &AppSettings::BSD,
    &AppSettings::SFV,
};

// However large MaxCount is, the histories are read from this many keys only.
constexpr int kHistoryKeysRead = 10;

// Dropping a few thousand files on the input box makes one entry of megabytes, which the file
// would carry from run to run; a path text that long is no use to pick from a history either.
constexpr size_t kHistoryEntryLimit = 4096;

std::string HistoryKey(int number) {
    char key[24];
    std::snprintf(key, sizeof key, "String%02d", number);
    return key;
}

std::string ColumnKey(int number) {
    char key[16];
    std::snprintf(key, sizeof key, "%02d", number);
    return key;
}

int32_t DefaultColumnWidth(int slot) {
    return slot == 0 ? -100 : 100;
}

bool SkippedByCommandLine(const AppSettings& settings, LoadGroup group) {
    switch (group) {
        case LoadGroup::Algorithms:
            return settings.algorithmsOverride;
        case LoadGroup::Formats:
            return settings.formatsOverride;
        case LoadGroup::Subfolder:
            return settings.subfolderOverride;
        case LoadGroup::Mode:
            return settings.modeOverride;
        case LoadGroup::Always:
        case LoadGroup::Priority:
            return false;
    }
    return false;
}

int32_t SanePriority(int32_t value, bool intermediateClasses) {
    // An index outside the five classes would pick no class at all.
    if (value < 0 || value > 4) return 2;
    if (!intermediateClasses && (value == 1 || value == 3)) return 2;
    return value;
}

void ReadHistory(const IniFile& ini, const char* section, PathHistory& history) {
    history.MaxCount = ini.GetInt(section, "MaxCount", 10);
    history.entries.clear();
    for (int n = 1; n <= kHistoryKeysRead; ++n) {
        std::string value;
        bool quoted = false;
        if (!ini.Lookup(section, HistoryKey(n), value, &quoted) || value.empty()) continue;
        if (value.size() > kHistoryEntryLimit) continue;
        // An input text of several paths is stored as "a" "b" (StoredAsItIs), whose outer
        // quotes reading drops, so they are put back. Any other value enclosed in quotes was
        // enclosed because reading would have changed it (IniFile::NeedsQuotes), and so reads
        // back whole, like a value that was never enclosed in quotes.
        if (quoted && !IniFile::NeedsQuotes(value) && value.find('"') != std::string::npos) {
            value = '"' + value + '"';
        }
        history.entries.push_back(std::move(value));
    }
}

// The number n when key is exactly the history key of n (as HistoryKey spells it), else 0.
int HistoryKeyNumber(std::string_view key) {
    constexpr std::string_view kPrefix = "string";
    if (key.size() <= kPrefix.size() || key.size() > kPrefix.size() + 6) return 0;
    for (size_t i = 0; i < kPrefix.size(); ++i) {
        char c = key[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != kPrefix[i]) return 0;
    }
    std::string_view digits = key.substr(kPrefix.size());
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    int number = std::atoi(std::string(digits).c_str());
    return HistoryKey(number).substr(kPrefix.size()) == digits ? number : 0;
}

// Whether a history entry is stored as it stands: an input text of several quoted paths
// ("a" "b"), in the form the settings file has always held it, which ReadHistory reads back.
bool StoredAsItIs(std::string_view entry) {
    if (entry.size() < 2 || entry.front() != '"' || entry.back() != '"') return false;
    const std::string_view inner = entry.substr(1, entry.size() - 2);
    return inner.find('"') != std::string_view::npos && !IniFile::NeedsQuotes(inner);
}

void WriteHistory(IniFile& ini, const char* section, const PathHistory& history) {
    std::vector<bool> written(history.entries.size() + 1, false);
    for (size_t number = 1; number <= history.entries.size(); ++number) {
        // An empty entry is skipped, but its number stays taken.
        written[number] = !history.entries[number - 1].empty();
    }
    // Entries from earlier runs that this history no longer holds would otherwise come back at
    // the next start, filling gaps and appearing twice. Removed first and in one pass: a file
    // may hold any number of them, and each key set below searches the section.
    ini.RemoveKeysIf(section, [&](std::string_view key) {
        const int n = HistoryKeyNumber(key);
        return n > 0 && (size_t(n) >= written.size() || !written[size_t(n)]);
    });
    std::vector<std::pair<std::string, std::string>> values;
    for (size_t number = 1; number <= history.entries.size(); ++number) {
        if (!written[number]) continue;
        values.emplace_back(HistoryKey(int(number)), history.entries[number - 1]);
    }
    ini.SetStrings(section, values, StoredAsItIs);
}

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;  // relative values are to be ignored
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config";
    passwd entry;
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return std::string(found->pw_dir) + "/.config";
    }
    return {};
}

}  // namespace

AppSettings::AppSettings() : intermediatePriorityClasses(HasIntermediatePriorityClasses()) {
    for (int slot = 0; slot < kColumnWidthCount; ++slot) {
        ColumnWidth[size_t(slot)] = DefaultColumnWidth(slot);
        ColumnWidth2[size_t(slot)] = DefaultColumnWidth(slot);
    }
}

int AppSettings::LoadSettings() {
    return LoadSettings(SettingsFilePath());
}

int AppSettings::LoadSettings(const std::string& path) {
    IniFile ini;
    // A file that cannot be read or is no text leaves ini empty: every key takes its default.
    int result = path.empty() ? ENOENT : ini.Load(path);
    ignoredFileNote.clear();
    if (result != 0 && result != ENOENT) {
        ignoredFileNote = "the settings file '" + path + "' was ignored and is left as it is: " +
                          SettingsFileErrorText(result);
    }

    for (const KeyDescriptor& key : kKeys) {
        if (SkippedByCommandLine(*this, key.group)) continue;
        if (key.number != nullptr) {
            this->*key.number = ini.GetInt(key.section, key.key, key.defaultNumber);
        } else {
            this->*key.text = ini.GetString(key.section, key.key, key.defaultText);
        }
    }
    ProcessPriorityActive = SanePriority(ProcessPriorityActive, intermediatePriorityClasses);
    ProcessPriorityNonActive = SanePriority(ProcessPriorityNonActive, intermediatePriorityClasses);
    ProcessPriorityMinimize = SanePriority(ProcessPriorityMinimize, intermediatePriorityClasses);

    ReadHistory(ini, kInComboBox, InComboBox);
    ReadHistory(ini, kOutComboBox, OutComboBox);

    for (int slot = 0; slot < kColumnWidthCount; ++slot) {
        ColumnWidth[size_t(slot)] =
            ini.GetInt(kColumnWidth, ColumnKey(slot + 1), DefaultColumnWidth(slot));
        ColumnWidth2[size_t(slot)] =
            ini.GetInt(kColumnWidth2, ColumnKey(slot + 1), DefaultColumnWidth(slot));
    }
    return result;
}

int AppSettings::SaveSettings() const {
    return SaveSettings(SettingsFilePath());
}

int AppSettings::SaveSettings(const std::string& path) const {
    if (path.empty()) return ENOENT;
    IniFile ini;
    int loaded = ini.Load(path);
    // Sections and keys of others are kept, so a file that exists but cannot be read is not
    // replaced, whatever it holds: a damaged or oversized file may still be the user's only copy
    // of settings of their own, and a file of another kind may have been named by mistake.
    if (loaded != 0 && loaded != ENOENT) return loaded;

    for (const KeyDescriptor& key : kKeys) {
        if (key.number != nullptr) {
            ini.SetInt(key.section, key.key, this->*key.number);
        } else {
            ini.SetString(key.section, key.key, this->*key.text);
        }
    }
    ini.SetInt(kInComboBox, "MaxCount", InComboBox.MaxCount);
    ini.SetInt(kOutComboBox, "MaxCount", OutComboBox.MaxCount);
    WriteHistory(ini, kInComboBox, InComboBox);
    WriteHistory(ini, kOutComboBox, OutComboBox);
    for (int slot = 0; slot < kColumnWidthCount; ++slot) {
        ini.SetInt(kColumnWidth, ColumnKey(slot + 1), ColumnWidth[size_t(slot)]);
    }
    for (int slot = 0; slot < kColumnWidthCount; ++slot) {
        ini.SetInt(kColumnWidth2, ColumnKey(slot + 1), ColumnWidth2[size_t(slot)]);
    }

    // The configuration folder may not exist yet; it is private to the user. A save that fails
    // takes away the folders it made.
    std::vector<std::string> createdFolders;
    if (loaded == ENOENT) {
        std::string folder = GetFolder(path);
        if (!folder.empty()) {
            if (int error = CreateFolders(folder, 0700, createdFolders); error != 0) {
                RemoveCreatedFolders(createdFolders);
                return error;
            }
        }
    }
    const int error = ini.Save(path);
    if (error != 0) RemoveCreatedFolders(createdFolders);
    return error;
}

std::vector<std::string> StoredSettingsLines(const AppSettings& settings) {
    std::vector<std::string> lines;
    const auto add = [&](const char* section, const std::string& key, const std::string& value) {
        lines.push_back(std::string(section) + '/' + key + '=' + value);
    };
    for (const KeyDescriptor& key : kKeys) {
        add(key.section, key.key,
            key.number != nullptr ? std::to_string(settings.*key.number) : settings.*key.text);
    }
    for (const auto& [section, history] : {std::pair{kInComboBox, &settings.InComboBox},
                                           std::pair{kOutComboBox, &settings.OutComboBox}}) {
        add(section, "MaxCount", std::to_string(history->MaxCount));
        for (size_t n = 0; n < history->entries.size(); ++n) {
            add(section, HistoryKey(int(n + 1)), history->entries[n]);
        }
    }
    for (int slot = 0; slot < kColumnWidthCount; ++slot) {
        add(kColumnWidth, ColumnKey(slot + 1), std::to_string(settings.ColumnWidth[size_t(slot)]));
        add(kColumnWidth2, ColumnKey(slot + 1),
            std::to_string(settings.ColumnWidth2[size_t(slot)]));
    }
    return lines;
}

std::string SettingsFileErrorText(int error) {
    if (error == IniFile::kNotText) return "it holds NUL bytes, so it is no text file";
    if (error == EFBIG) {
        return "it is larger than " + std::to_string(IniFile::kMaxFileSize >> 20) +
               " MiB, more than a settings file holds";
    }
    return SystemErrorText(error);
}

AlgorithmMask AppSettings::AlgorithmMaskFromSettings() const {
    AlgorithmMask mask = 0;
    for (int k = 0; k < kAlgorithmCount; ++k) {
        if (this->*kCalcFields[k] != 0) mask |= AlgorithmMask(1) << k;
    }
    return mask;
}

int32_t& AppSettings::CalcValue(int index) {
    return this->*kCalcFields[index];
}

void AppSettings::SetAlgorithmsFromMask(AlgorithmMask mask) {
    for (int k = 0; k < kAlgorithmCount; ++k) this->*kCalcFields[k] = (mask >> k) & 1;
}

int32_t AppSettings::HashThreadsFromSettings() const {
    const int32_t value = threads >= 0 ? threads : HashThreads;
    return value >= 0 && value <= kMaxHashThreads ? value : 0;
}

ListFormat AppSettings::ListFormatFromSettings() const {
    ListFormat formats = 0;
    for (size_t k = 0; k < std::size(kFormatFields); ++k) {
        if (this->*kFormatFields[k] != 0) formats |= ListFormat(1) << k;
    }
    return formats;
}

void AppSettings::SetListFormats(ListFormat formats) {
    for (size_t k = 0; k < std::size(kFormatFields); ++k) {
        this->*kFormatFields[k] = (formats >> k) & 1;
    }
}

void AppSettings::SetPriorityFromCommand(int32_t command) {
    if (command < kPriorityCommandFirst || command > kPriorityCommandLast) return;
    int32_t k = command - kPriorityCommandFirst;
    // Each group of five runs from high (4) down to idle (0).
    int32_t value = 4 - k % 5;
    int32_t AppSettings::*fields[] = {&AppSettings::ProcessPriorityActive,
                                      &AppSettings::ProcessPriorityNonActive,
                                      &AppSettings::ProcessPriorityMinimize};
    this->*fields[k / 5] = value;
}

CommandState AppSettings::PriorityCommandState(int32_t command) const {
    if (command < kPriorityCommandFirst || command > kPriorityCommandLast) return {false, false};
    int32_t k = command - kPriorityCommandFirst;
    int32_t value = 4 - k % 5;
    const int32_t stored[] = {ProcessPriorityActive, ProcessPriorityNonActive,
                              ProcessPriorityMinimize};
    if (!intermediatePriorityClasses && (value == 1 || value == 3)) return {false, false};
    // A class the process could not leave again stays greyed out; its check mark still shows
    // what the settings file holds.
    return {PriorityClassAvailable(PriorityClassOfValue(value)), stored[k / 5] == value};
}

void AppSettings::SetListFont(std::string_view faceName, int32_t pointSize) {
    LV_FontName = std::string(faceName);
    LV_FontPoint = pointSize;
}

void AppSettings::AddHistory(PathHistory& history, std::string_view text) {
    if (text.empty() || text.size() > kHistoryEntryLimit) return;
    auto& entries = history.entries;
    auto same = std::find(entries.begin(), entries.end(), text);
    if (same != entries.end()) {
        entries.erase(same);
        entries.insert(entries.begin(), std::string(text));
        return;
    }
    entries.insert(entries.begin(), std::string(text));
    if (int64_t(entries.size()) > int64_t(history.MaxCount)) entries.pop_back();
}

std::string SettingsFilePath() {
    return SettingsFilePathFor(GetModulePath());
}

std::string SettingsFilePathFor(std::string executable) {
    if (!executable.empty()) {
        // A portable install carries its settings beside the program; an ordinary one must not
        // leave them in a shared folder such as /usr/local/bin.
        ReplaceExtension(executable, ".ini");
        struct stat info {};
        if (stat(executable.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return executable;
    }
    std::string home = ConfigHome();
    if (home.empty()) return {};
    return home + "/velquist/velquist.ini";
}

PriorityClass PriorityClassOfValue(int32_t value) {
    constexpr PriorityClass kClasses[] = {IdlePriorityClass, BelowNormalPriorityClass,
                                          NormalPriorityClass, AboveNormalPriorityClass,
                                          HighPriorityClass};
    return (value >= 0 && value <= 4) ? kClasses[value] : NormalPriorityClass;
}

}  // namespace velquist
