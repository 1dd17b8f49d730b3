#pragma once

// Runs the real program in a scratch folder of its own, on its own copy of the executable and
// with its own configuration folder, so that it sees only the settings the test gives it: the
// file beside the executable (`ini`, used only when it exists) or the one in `config`.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "common/tool_output.h"

namespace velquist::testing {

struct RunResult {
    int status = -1;  // the exit status, or 128 + the signal that ended the program
    bool signalled = false;  // ended by a signal rather than by exiting
    std::string out;
    std::string err;
};

// Output of a shell command (an independent tool), with surrounding blanks removed.
inline std::string Capture(const std::string& command) {
    std::string text = testing::RunTool(command);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

inline std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

inline std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The rows of a one-algorithm list (name, digest, size): relative name -> lower-case digest.
inline std::map<std::string, std::string> ListDigests(const std::string& path) {
    std::map<std::string, std::string> digests;
    std::istringstream lines(ReadText(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() != 3 || w[1].size() < 4) continue;
        bool hex = true;
        for (char c : w[1]) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (hex) digests[w[0]] = Lower(w[1]);
    }
    return digests;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether a folder item is the journal a job that did not finish keeps for its next run.
inline bool IsJournal(const std::filesystem::path& item) {
    const std::string name = item.filename().string();
    return name.starts_with(".") && name.ends_with(".journal");
}

// The items of a folder besides such journals: what a job that wrote nothing may leave.
inline size_t ItemsBesideJournals(const std::string& folder) {
    size_t count = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        count += IsJournal(item.path()) ? 0 : 1;
    }
    return count;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        exe = scratch.MakeFolder("bin") + "/velquist";
        std::filesystem::copy_file(VELQUIST_EXECUTABLE, exe);
        ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
        ini = scratch / "bin/velquist.ini";
        configIni = scratch / "config/velquist/velquist.ini";
        // The tests compare the program's messages in their original texts, which the C.UTF-8
        // locale ctest runs under would turn into English. A test that writes settings of its
        // own says again which language it expects.
        scratch.Write("config/velquist/velquist.ini", kOriginalTexts);
    }

    static constexpr const char* kOriginalTexts = "[Option]\nLanguage=orig\n";

    // Starts the program in the scratch folder with stdout and stderr going to files; with
    // ordinaryUser, as the user nobody when we are root (see RunAsOrdinaryUser).
    pid_t Start(const std::vector<std::string>& args, bool ordinaryUser = false) {
        const std::string outPath = stdoutPath.empty() ? scratch / "stdout.txt" : stdoutPath;
        const std::string errPath = scratch / "stderr.txt";
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(scratch.path.c_str()) != 0) _exit(120);
            // Without a display the program must never try to open its window.
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
            setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0) _exit(121);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (ordinaryUser && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                 setresuid(65534, 65534, 65534) != 0)) {
                _exit(123);
            }
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(122);
        }
        return child;
    }

    RunResult Finish(pid_t child) {
        RunResult result;
        int status = 0;
        if (waitpid(child, &status, 0) != child) return result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.signalled = WIFSIGNALED(status);
        result.out = stdoutPath.empty() ? ReadText(scratch / "stdout.txt") : std::string();
        result.err = ReadText(scratch / "stderr.txt");
        return result;
    }

    RunResult Run(const std::vector<std::string>& args) { return Finish(Start(args)); }

    // Root reads every file and folder, so a permission case run as root would prove nothing:
    // the program runs as nobody instead. The scratch folder is opened to it; the files it must
    // read or write need modes that let it (0644 files, 0755 folders, 0777 for output).
    RunResult RunAsOrdinaryUser(const std::vector<std::string>& args) {
        EXPECT_EQ(chmod(scratch.path.c_str(), 0755), 0);
        RunResult result = Finish(Start(args, true));
        EXPECT_NE(result.status, 123) << "could not become nobody";
        return result;
    }

    ScratchFolder scratch;
    std::string exe;
    std::string ini;        // the portable settings file beside the executable
    std::string configIni;  // the settings file in the configuration folder
    std::string stdoutPath;  // where the program's stdout goes instead of a file of its own
};

}  // namespace velquist::testing
