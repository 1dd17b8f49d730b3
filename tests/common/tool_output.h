#pragma once

// Answers of independent command-line tools, the oracles the tests compare our digests with.

#include <cctype>
#include <cstdio>
#include <string>

namespace velquist::testing {

// Everything the shell command writes to its standard output.
inline std::string RunTool(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
        pclose(pipe);
    }
    return output;
}

inline std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The digest a coreutils tool (md5sum, sha1sum, ...) gives for a file, upper case; empty when
// the tool gave nothing.
inline std::string ToolDigest(const std::string& tool, const std::string& path) {
    const std::string text = RunTool(tool + " '" + path + "'");
    return Upper(text.substr(0, text.find(' ')));
}

}  // namespace velquist::testing
