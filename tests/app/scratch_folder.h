#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace velquist::testing {

// A fresh folder under the build's scratch area, removed with everything in it at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* base = std::getenv("VELQUIST_TEST_TMP");
        std::string root = (base != nullptr && base[0] != '\0') ? base : "/tmp";
        CreateFolders(root);
        std::string pattern = root + "/app-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~ScratchFolder() {
        if (path.empty()) return;
        // Tests take permissions away; give them back so everything can be removed.
        std::error_code ignored;
        for (auto& item : std::filesystem::recursive_directory_iterator(path, ignored)) {
            if (item.is_directory(ignored)) chmod(item.path().c_str(), 0700);
        }
        chmod(path.c_str(), 0700);
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(std::string_view name) const { return path + "/" + std::string(name); }

    std::string path;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline size_t CountItems(const std::string& folder) {
    size_t count = 0;
    for ([[maybe_unused]] auto& item : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

}  // namespace velquist::testing
