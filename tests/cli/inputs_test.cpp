// Which files the inputs add and the names they get in a list, end to end through the real
// program, with coreutils as the oracle for the digests.
#include <algorithm>

#include "cli/cli_fixture.h"

namespace velquist::testing {
namespace {

using InputsTest = CliTest;

// The names of a one-algorithm list in the order written, each with its digest.
std::vector<std::pair<std::string, std::string>> Rows(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string& line : Lines(ReadText(path))) {
        std::istringstream words(line);
        std::string name, digest, size;
        if (!(words >> name >> digest >> size) || name == "Name" || name.starts_with("---")) continue;
        if (name == "Total") continue;
        rows.emplace_back(name, Lower(digest));
    }
    return rows;
}

// A quoted pattern adds every file it matches, in name order, not only the first; folders it
// matches add nothing.
TEST_F(InputsTest, APatternAddsEveryMatchInNameOrder) {
    for (const char* name : {"e.gz", "b.gz", "d.gz", "a.gz", "c.gz"}) {
        scratch.Write(std::string("d/") + name, std::string("content of ") + name);
    }
    scratch.Write("d/notes.txt", "not matched");
    scratch.MakeFolder("d/folder.gz");

    const RunResult run = Run({"--bgrun", "--md5", "/TCRC", "/OUT:gz.txt", "d/*.gz"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = Rows(scratch / "gz.md5");
    std::vector<std::string> names;
    for (const auto& [name, digest] : rows) {
        names.push_back(name);
        const std::string expected = Capture("md5sum -- " + Quoted(scratch / ("d/" + name)));
        EXPECT_EQ(digest, expected.substr(0, 32)) << name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.gz", "b.gz", "c.gz", "d.gz", "e.gz"}));
    EXPECT_NE(ReadText(scratch / "gz.md5").find("Total  5 Files"), std::string::npos);
}

// Files of several folders, as a shell expands */copyright, and folders holding the same names
// keep their folders in the list, so a check against the same arguments finds every file; a
// single input still names its files below itself.
TEST_F(InputsTest, InputsFromSeveralFoldersKeepTheirFolders) {
    for (const char* folder : {"pkg/alpha", "pkg/beta", "pkg/gamma"}) {
        scratch.Write(std::string(folder) + "/copyright", std::string("(c) ") + folder);
        scratch.Write(std::string(folder) + "/doc/README", std::string("read ") + folder);
    }
    const std::vector<std::string> files = {"pkg/alpha/copyright", "pkg/beta/copyright",
                                            "pkg/gamma/copyright"};
    const std::vector<std::string> folders = {scratch / "pkg/alpha", scratch / "pkg/beta"};

    struct Case {
        std::vector<std::string> inputs;
        std::vector<std::string> names;  // as listed, in the list's order
    };
    const Case cases[] = {
        {files, {"alpha\\copyright", "beta\\copyright", "gamma\\copyright"}},
        {folders,
         {"alpha\\copyright", "alpha\\doc\\README", "beta\\copyright", "beta\\doc\\README"}},
        {{"pkg/alpha"}, {"copyright", "doc\\README"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs.front());
        std::vector<std::string> args = {"--bgrun", "--sha256", "/TCRC", "/SUBFOLDER",
                                         "/OUT:sums.txt"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        RunResult run = Run(args);
        ASSERT_EQ(run.status, 0) << run.err;

        std::vector<std::string> names;
        for (const auto& [name, digest] : Rows(scratch / "sums.sha256")) {
            names.push_back(name);
            std::string path = name;
            std::replace(path.begin(), path.end(), '\\', '/');
            // Every name is found below the shared folder, with the digest of that very file.
            const std::string base = c.inputs.size() > 1 ? scratch / "pkg/" : scratch / "pkg/alpha/";
            const std::string expected = Capture("sha256sum -- " + Quoted(base + path));
            EXPECT_EQ(digest, expected.substr(0, 64)) << name;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);

        std::vector<std::string> check = {"--check=sums.sha256"};
        check.insert(check.end(), c.inputs.begin(), c.inputs.end());
        run = Run(check);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(Lines(run.out).back(),
                  " ○:" + std::to_string(c.names.size()) + "  △:0  ×:0  －:0");
    }

    // A change to one of the same-named files is reported for that file alone.
    ASSERT_EQ(Run({"--bgrun", "--sha256", "/TCRC", "/OUT:sums.txt", files[0], files[1], files[2]})
                  .status,
              0);
    scratch.Write("pkg/gamma/copyright", "(c) PKG/GAMMA");
    std::vector<std::string> check = {"--check=sums.sha256"};
    check.insert(check.end(), files.begin(), files.end());
    const RunResult run = Run(check);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"× gamma/copyright\tハッシュが違います",
                                                        " ○:2  △:0  ×:1  －:0"}))
        << run.err;
}

}  // namespace
}  // namespace velquist::testing
