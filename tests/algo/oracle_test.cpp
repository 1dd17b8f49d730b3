// Our digests against independent implementations on random data: the coreutils tools, the
// openssl command for RIPEMD-160 and zlib for CRC-32. The boundary lengths are where padding
// takes an extra block; the random lengths reach a few MiB.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "algo/algorithm_set.h"
#include "common/tool_output.h"

namespace velquist {
namespace {

using testing::RunTool;

// Makes the base folder (VELQUIST_TEST_TMP, else /tmp) first, since mkdtemp fails if the parent is
// missing; an empty string signals failure.
std::string TempFolder() {
    const char* base = std::getenv("VELQUIST_TEST_TMP");
    std::filesystem::create_directories(base ? base : "/tmp");
    std::string folder = std::string(base ? base : "/tmp") + "/oracle-XXXXXX";
    // mkdtemp replaces the XXXXXX in place in the string's own buffer, so on success `folder`
    // already holds the created name.
    return mkdtemp(folder.data()) ? folder : std::string();
}

std::string OurHex(AlgorithmId id, const std::string& data) {
    auto algorithm = CreateAlgorithm(id);
    algorithm->Update(data.data(), static_cast<uint32_t>(data.size()));
    // 129 bytes hold the hex of the longest 64-byte digest, 128 characters, plus the terminator.
    char hex[129];
    algorithm->GetHexDigest(hex, true);
    return hex;
}

TEST(Oracle, DigestsAgreeWithIndependentTools) {
    std::vector<size_t> lengths = {0,   1,   55,  56,  57,  63,  64,  65,  111, 112,
                                   113, 119, 120, 127, 128, 129, 239, 240, 241, 65536};
    std::mt19937 random(20261212);
    // Four extra lengths below 4 << 20 = 4194304 bytes, drawn after the fixed ones so the sequence
    // is repeatable.
    for (int i = 0; i < 4; ++i) lengths.push_back(random() % (4 << 20));

    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    std::vector<std::string> contents;
    std::string fileList;
    for (size_t length : lengths) {
        std::string data(length, '\0');
        for (auto& c : data) c = static_cast<char>(random());
        // Files are named by their index in `contents`, so the i-th line a tool prints belongs to
        // contents[i].
        const std::string path = folder + "/" + std::to_string(contents.size());
        std::ofstream(path, std::ios::binary).write(data.data(), static_cast<long>(data.size()));
        // Each path is single-quoted and preceded by a space, so the list can be appended directly
        // to the tool command.
        fileList += " '" + path + "'";
        contents.push_back(std::move(data));
    }

    // Each tool prints one "digest  path" line per file, in the order given.
    const std::map<AlgorithmId, std::string> tools = {
        {AlgoMd5, "md5sum"},       {AlgoSha1, "sha1sum"},
        {AlgoSha256, "sha256sum"}, {AlgoSha384, "sha384sum"},
        {AlgoSha512, "sha512sum"}, {AlgoRipemd160, "openssl dgst -ripemd160 -r"},
    };
    for (const auto& [id, tool] : tools) {
        std::istringstream lines(RunTool(tool + fileList));
        for (size_t i = 0; i < contents.size(); ++i) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line)) << tool << " printed too little";
            // The text before the first space is taken as the digest and compared with ours for
            // the same data.
            EXPECT_EQ(line.substr(0, line.find(' ')), OurHex(id, contents[i]))
                << tool << " on " << lengths[i] << " bytes";
        }
    }

    for (size_t i = 0; i < contents.size(); ++i) {
        const auto& data = contents[i];
        // crc32(0, nullptr, 0) yields zlib's starting value, which is then updated over the whole
        // buffer.
        const uLong expected =
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uInt>(data.size()));
        char hex[9];
        // %08lx zero-pads to eight hex digits, so a CRC of 0x1a2b prints as 00001a2b.
        std::snprintf(hex, sizeof hex, "%08lx", expected);
        EXPECT_EQ(OurHex(AlgoCrc32, data), hex) << lengths[i] << " bytes";
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velquist
