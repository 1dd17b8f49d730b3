#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/path_helpers.h"

namespace velquist {
namespace {

CommandLineResult Parse(std::vector<const char*> arguments, AppSettings& settings) {
    arguments.insert(arguments.begin(), "velquist");
    return ParseCommandLine(int(arguments.size()), arguments.data(), settings);
}

// A folder whose absolute paths stand in for those of a real system: a slash word is an input
// only when it exists. "@" in a text is replaced by the folder's path.
class SampleTree {
public:
    SampleTree() {
        scratch.MakeFolder("data");
        scratch.MakeFolder("other");
        scratch.MakeFolder(".photos");
        scratch.Write("data/list.md5", "");
        scratch.MakeFolder("OUTX:");
        scratch.Write("outbox/file", "");
    }
    std::string operator()(std::string text) const {
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
            text.replace(at, 1, scratch.path);
            at += scratch.path.size();
        }
        return text;
    }
    std::vector<std::string> operator()(const std::vector<std::string>& texts) const {
        std::vector<std::string> result;
        for (const std::string& text : texts) result.push_back((*this)(text));
        return result;
    }

private:
    testing::ScratchFolder scratch;
};

CommandLineResult Parse(const SampleTree& tree, const std::vector<std::string>& arguments,
                        AppSettings& settings) {
    const std::vector<std::string> expanded = tree(arguments);
    std::vector<const char*> pointers;
    for (const std::string& argument : expanded) pointers.push_back(argument.c_str());
    return Parse(pointers, settings);
}

TEST(CommandLine, FillsTheSettings) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> inputs;
        std::string output;
        AlgorithmMask algorithms;  // an override exactly when nonzero
        ListFormat formats;        // likewise
        int32_t subfolder;         // -1: not given
        int32_t listMode;          // -1: not given
    };
    const Case cases[] = {
        {{}, {}, "", 0, 0, -1, -1},
        {{"/md5", "/Sha1"}, {}, "", AlgoMd5 | AlgoSha1, 0, -1, -1},
        {{"/CRC16", "/crc32", "/SHA256", "/SHA384", "/SHA512", "/RIPEMD128", "/RIPEMD160",
          "/RIPEMD256", "/RIPEMD320", "/SHA224", "/sha3-224", "--sha3-256", "-sha3-384",
          "/SHA3-512", "--blake2b", "/Blake3", "--xxh32", "/XXH64", "--xxh3", "--xxh128"},
         {},
         "",
         kAllAlgorithms & ~(AlgoMd5 | AlgoSha1),
         0,
         -1,
         -1},
        {{"/TLST"}, {}, "", 0, kListFormat1, -1, -1},
        {{"/tcrc", "/TLFT", "/TALST"}, {}, "", 0, kAllListFormats & ~kListFormat1, -1, -1},
        {{"/TGNU", "--bsd", "-tsfv"}, {}, "", 0, kSumsListFormats, -1, -1},
        {{"--gnu", "/TLST"}, {}, "", 0, kListGnu | kListFormat1, -1, -1},
        {{"/SUBFOLDER", "/NOSUBFOLDER"}, {}, "", 0, 0, 0, -1},
        {{"/NOSUBFOLDER", "/subfolder"}, {}, "", 0, 0, 1, -1},
        {{"/LM", "/BM"}, {}, "", 0, 0, -1, 0},
        {{"/lm"}, {}, "", 0, 0, -1, 1},
        {{"-md5", "--SHA256", "--tlst", "-BM"}, {}, "", AlgoMd5 | AlgoSha256, kListFormat1, -1, 0},
        // Outputs: the colon form, later ones replacing earlier ones, the dash forms.
        {{"/OUT:/lists/a.txt", "@/data"}, {"@/data"}, "/lists/a.txt", 0, 0, -1, -1},
        {{"/out:/a", "/OUT:/b"}, {}, "/b", 0, 0, -1, -1},
        {{"--out=/a.txt"}, {}, "/a.txt", 0, 0, -1, -1},
        {{"--OUT", "/b.txt", "x"}, {"x"}, "/b.txt", 0, 0, -1, -1},
        {{"-out:/c.txt"}, {}, "/c.txt", 0, 0, -1, -1},
        // A slash argument that names no switch is an absolute path when it exists, however
        // much it looks like a switch, or a pattern in an existing folder.
        {{"@/OUTX:"}, {"@/OUTX:"}, "@/OUTX:.txt", 0, 0, -1, -1},
        {{"@/outbox/file"}, {"@/outbox/file"}, "@/outbox/file.txt", 0, 0, -1, -1},
        {{"@/data/*.md5"}, {"@/data/*.md5"}, "@/data/*.txt", 0, 0, -1, -1},
        // Default output paths of the windows from the first input.
        {{"@/data/list.md5", "@/other"},
         {"@/data/list.md5", "@/other"},
         "@/data/list.txt",
         0,
         0,
         -1,
         -1},
        {{"@/data/"}, {"@/data/"}, "@/data/.txt", 0, 0, -1, -1},
        {{"/"}, {"/"}, "/.txt", 0, 0, -1, -1},
        {{"photos"}, {"photos"}, "photos.txt", 0, 0, -1, -1},
        {{"."}, {"."}, "./.txt", 0, 0, -1, -1},
        {{"a/.."}, {"a/.."}, "a/../.txt", 0, 0, -1, -1},
        {{"@/.photos"}, {"@/.photos"}, "@/.photos.txt", 0, 0, -1, -1},
        // Everything after "--" is a path; "-" is a file name; empty arguments are skipped.
        {{"--", "/md5", "--help"}, {"/md5", "--help"}, "/md5.txt", 0, 0, -1, -1},
        {{"-", ""}, {"-"}, "-.txt", 0, 0, -1, -1},
        // The file managers' actions: a folder named like a switch, a second "--" and a word
        // like an option after the first are all paths.
        {{"/LM", "--", "/run", "--", "-w"}, {"/run", "--", "-w"}, "/run.txt", 0, 0, -1, 1},
    };
    const SampleTree tree;
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& argument : c.arguments) trace += argument + " ";
        SCOPED_TRACE(trace);
        AppSettings s;
        s.algorithmsOverride = s.formatsOverride = s.subfolderOverride = true;  // cleared
        s.Subfolder = 7;
        s.ListMode = 7;
        CommandLineResult result = Parse(tree, c.arguments, s);
        ASSERT_EQ(result.action, CommandLineAction::Run) << result.text;
        EXPECT_EQ(result.notes, "");
        EXPECT_EQ(s.inputPaths, tree(c.inputs));
        EXPECT_EQ(s.outputPath, tree(c.output));
        EXPECT_EQ(s.AlgorithmMaskFromSettings(), c.algorithms);
        EXPECT_EQ(s.algorithmsOverride, c.algorithms != 0);
        EXPECT_EQ(s.ListFormatFromSettings(), c.formats);
        EXPECT_EQ(s.formatsOverride, c.formats != 0);
        EXPECT_EQ(s.Subfolder, c.subfolder == -1 ? 7 : c.subfolder);
        EXPECT_EQ(s.subfolderOverride, c.subfolder != -1);
        EXPECT_EQ(s.ListMode, c.listMode == -1 ? 7 : c.listMode);
        EXPECT_EQ(s.modeOverride, c.listMode != -1);
        EXPECT_FALSE(s.run || s.bgRun);
        EXPECT_EQ(s.checkPath, "");
    }
}

// A job without a window writes into the current folder, named after the first input's last
// component, whatever folder the input is in and however it ends.
TEST(CommandLine, HeadlessOutputIsNamedAfterTheFirstInput) {
    const SampleTree tree;
    const std::string here = GetFileName(tree("@"));
    struct Case {
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"@/data", "data.txt"},
        {"@/data/", "data.txt"},
        {"@/data//", "data.txt"},
        {"@/data/list.md5", "list.txt"},
        {"@/data/*.md5", "data.txt"},
        {"@/.photos", ".photos.txt"},
        {"@/data/..", here + ".txt"},
        {"@/.", here + ".txt"},
        {"photos/", "photos.txt"},
        {"*.jpg", ""},  // named after the current folder, whichever that is
        {"/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        AppSettings s;
        ASSERT_EQ(Parse(tree, {"--bgrun", c.input}, s).action, CommandLineAction::Run);
        if (c.input == "*.jpg") {
            EXPECT_FALSE(s.outputPath.empty());
            EXPECT_EQ(s.outputPath.find('/'), std::string::npos) << s.outputPath;
        } else {
            EXPECT_EQ(s.outputPath, c.output);
        }
    }
    AppSettings s;
    Parse(tree, {"--bgrun", "/OUT:-", "@/data"}, s);
    EXPECT_EQ(s.outputPath, "-") << "standard output";
}

// A slash word that is neither a switch nor an existing path is a mistyped switch far more
// often than a path: it is refused before anything happens. A switch that is also an existing
// path stays the switch, and a note says how to name the path.
TEST(CommandLine, SlashWordsMustBeSwitchesOrExistingPaths) {
    const SampleTree tree;
    struct Case {
        std::vector<std::string> arguments;
        const char* refused;  // the argument named in the error, or null
    };
    const Case cases[] = {
        {{"/FOO"}, "/FOO"},
        {{"/bgrun", "/OUTX:t10/o.txt", "@/data"}, "/OUTX:t10/o.txt"},
        {{"/OUT=/x"}, "/OUT=/x"},
        {{"/verbose"}, "/verbose"},  // an option only in its dash form
        {{"@/nothing/*.md5"}, "@/nothing/*.md5"},
        {{"@/data/nothing.md5"}, "@/data/nothing.md5"},
        {{"/md5", "@/data", "/sha1x"}, "/sha1x"},
        {{"--", "/FOO"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        AppSettings s;
        const CommandLineResult result = Parse(tree, c.arguments, s);
        if (c.refused == nullptr) {
            EXPECT_EQ(result.action, CommandLineAction::Run);
            continue;
        }
        EXPECT_EQ(result.action, CommandLineAction::Error);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.text, "velquist: '" + tree(c.refused) +
                                   "' is neither an option nor an existing path\n");
        EXPECT_TRUE(s.inputPaths.empty());
    }
}

TEST(CommandLine, FlagsAndTheCheckPath) {
    AppSettings s;
    s.modeOverride = true;  // set before parsing, not cleared by it
    ASSERT_EQ(Parse({"/BGRUN", "--run", "/CHECK:/lists/a.md5", "/"}, s).action,
              CommandLineAction::Run);
    EXPECT_TRUE(s.run);
    EXPECT_TRUE(s.bgRun);
    EXPECT_TRUE(s.modeOverride);
    EXPECT_EQ(s.checkPath, "/lists/a.md5");
    EXPECT_EQ(s.inputPaths, std::vector<std::string>{"/"});

    EXPECT_FALSE(s.verbose);
    EXPECT_FALSE(s.keepGoing);

    AppSettings dash;
    Parse({"--check=/l.sha1", "--verbose", "--Keep-Going"}, dash);
    EXPECT_EQ(dash.checkPath, "/l.sha1");
    EXPECT_TRUE(dash.verbose);
    EXPECT_TRUE(dash.keepGoing);
    EXPECT_EQ(dash.KeepGoing, 0) << "the settings key is the file's own";

    for (const std::vector<const char*>& arguments :
         {std::vector<const char*>{"--convert=/l.sha1sums", "--tcrc"},
          std::vector<const char*>{"/CONVERT:/l.sha1sums"},
          std::vector<const char*>{"--convert", "/l.sha1sums"}}) {
        AppSettings convert;
        ASSERT_EQ(Parse(arguments, convert).action, CommandLineAction::Run);
        EXPECT_EQ(convert.convertPath, "/l.sha1sums");
        EXPECT_TRUE(convert.inputPaths.empty());
    }
    AppSettings noList;
    EXPECT_EQ(Parse({"--convert="}, noList).action, CommandLineAction::Error);
}

TEST(CommandLine, ThreadCountOverridesTheSettingsKeyWithoutReplacingIt) {
    struct Case {
        std::vector<const char*> arguments;
        int32_t stored;  // HashThreads from the file
        int32_t used;
    };
    const Case cases[] = {
        {{"/md5"}, 3, 3},
        {{"--threads=1"}, 3, 1},
        {{"--THREADS", "0"}, 3, 0},
        {{"--threads:4"}, 0, 4},
        {{"/md5"}, -5, 0},  // a hand-edited file out of range means the default
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.HashThreads = c.stored;
        ASSERT_EQ(Parse(c.arguments, s).action, CommandLineAction::Run) << c.arguments[0];
        EXPECT_EQ(s.HashThreadsFromSettings(), c.used) << c.arguments[0];
        EXPECT_EQ(s.HashThreads, c.stored) << "only the file sets the key";
    }
}

TEST(CommandLine, HelpVersionAndErrorsLeaveTheSettingsAlone) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineAction action;
        int exitStatus;
        const char* textStart;
    };
    const Case cases[] = {
        {{"/md5", "--help", "--bogus"}, CommandLineAction::ShowHelp, 0, "Usage: velquist"},
        {{"-h"}, CommandLineAction::ShowHelp, 0, "Usage: velquist"},
        {{"/", "--VERSION"}, CommandLineAction::ShowVersion, 0, "velquist " VELQUIST_VERSION},
        // The short format names are dash-only ("/sfv" may well be a folder), so a missing
        // "/sfv" is a mistyped path, not a switch.
        {{"/sfv"}, CommandLineAction::Error, 2, "velquist: '/sfv' is neither an option"},
        {{"/md5", "--bogus", "--help"},
         CommandLineAction::Error,
         2,
         "velquist: unknown option '--bogus'"},
        {{"-x"}, CommandLineAction::Error, 2, "velquist: unknown option '-x'"},
        {{"/", "--out"}, CommandLineAction::Error, 2, "velquist: option '--out' needs"},
        {{"/md5", "/CHECK:"}, CommandLineAction::Error, 2, "velquist: option '/CHECK:' needs"},
        {{"--threads"}, CommandLineAction::Error, 2, "velquist: option '--threads' needs a number"},
        {{"--threads=-1"}, CommandLineAction::Error, 2, "velquist: invalid thread count '-1'"},
        {{"--threads=2x"}, CommandLineAction::Error, 2, "velquist: invalid thread count '2x'"},
        {{"--threads=1025"}, CommandLineAction::Error, 2, "velquist: invalid thread count"},
        {{"/THREADS:2"}, CommandLineAction::Error, 2, "velquist: '/THREADS:2' is neither"},
    };
    for (const Case& c : cases) {
        AppSettings s;
        CommandLineResult result = Parse(c.arguments, s);
        EXPECT_EQ(result.action, c.action) << c.textStart;
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.textStart;
        EXPECT_TRUE(result.text.starts_with(c.textStart)) << result.text;
        EXPECT_TRUE(result.text.ends_with('\n'));
        EXPECT_EQ(s.AlgorithmMaskFromSettings(), 0);
        EXPECT_TRUE(s.inputPaths.empty());
        EXPECT_FALSE(s.algorithmsOverride);
    }
    // The help names every switch, each on a line of its own.
    std::string help = UsageText();
    for (const char* name :
         {"/CRC16",    "/CRC32",     "/MD5",        "/SHA1",      "/SHA256",      "/SHA384",
          "/SHA512",   "/RIPEMD128", "/RIPEMD160",  "/RIPEMD256", "/RIPEMD320",   "/TCRC",
          "/TLFT",     "/TLST",      "/TALST",      "/SUBFOLDER", "/NOSUBFOLDER", "/BM",
          "/LM",       "/OUT:PATH",  "/CHECK:LIST", "/RUN",       "/BGRUN",       "--help",
          "--version", "--verbose", "--threads=N", "/SHA3-256", "/BLAKE3", "/XXH128"}) {
        EXPECT_NE(help.find("\n  " + std::string(name) + " "), std::string::npos) << name;
    }
    // ... and the spelling a Linux user types, on the same line.
    for (const char* pair : {"/MD5  --md5 ", "/OUT:PATH  --out=PATH ", "/CHECK:LIST  --check=LIST ",
                             "/NOSUBFOLDER  --nosubfolder ", "--help  -h "}) {
        EXPECT_NE(help.find("\n  " + std::string(pair)), std::string::npos) << pair;
    }
}

TEST(CommandLine, ChoicesTakePrecedenceOverTheSettingsFile) {
    testing::ScratchFolder scratch;
    testing::WriteText(scratch / "v.ini",
                       "[Option]\nCalcCRC16=1\nCalcSHA512=1\nWinCRC=1\nListMode=1\nSubfolder=0\n");
    AppSettings s;
    const SampleTree tree;
    Parse(tree, {"/MD5", "/BM", "/SUBFOLDER", "@/data"}, s);
    s.LoadSettings(scratch / "v.ini");
    EXPECT_EQ(s.AlgorithmMaskFromSettings(), AlgoMd5);
    EXPECT_EQ(s.ListFormatFromSettings(), kListWinCrc) << "formats were not named: from the file";
    EXPECT_EQ(s.ListMode, 0);
    EXPECT_EQ(s.Subfolder, 1);
    EXPECT_EQ(s.outputPath, tree("@/data.txt"));
}

}  // namespace
}  // namespace velquist
