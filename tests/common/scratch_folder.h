#pragma once

// Test helpers for real files: a scratch folder per test and small file utilities.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_info.h"

namespace velquist::testing {

// A fresh folder under $VELQUIST_TEST_TMP for one test, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("VELQUIST_TEST_TMP");
        const std::filesystem::path root = base != nullptr && *base != '\0' ? base : "/tmp";
        std::filesystem::create_directories(root);
        std::string name = (root / "scratch-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed under " << root;
        path = name;
    }
    ~ScratchFolder() {
        if (path.empty()) return;
        // A test may take permissions away; give them back so everything can be removed.
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            }
        }
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(std::string_view relative) const {
        return path + "/" + std::string(relative);
    }

    // Writes a file, creating its folders, and returns its path.
    std::string Write(std::string_view relative, std::string_view content) const {
        const std::string file = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    std::string MakeFolder(std::string_view relative) const {
        const std::string folder = *this / relative;
        std::filesystem::create_directories(folder);
        return folder;
    }
    std::string Link(std::string_view relative, const std::string& target) const {
        const std::string link = *this / relative;
        EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
        return link;
    }
    std::string Fifo(std::string_view relative) const {
        const std::string fifo = *this / relative;
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
        return fifo;
    }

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

// Sets the last-write time of a path (the link itself when noFollow) to seconds + nanoseconds.
inline void SetModifiedTime(const std::string& path, time_t seconds, long nanoseconds = 0,
                            bool noFollow = false) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, noFollow ? AT_SYMLINK_NOFOLLOW : 0), 0)
        << path;
}

// A local time stamp from its calendar fields (day of week and milliseconds stay 0).
inline LocalTime Calendar(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                          uint16_t minute, uint16_t second) {
    LocalTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

// Bytes that differ at every offset of interest, so a misplaced or repeated chunk shows.
inline std::string PatternBytes(size_t size, uint32_t seed = 1) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Root reads and searches every folder, so permission tests run their body in a child that has
// become an ordinary user (nobody). The body returns 0 when it saw what it expected. The test is
// skipped when privileges cannot be dropped or the scratch folder is out of that user's reach.
inline void ExpectAsOrdinaryUser(const ScratchFolder& scratch, const std::function<int()>& body) {
    constexpr int kCannotDropPrivileges = 77;
    constexpr int kOutOfReach = 78;
    if (geteuid() != 0) {
        EXPECT_EQ(body(), 0);
        return;
    }
    ASSERT_EQ(chmod(scratch.path.c_str(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
            _exit(kCannotDropPrivileges);
        }
        _exit(access(scratch.path.c_str(), R_OK | X_OK) == 0 ? body() : kOutOfReach);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotDropPrivileges) GTEST_SKIP() << "cannot drop root";
    if (WEXITSTATUS(status) == kOutOfReach) GTEST_SKIP() << "scratch folder out of others' reach";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace velquist::testing
