// What the settings file must survive, shared by its fuzz target and the test that replays the
// stored corpus: read, saved and read again it gives the same settings, a second save changes
// nothing, and a file that cannot be used as settings is left byte for byte as it was.
#pragma once

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/app_settings.h"

namespace velquist {

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty when the settings file at path passes; otherwise what went wrong. The file is saved over.
inline std::string CheckSettingsRoundTrip(const std::string& path) {
    const std::string original = ReadFileBytes(path);
    AppSettings first;
    const int loaded = first.LoadSettings(path);
    const int saved = first.SaveSettings(path);
    if (loaded != 0 && loaded != ENOENT) {
        if (saved == 0) return "a file that could not be read as settings was saved over";
        if (ReadFileBytes(path) != original) return "a file that could not be used changed";
        return {};
    }
    if (saved != 0) return "the save failed: " + SettingsFileErrorText(saved);
    const std::string afterFirst = ReadFileBytes(path);

    AppSettings second;
    if (const int reloaded = second.LoadSettings(path); reloaded != 0) {
        return "the saved file could not be read: " + SettingsFileErrorText(reloaded);
    }
    const std::vector<std::string> before = StoredSettingsLines(first);
    const std::vector<std::string> after = StoredSettingsLines(second);
    for (size_t i = 0; i < before.size() || i < after.size(); ++i) {
        const std::string was = i < before.size() ? before[i] : "(none)";
        const std::string is = i < after.size() ? after[i] : "(none)";
        if (was != is) return "read back differently: " + was + " became " + is;
    }
    if (const int again = second.SaveSettings(path); again != 0) {
        return "the second save failed: " + SettingsFileErrorText(again);
    }
    if (ReadFileBytes(path) != afterFirst) return "a second save changed the file";
    return {};
}

}  // namespace velquist
