#include "engine/input_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "engine/batch_entry_list.h"
#include "engine/enumeration.h"

namespace velquist {
namespace {

using testing::ScratchFolder;

// Runs a test body in another current folder and comes back.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) {
        EXPECT_NE(getcwd(saved, sizeof saved), nullptr);
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    ~CurrentFolder() { EXPECT_EQ(chdir(saved), 0); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    char saved[4096] = {};
};

// Inputs from several folders, as a shell expands */*.jpg, name their files below the deepest
// folder they share; inputs from one folder keep their own names.
TEST(InputNames, SeveralFoldersShareTheirDeepestCommonFolder) {
    ScratchFolder scratch;
    const std::string s = scratch.path;
    scratch.Write("top.txt", "");
    scratch.Write("x/a.jpg", "");
    scratch.Write("x/sub/c.jpg", "");
    scratch.Write("y/b.jpg", "");
    scratch.Write("d1/copyright", "");
    scratch.Write("d2/copyright", "");
    const std::string here = std::filesystem::path(s).filename().string();
    const CurrentFolder inside(s);

    struct Case {
        std::vector<std::string> inputs;
        bool recurse;
        std::vector<std::string> names;  // relative names in the order added
        std::vector<std::string> paths;  // the entries' paths, when they matter
    };
    const Case cases[] = {
        // One input, or several from one folder: the names of their own.
        {{s + "/x/a.jpg"}, false, {"a.jpg"}, {s + "/x/a.jpg"}},
        {{s + "/x"}, true, {"a.jpg", "sub/c.jpg"}, {}},
        {{s + "/x/a.jpg", s + "/x/*.jpg"}, false, {"a.jpg"}, {}},  // the second input meets the same file
        // Files, folders and patterns of several folders.
        {{s + "/x/a.jpg", s + "/y/b.jpg"}, false, {"x/a.jpg", "y/b.jpg"}, {}},
        {{s + "/d1", s + "/d2"}, false, {"d1/copyright", "d2/copyright"}, {}},
        {{s + "/x/*.jpg", s + "/y/*.jpg"}, false, {"x/a.jpg", "y/b.jpg"}, {}},
        {{s + "/x", s + "/x/sub/c.jpg"}, false, {"a.jpg", "sub/c.jpg"}, {}},
        {{s + "/x/sub/c.jpg", s + "/x/a.jpg"}, false, {"sub/c.jpg", "a.jpg"}, {}},
        // Inputs that add nothing take no part.
        {{s + "/x/a.jpg", s + "/missing/q.jpg", s + "/none/*.jpg"}, false, {"a.jpg"}, {}},
        // Relative inputs, written untidily, and the current folder itself.
        {{"x/a.jpg", ".//y/./b.jpg"}, false, {"x/a.jpg", "y/b.jpg"}, {"x/a.jpg", "y/b.jpg"}},
        {{".", "x/a.jpg"}, false, {"top.txt", "x/a.jpg"}, {"./top.txt", "x/a.jpg"}},
        {{"../" + here + "/x/a.jpg", "../" + here + "/y/b.jpg"},
         false,
         {"x/a.jpg", "y/b.jpg"},
         {}},
        // Absolute and relative together: the relative ones are made absolute.
        {{s + "/x/a.jpg", "y/b.jpg"}, false, {"x/a.jpg", "y/b.jpg"}, {s + "/x/a.jpg", s + "/y/b.jpg"}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& input : c.inputs) trace += input + " ";
        SCOPED_TRACE(trace);
        BatchEntryList list(1000);
        ASSERT_TRUE(list.Prepare());
        EnumerationReport report;
        ASSERT_EQ(Enumerate(list, c.inputs, c.recurse, nullptr, &report), 0);
        std::vector<std::string> names;
        std::vector<std::string> paths;
        for (FileEntry* e = list.FirstInserted(); e != nullptr; e = list.NextInserted()) {
            names.push_back(e->RelativeName());
            paths.push_back(e->path);
        }
        if (c.recurse) std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        if (!c.paths.empty()) {
            EXPECT_EQ(paths, c.paths);
        }
    }
}

}  // namespace
}  // namespace velquist
